#ifndef MORVANE_FOUNDATION_FILE_H
#define MORVANE_FOUNDATION_FILE_H

// CFile: the one interface through which the engine reads and writes data.
// It reads by 16-bit character with one character of push-back and a line
// counter, reads and writes raw bytes, 32-bit integers and strings, and moves
// within the data. CDiscFile works on a file on disc; CMemoryFile
// (foundation/memoryfile.h) works on a CBlob.

#include <cstdint>
#include <cstdio>

#include "foundation/string.h"

class CBlob;

// File modes.
enum EFileMode
{
    FILE_MODE_BINARY = 0,   // raw bytes; no character reads
    FILE_MODE_TEXT   = 1,   // 8-bit text
    FILE_MODE_UTF16  = 2    // UTF-16 text with a byte-order mark
};

class CFile
{
public:
    // ReadChar's answer once the data has ended.
    static constexpr TCHAR END_OF_DATA = 0xFFFF;

    CFile();
    virtual ~CFile();

    // Next 16-bit unit; END_OF_DATA at the end.
    virtual TCHAR ReadChar() = 0;
    // The file's content into the buffer; true when it was read completely.
    virtual bool ReadBlob( CBlob& Blob ) = 0;
    // Exactly nLength bytes; true when all were read.
    virtual bool ReadData( void* pBuffer, int nLength ) = 0;
    // The text's units, without terminator or length.
    virtual void WriteString( const CString& Text ) = 0;
    // 4 bytes, low byte first.
    virtual void WriteLong( int32_t nValue ) = 0;
    virtual void WriteByte( uint8_t nValue ) = 0;
    virtual void WriteData( const void* pData, int nLength ) = 0;
    // True while neither the end of the data nor an error has been met.
    virtual bool IsValid() const = 0;
    // Byte offset from the start; these three do nothing here and answer false.
    virtual bool Seek( int nOffset );
    virtual bool Rewind();
    virtual bool Flush();
    // Size in bytes.
    virtual int GetSize() const = 0;

    // The next ReadChar returns the last unit again.
    void UngetChar();
    // Line number of the character last read; starts at 1.
    int GetLine() const { return _nLine; }
    bool IsBinary() const { return _bBinaryMode; }
    // Opened in the UTF-16 mode.
    bool IsUTF16() const { return _bUTF16Mode; }
    // Characters are read or written as 16-bit units.
    bool Is16BitUnits() const { return _b16BitUnits; }
    bool IsWriteMode() const { return _bWriteMode; }
    int GetMode() const { return _nMode; }

protected:
    // Sets the mode flags; asserts on an unknown mode.
    void SetMode( int nMode, bool bWrite );
    // Steps 1, 2 and 5 of reading a character around the unit that
    // ReadRawUnit delivers.
    TCHAR NextChar();
    // Reads one unit from the data, END_OF_DATA when there is none.
    virtual TCHAR ReadRawUnit() = 0;

    int _nMode;
    int _nLine;
    bool _b16BitUnits;
    bool _bByteSwap;
    TCHAR _nLastChar;
    bool _bUngetPending;
    bool _bWriteMode;
    bool _bUTF16Mode;
    bool _bBinaryMode;
};

// A file on disc, opened by the constructor and closed by the destructor.
// Names may use "\" or "/" and need not match the letter case of the names
// on disc (see foundation/filepath.h).
class CDiscFile : public CFile
{
public:
    // Raises CFileException "Could not open file: <name>" when the file
    // cannot be opened. Writing creates the folders of the path first and
    // truncates the file.
    CDiscFile( const CString& FileName, int nMode, bool bWrite, const CString& OpenModeSuffix = CString() );
    ~CDiscFile() override;

    CDiscFile( const CDiscFile& ) = delete;
    CDiscFile& operator=( const CDiscFile& ) = delete;

    TCHAR ReadChar() override;
    bool ReadBlob( CBlob& Blob ) override;
    bool ReadData( void* pBuffer, int nLength ) override;
    void WriteString( const CString& Text ) override;
    void WriteLong( int32_t nValue ) override;
    void WriteByte( uint8_t nValue ) override;
    void WriteData( const void* pData, int nLength ) override;
    bool IsValid() const override;
    bool Seek( int nOffset ) override;
    bool Rewind() override;
    bool Flush() override;
    int GetSize() const override;
    // Flushes, then asks the system to put the file's data on the disc;
    // false when either fails.
    bool Sync();

protected:
    TCHAR ReadRawUnit() override;

private:
    // Writes the bytes; in 8-bit text mode every line feed is stored as
    // carriage return and line feed. False on a short write.
    bool WriteBytes( const void* pData, size_t nLength );

    FILE* _File;
};

#endif
