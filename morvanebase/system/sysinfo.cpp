/*
 * Reports mounted drives, their free space and memory figures, and holds the installed information
 * object. CLinuxSysInfo reads the mount table once, in its constructor, so drive numbers stay
 * fixed for its lifetime and later mounts do not appear; free space and memory are asked from the
 * system on each call. GetSysInfo falls back to a CNullSysInfo, whose queries assert, so a real
 * object has to be installed with SetSysInfo beforehand.
 */
#include "system/sysinfo.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <memory>
#include <mntent.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include "foundation/exception.h"

CSysInfo::~CSysInfo() = default;

CString CNullSysInfo::GetHardDriveName( int )
{
    MORVANE_ASSERT( false );
    return CString();
}

int CNullSysInfo::GetNumberOfHardDrives()
{
    MORVANE_ASSERT( false );
    return 0;
}

uint64_t CNullSysInfo::GetFreeSpace( int )
{
    MORVANE_ASSERT( false );
    return 0;
}

uint64_t CNullSysInfo::GetTotalFreeSpace( int )
{
    MORVANE_ASSERT( false );
    return 0;
}

CString CNullSysInfo::GetCDROMDriveName( int )
{
    MORVANE_ASSERT( false );
    return CString();
}

int CNullSysInfo::GetNumberOfCDROMDrives()
{
    MORVANE_ASSERT( false );
    return 0;
}

uint32_t CNullSysInfo::GetAvailablePhysicalMemory()
{
    MORVANE_ASSERT( false );
    return 0;
}

uint32_t CNullSysInfo::GetTotalPhysicalMemory()
{
    MORVANE_ASSERT( false );
    return 0;
}

uint32_t CNullSysInfo::GetAvailableVirtualMemory()
{
    MORVANE_ASSERT( false );
    return 0;
}

uint32_t CNullSysInfo::GetTotalVirtualMemory()
{
    MORVANE_ASSERT( false );
    return 0;
}

uint32_t CNullSysInfo::GetMemoryLoad()
{
    MORVANE_ASSERT( false );
    return 0;
}

uint32_t SaturateToU32( uint64_t nValue )
{
    // 6 GiB, or 6442450944 bytes, becomes 4294967295 rather than the wrapped 2147483648.
    return nValue > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>( nValue );
}

namespace
{

struct TMemory
{
    uint64_t nFreePhysical = 0, nTotalPhysical = 0, nFreeSwap = 0, nTotalSwap = 0;
};

// Takes one snapshot in bytes; all four figures stay 0 when the system call fails.
TMemory ReadMemory()
{
    TMemory Memory;
    struct sysinfo Info {};
    if ( sysinfo( &Info ) == 0 )
    {
        // The kernel counts in blocks of mem_unit bytes; a unit of 0 is taken as 1 so that the
        // figures do not vanish.
        const uint64_t nUnit = Info.mem_unit ? Info.mem_unit : 1;
        Memory.nFreePhysical = uint64_t( Info.freeram + Info.bufferram ) * nUnit;
        Memory.nTotalPhysical = uint64_t( Info.totalram ) * nUnit;
        Memory.nFreeSwap = uint64_t( Info.freeswap ) * nUnit;
        Memory.nTotalSwap = uint64_t( Info.totalswap ) * nUnit;
    }
    return Memory;
}

} // namespace

CLinuxSysInfo::CLinuxSysInfo()
{
    FILE* pMounts = setmntent( "/proc/mounts", "r" );
    if ( !pMounts )
        return;
    while ( const mntent* pEntry = getmntent( pMounts ) )
    {
        const std::string Type = pEntry->mnt_type;
        const std::string Device = pEntry->mnt_fsname;
        // Optical types are tested first, because such a disc can have a /dev/ device too. Calling
        // rfind at position 0 is a prefix test: /dev/sda1 counts as a hard drive, while /dev/loop0
        // and tmpfs are left out.
        if ( Type == "iso9660" || Type == "udf" )
            _CDROMDrives.push_back( CString( pEntry->mnt_dir ) );
        else if ( Device.rfind( "/dev/", 0 ) == 0 && Device.rfind( "/dev/loop", 0 ) != 0 )
            _HardDrives.push_back( CString( pEntry->mnt_dir ) );
    }
    endmntent( pMounts );
}

CString CLinuxSysInfo::GetHardDriveName( int n )
{
    MORVANE_ASSERT( n >= 0 && n < GetNumberOfHardDrives() );
    return n >= 0 && n < GetNumberOfHardDrives() ? _HardDrives[n] : CString();
}

int CLinuxSysInfo::GetNumberOfHardDrives()
{
    return static_cast<int>( _HardDrives.size() );
}

uint64_t CLinuxSysInfo::GetFreeSpace( int n )
{
    MORVANE_ASSERT( n >= 0 && n < GetNumberOfHardDrives() );
    if ( n < 0 || n >= GetNumberOfHardDrives() )
        return 0;
    struct statvfs Stat {};
    if ( statvfs( _HardDrives[n].GetCharPtr(), &Stat ) != 0 )
        return 0;
    // f_bfree counts in units of f_frsize and includes blocks reserved for the superuser, so
    // ordinary programs may be able to write less.
    return uint64_t( Stat.f_bfree ) * Stat.f_frsize;
}

uint64_t CLinuxSysInfo::GetTotalFreeSpace( int n )
{
    return GetFreeSpace( n );
}

CString CLinuxSysInfo::GetCDROMDriveName( int n )
{
    MORVANE_ASSERT( n >= 0 && n < GetNumberOfCDROMDrives() );
    return n >= 0 && n < GetNumberOfCDROMDrives() ? _CDROMDrives[n] : CString();
}

int CLinuxSysInfo::GetNumberOfCDROMDrives()
{
    return static_cast<int>( _CDROMDrives.size() );
}

uint32_t CLinuxSysInfo::GetAvailablePhysicalMemory()
{
    return SaturateToU32( ReadMemory().nFreePhysical );
}

uint32_t CLinuxSysInfo::GetTotalPhysicalMemory()
{
    return SaturateToU32( ReadMemory().nTotalPhysical );
}

uint32_t CLinuxSysInfo::GetAvailableVirtualMemory()
{
    const TMemory Memory = ReadMemory();
    // The sum is made in 64 bits before narrowing: 3 GiB of free memory plus 2 GiB of swap
    // saturates instead of wrapping to 1 GiB.
    return SaturateToU32( Memory.nFreePhysical + Memory.nFreeSwap );
}

uint32_t CLinuxSysInfo::GetTotalVirtualMemory()
{
    const TMemory Memory = ReadMemory();
    return SaturateToU32( Memory.nTotalPhysical + Memory.nTotalSwap );
}

uint32_t CLinuxSysInfo::GetMemoryLoad()
{
    const TMemory Memory = ReadMemory();
    if ( Memory.nTotalPhysical == 0 )
        return 0;
    // Capping the free amount keeps the unsigned subtraction from wrapping below zero.
    const uint64_t nFree = std::min( Memory.nFreePhysical, Memory.nTotalPhysical );
    // Multiplying before dividing keeps the percentage: 8000 total and 2000 free give 600000 /
    // 8000 = 75, with fractions dropped.
    return static_cast<uint32_t>( ( Memory.nTotalPhysical - nFree ) * 100 / Memory.nTotalPhysical );
}

namespace
{

std::unique_ptr<CSysInfo>& AccessSysInfo()
{
    static std::unique_ptr<CSysInfo> s_pInfo;
    return s_pInfo;
}

} // namespace

CSysInfo* GetSysInfo()
{
    std::unique_ptr<CSysInfo>& pInfo = AccessSysInfo();
    if ( !pInfo )
        pInfo.reset( new CNullSysInfo );
    return pInfo.get();
}

void SetSysInfo( CSysInfo* pInfo )
{
    std::unique_ptr<CSysInfo>& pInstalled = AccessSysInfo();
    // Installing the same object again must change nothing, since reset would delete it while
    // keeping its address.
    if ( pInstalled.get() != pInfo )
        pInstalled.reset( pInfo );
}
