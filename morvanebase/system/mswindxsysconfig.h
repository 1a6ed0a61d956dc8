#ifndef MORVANE_SYSTEM_MSWINDXSYSCONFIG_H
#define MORVANE_SYSTEM_MSWINDXSYSCONFIG_H

// The system configuration that the program installs at start-up: real
// clocks, threads, named locks, files, folders and per-thread texts, and
// the keyboard, mouse, sound bank and music player of the installed device
// factory (the null ones while none is installed).

#include <deque>
#include <map>
#include <thread>
#include <utility>

#include "system/systemconfig.h"

class CMsWinDxSysConfig : public CSystemConfig
{
public:
    // Makes the configuration's own lock "MORVANE_SYSTEM_MUTEX".
    CMsWinDxSysConfig();
    ~CMsWinDxSysConfig() override;
    CMsWinDxSysConfig( const CMsWinDxSysConfig& ) = delete;
    CMsWinDxSysConfig& operator=( const CMsWinDxSysConfig& ) = delete;

    // A new CWinClock.
    CClock* CreateClock() override;
    // The installed device factory's devices.
    CKeyboard* CreateKeyboard() override;
    CMouse* CreateMouse( TWindowHandle hWnd ) override;
    CSound* CreateSound() override;
    CMusic* CreateMusic() override;
    // A CPosixProcess: the command line is split into arguments, no shell.
    CProcess* CreateProcess( CString CommandLine ) override;
    // The process-wide CLinuxSysInfo, installed on the first call.
    CSysInfo* GetSysInfo() override;
    void DeleteFile( const CString& Path ) override;
    bool FileExists( const CString& Path ) override;
    // A new CWinThread, not yet started.
    CThread* CreateThread() override;
    // A new CWinMutex of the name.
    CMutex* CreateMutex( CString Name ) override;
    std::vector<CString> FindDirectories( const CString& Directory ) override;
    std::vector<CString> FindFiles( const CString& Directory ) override;
    // The reference stays valid while the configuration lives.
    const CString& GetThreadString( const CString& Key ) override;
    // Asserts that the value is not empty (and stores it all the same).
    void SetThreadString( const CString& Key, const CString& Value ) override;

private:
    typedef std::deque<std::pair<CString, CString> > TStringTable;

    // The calling thread's table, made empty on first use; call with the
    // lock held.
    TStringTable& GetThreadTable();

    std::map<std::thread::id, TStringTable> _ThreadSpecificStrings;
    CMutex* _pMutex;
};

#endif
