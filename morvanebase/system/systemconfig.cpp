#include "system/systemconfig.h"

#include "system/inputdevice.h"
#include "system/music.h"
#include "system/process.h"
#include "system/sound.h"
#include "system/sysinfo.h"

CSystemConfig::~CSystemConfig() = default;

CClock* CNullSystemConfig::CreateClock()
{
    return new CNullClock;
}

CKeyboard* CNullSystemConfig::CreateKeyboard()
{
    return new CNullKeyboard;
}

CMouse* CNullSystemConfig::CreateMouse( TWindowHandle )
{
    return new CNullMouse;
}

CSound* CNullSystemConfig::CreateSound()
{
    return new CNullSound;
}

CMusic* CNullSystemConfig::CreateMusic()
{
    return new CNullMusic;
}

CProcess* CNullSystemConfig::CreateProcess( CString )
{
    return new CNullProcess;
}

CSysInfo* CNullSystemConfig::GetSysInfo()
{
    return new CNullSysInfo;
}

void CNullSystemConfig::DeleteFile( const CString& )
{
}

bool CNullSystemConfig::FileExists( const CString& )
{
    return false;
}

CThread* CNullSystemConfig::CreateThread()
{
    return nullptr;
}

CMutex* CNullSystemConfig::CreateMutex( CString )
{
    // Null is a legal answer here; CMutexGuard accepts it and then locks nothing.
    return nullptr;
}

std::vector<CString> CNullSystemConfig::FindDirectories( const CString& )
{
    return std::vector<CString>();
}

std::vector<CString> CNullSystemConfig::FindFiles( const CString& )
{
    return std::vector<CString>();
}

const CString& CNullSystemConfig::GetThreadString( const CString& )
{
    return GetEmptyString();
}

void CNullSystemConfig::SetThreadString( const CString&, const CString& )
{
}

namespace
{

CSystemConfig*& AccessInstalledConfig()
{
    // Starts from a constant, so the slot is usable even while other static objects are still
    // being constructed.
    static CSystemConfig* s_pConfig = nullptr;
    return s_pConfig;
}

} // namespace

CSystemConfig* GetSystemConfig()
{
    // Taken by reference, so the assignment below changes the slot itself and later calls skip the
    // branch.
    CSystemConfig*& pConfig = AccessInstalledConfig();
    if ( !pConfig )
    {
        // Installed configurations are not owned, so the fallback lives as
        // long as the program and is never deleted when one replaces it.
        static CNullSystemConfig s_NullConfig;
        pConfig = &s_NullConfig;
    }
    return pConfig;
}

void SetSystemConfig( CSystemConfig* pConfig )
{
    // Passing null uninstalls: the next GetSystemConfig puts the fallback back.
    AccessInstalledConfig() = pConfig;
}
