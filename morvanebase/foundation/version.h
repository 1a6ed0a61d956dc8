#ifndef MORVANE_FOUNDATION_VERSION_H
#define MORVANE_FOUNDATION_VERSION_H

// CVersion: identifies a build of the program by a display name and checksums
// of its files, so that only identical builds play together.

#include "foundation/persistent.h"
#include "foundation/string.h"

#include <cstdint>

class CVersion : public CPersistent
{
public:
    // Both checksums 0.
    explicit CVersion( const CString& Name = CString() );
    CVersion( const CVersion& Other ) = default;
    CVersion& operator=( const CVersion& Other ) = default;

    // Adds the byte sum of the file to the executable checksum (wrapping at
    // 32 bits) and returns the sum; a file that cannot be opened adds 0.
    std::int32_t AddFileChecksum( const CString& FileName );

    // Checksums and name all equal (the name letter case included).
    bool operator==( const CVersion& Other ) const;
    bool operator!=( const CVersion& Other ) const { return !( *this == Other ); }

    // The name, " (", four letters made from the checksums, ")".
    CString GetText() const;

    // executable, data, name.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

    std::int32_t GetExecutableChecksum() const { return _nExecutable; }
    std::int32_t GetDataChecksum() const { return _nData; }
    const CString& GetName() const { return _Name; }

    // Byte sum of a file, each byte counted 0 to 255, wrapping at 32 bits;
    // 0 when the file cannot be opened.
    static std::int32_t GetFileByteSum( const CString& FileName );

private:
    std::int32_t _nExecutable;
    std::int32_t _nData;
    CString _Name;
};

#endif
