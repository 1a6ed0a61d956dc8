#ifndef MORVANE_FOUNDATION_MEMORYFILE_H
#define MORVANE_FOUNDATION_MEMORYFILE_H

// CMemoryFile: a CFile over a CBlob that it does not own. Reading starts at
// the blob's first byte; writing appends to the blob.

#include "foundation/blob.h"
#include "foundation/file.h"

class CMemoryFile : public CFile
{
public:
    // pBlob must outlive the file. In the UTF-16 mode a writer starts the
    // data with the byte-order mark FF FE, as a disc file does.
    CMemoryFile( CBlob* pBlob, bool bWrite, int nMode );
    ~CMemoryFile() override;

    TCHAR ReadChar() override;
    bool ReadBlob( CBlob& Blob ) override;
    bool ReadData( void* pBuffer, int nLength ) override;
    void WriteString( const CString& Text ) override;
    void WriteLong( int32_t nValue ) override;
    void WriteByte( uint8_t nValue ) override;
    void WriteData( const void* pData, int nLength ) override;
    bool IsValid() const override;
    bool Rewind() override;
    int GetSize() const override;

protected:
    TCHAR ReadRawUnit() override;

private:
    CBlob* _pBlob;
    int _nPosition;
};

#endif
