#ifndef MORVANE_SYSTEM_SYSINFO_H
#define MORVANE_SYSTEM_SYSINFO_H

// CSysInfo: the machine's drives with their free space, and its memory
// figures. Figures that do not fit their 32-bit result saturate at the
// largest value instead of wrapping.

#include <cstdint>
#include <vector>

#include "foundation/string.h"

class CSysInfo
{
public:
    virtual ~CSysInfo();
    virtual CString GetHardDriveName( int n ) = 0;
    virtual int GetNumberOfHardDrives() = 0;
    // Free bytes on the n-th hard drive.
    virtual uint64_t GetFreeSpace( int n ) = 0;
    // The same figure as GetFreeSpace.
    virtual uint64_t GetTotalFreeSpace( int n ) = 0;
    virtual CString GetCDROMDriveName( int n ) = 0;
    virtual int GetNumberOfCDROMDrives() = 0;
    virtual uint32_t GetAvailablePhysicalMemory() = 0;
    virtual uint32_t GetTotalPhysicalMemory() = 0;
    virtual uint32_t GetAvailableVirtualMemory() = 0;
    virtual uint32_t GetTotalVirtualMemory() = 0;
    // Percent of the physical memory in use.
    virtual uint32_t GetMemoryLoad() = 0;
};

// Knows nothing: every query asserts and answers 0 or the empty text.
class CNullSysInfo : public CSysInfo
{
public:
    CString GetHardDriveName( int n ) override;
    int GetNumberOfHardDrives() override;
    uint64_t GetFreeSpace( int n ) override;
    uint64_t GetTotalFreeSpace( int n ) override;
    CString GetCDROMDriveName( int n ) override;
    int GetNumberOfCDROMDrives() override;
    uint32_t GetAvailablePhysicalMemory() override;
    uint32_t GetTotalPhysicalMemory() override;
    uint32_t GetAvailableVirtualMemory() override;
    uint32_t GetTotalVirtualMemory() override;
    uint32_t GetMemoryLoad() override;
};

// This machine: the mounted block-device file systems are the hard drives
// (named by mount point, in the order of the mount table), optical file
// systems the CD-ROM drives; memory from the kernel's figures, with swap as
// the virtual memory beyond the physical.
class CLinuxSysInfo : public CSysInfo
{
public:
    CLinuxSysInfo();
    CString GetHardDriveName( int n ) override;
    int GetNumberOfHardDrives() override;
    uint64_t GetFreeSpace( int n ) override;
    uint64_t GetTotalFreeSpace( int n ) override;
    CString GetCDROMDriveName( int n ) override;
    int GetNumberOfCDROMDrives() override;
    uint32_t GetAvailablePhysicalMemory() override;
    uint32_t GetTotalPhysicalMemory() override;
    uint32_t GetAvailableVirtualMemory() override;
    uint32_t GetTotalVirtualMemory() override;
    uint32_t GetMemoryLoad() override;

private:
    std::vector<CString> _HardDrives;
    std::vector<CString> _CDROMDrives;
};

// A byte count as an unsigned 32-bit figure, saturating.
uint32_t SaturateToU32( uint64_t nValue );

// The installed object; a CNullSysInfo is made (and owned) when none is.
CSysInfo* GetSysInfo();
// Installs and owns the object; the previous one is deleted when it
// differs. Null leaves nothing installed.
void SetSysInfo( CSysInfo* pInfo );

#endif
