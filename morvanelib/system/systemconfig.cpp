/*
 * Provides a do-nothing system configuration and the one program-wide pointer to the configuration
 * in use. GetSystemConfig falls back to the null one while none is installed, so callers need no
 * null check.
 */
#include "system/systemconfig.h"

CSystemConfig::~CSystemConfig() = default;

CClock* CNullSystemConfig::CreateClock()
{
    return new CNullClock;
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
    // No thread exists here, so callers must cope with null.
    return nullptr;
}

CMutex* CNullSystemConfig::CreateMutex( CString )
{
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
    // Set up on first use, so initialisers in other files may already ask for it.
    static CSystemConfig* s_pConfig = nullptr;
    return s_pConfig;
}

} // namespace

CSystemConfig* GetSystemConfig()
{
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
    // Passing null brings the fallback back on the next GetSystemConfig call.
    AccessInstalledConfig() = pConfig;
}
