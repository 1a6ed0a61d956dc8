#ifndef MORVANE_SYSTEM_SYSTEMCONFIG_H
#define MORVANE_SYSTEM_SYSTEMCONFIG_H

// CSystemConfig: the engine's door to the operating system. Clocks, threads
// and named locks are made by its factories and belong to the caller; file
// existence, file deletion, folder listings and per-thread texts go through
// it as well. Keyboards, mice, sound banks, music players and child
// processes are made here too, and the system information is reached here.
// GetSystemConfig hands out the installed configuration, or a null
// configuration that does nothing until one is installed.

#include <vector>

#include "foundation/string.h"
#include "system/clock.h"
#include "system/thread.h"
#include "system/windowhandle.h"

class CKeyboard;
class CMouse;
class CSound;
class CMusic;
class CProcess;
class CSysInfo;

// The system configuration's own named lock.
#define MORVANE_SYSTEM_MUTEX_NAME "MORVANE_SYSTEM_MUTEX"

class CSystemConfig
{
public:
    virtual ~CSystemConfig();

    // A new clock, owned by the caller.
    virtual CClock* CreateClock() = 0;
    // A new keyboard, owned by the caller.
    virtual CKeyboard* CreateKeyboard() = 0;
    // A new mouse for the window, owned by the caller.
    virtual CMouse* CreateMouse( TWindowHandle hWnd ) = 0;
    // A new sound bank, owned by the caller.
    virtual CSound* CreateSound() = 0;
    // A new music player, owned by the caller.
    virtual CMusic* CreateMusic() = 0;
    // A new child process started from the command line, owned by the
    // caller.
    virtual CProcess* CreateProcess( CString CommandLine ) = 0;
    // The system information (not owned by the caller).
    virtual CSysInfo* GetSysInfo() = 0;
    // Deletes the file; failures are not reported.
    virtual void DeleteFile( const CString& Path ) = 0;
    // True when the file opens for binary reading.
    virtual bool FileExists( const CString& Path ) = 0;
    // A new thread object, not yet started, owned by the caller (or null).
    virtual CThread* CreateThread() = 0;
    // A new lock object of the name, owned by the caller (or null).
    virtual CMutex* CreateMutex( CString Name ) = 0;
    // Names of the sub-folders of a folder (never "." or ".."), sorted;
    // empty when the folder cannot be listed.
    virtual std::vector<CString> FindDirectories( const CString& Directory ) = 0;
    // Names of the entries of a folder that are not folders, sorted; empty
    // when the folder cannot be listed.
    virtual std::vector<CString> FindFiles( const CString& Directory ) = 0;
    // The text the calling thread stored under the key (asserts that the key
    // exists; a missing key gives the empty text).
    virtual const CString& GetThreadString( const CString& Key ) = 0;
    // Stores a text for the calling thread under the key.
    virtual void SetThreadString( const CString& Key, const CString& Value ) = 0;
};

// Does nothing and makes nothing: queries answer false, nothing or an empty
// result; clocks, devices and processes are the null ones; threads and
// locks are null; each GetSysInfo is a new CNullSysInfo, which the caller
// deletes.
class CNullSystemConfig : public CSystemConfig
{
public:
    CClock* CreateClock() override;
    CKeyboard* CreateKeyboard() override;
    CMouse* CreateMouse( TWindowHandle hWnd ) override;
    CSound* CreateSound() override;
    CMusic* CreateMusic() override;
    CProcess* CreateProcess( CString CommandLine ) override;
    CSysInfo* GetSysInfo() override;
    void DeleteFile( const CString& Path ) override;
    bool FileExists( const CString& Path ) override;
    CThread* CreateThread() override;
    CMutex* CreateMutex( CString Name ) override;
    std::vector<CString> FindDirectories( const CString& Directory ) override;
    std::vector<CString> FindFiles( const CString& Directory ) override;
    const CString& GetThreadString( const CString& Key ) override;
    void SetThreadString( const CString& Key, const CString& Value ) override;
};

// The installed configuration; a CNullSystemConfig is made and installed on
// the first call when none is. Never null.
CSystemConfig* GetSystemConfig();
// Installs the configuration (not owned; the previous one is not deleted).
void SetSystemConfig( CSystemConfig* pConfig );

#endif
