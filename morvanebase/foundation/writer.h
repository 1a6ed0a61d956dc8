#pragma once

// Writes persistent objects in the keyword data format into a file, in the
// text encoding or the binary encoding (chosen by the file's binary mode).
// Every object's writing code is the same for both encodings.
//
// Output is collected in a small buffer and handed to the file in large
// pieces: after each complete entry at the top level, whenever the buffer is
// full, on Flush and when the writer is deleted. A writer used on a memory
// file has therefore delivered every finished top-level entry to the blob.

#include "foundation/string.h"
#include "foundation/token.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class CFile;
class CBlob;
class CID;
class CPersistent;

class CWriter
{
public:
    // Opens a new disc file for writing: binary mode when bBinary is set,
    // otherwise UTF-16 text when bWide is set, otherwise 8-bit text.
    CWriter(const CString& FileName, bool bWide, bool bBinary);
    // Takes ownership of an open file; the encoding follows its binary mode.
    explicit CWriter(CFile* pFile);
    // Delivers what is left and deletes (and so closes) the file.
    virtual ~CWriter();

    CWriter(const CWriter&) = delete;
    CWriter& operator=(const CWriter&) = delete;

    // Tokens.
    void WriteToken(const CToken& Token);
    void WriteToken(const CToken& Token, int nCount);
    void WriteKind(int nKind);               // the kind's standard text
    void WriteKind(int nKind, int nCount);
    void Indent();                           // depth - 1 indentation steps
    void WriteKey(int nKey);                 // indentation, key, "="
    void BeginBlock();                       // "{", line break; depth + 1
    void EndBlock();                         // depth - 1; indentation, "}", line break

    // Complete entries: key = value and a line break.
    void WriteInt(int nKey, int nValue);
    void WriteUnsigned(int nKey, unsigned int nValue);
    void WriteFloat(int nKey, float fValue);
    void WriteBool(int nKey, bool bValue);
    void WriteKeyword(int nKey, int nValue);
    // A bare string value and a line break. In the text encoding a string
    // cannot hold a double quote: each one is written as an apostrophe; in
    // an 8-bit text file a unit above U+00FF is written as "?".
    // Strings are limited to MAX_TOKEN_SIZE - 2 units; longer ones assert and
    // are cut.
    void WriteStringValue(const CString& Value);
    void WriteString(int nKey, const CString& Value);
    void WriteObject(int nKey, const CPersistent& Object);
    void WriteObject(int nKey, const CPersistent* pObject);
    void WriteObject2(int nKey, const CPersistent& Object) { WriteObject(nKey, Object); }
    void WriteObject2(int nKey, const CPersistent* pObject) { WriteObject(nKey, pObject); }
    // The object's block without a key (an element of a list).
    void Write(const CPersistent& Object);
    // id = number, idtype = type, machineid = machine identifier.
    void WriteIDFields(const CID& Id);
    void WriteIDFields(unsigned int nNumber, int nType, unsigned int nMachineId);
    // key = { Base64 text in pieces of at most MAX_TOKEN_SIZE - 2 units }.
    // In the text encoding each piece stands on a line of its own.
    void WriteBlob(int nKey, const CBlob& Blob);

    // Hands the buffered output to the file.
    void Flush();

    int GetDepth() const { return _nDepth; }
    bool IsBinary() const { return _bBinary; }
    CFile* GetFile() const { return _pFile; }

private:
    void WriteUnits(const TCHAR* pText, int nLength); // text encoding
    void WriteAscii(const char* pText, int nLength);   // text encoding
    void WriteBytes(const void* pData, int nLength);   // binary encoding
    void WriteBinaryKind(int nKind);
    void WriteNewLine();
    void WriteStringUnits(const TCHAR* pText, int nLength);
    void EndLine();
    TCHAR StoredUnit(TCHAR Unit) const;
    // True when the text reads back from the text encoding as one bare word
    // with the same text.
    bool IsBareWord(const TCHAR* pText, int nLength) const;

    int _nDepth;
    CFile* _pFile;
    bool _bBinary;
    bool _b8BitText; // each unit is stored as its low byte
    // Room for nCount more units of text output; the units are written at
    // the returned place and then counted in _nTextSize.
    TCHAR* ReserveText(size_t nCount)
    {
        if (_nTextCapacity - _nTextSize < nCount)
            GrowText(nCount);
        return _pTextBuffer.get() + _nTextSize;
    }
    void PutText(TCHAR Unit)
    {
        *ReserveText(1) = Unit;
        ++_nTextSize;
    }
    void GrowText(size_t nCount);

    std::unique_ptr<TCHAR[]> _pTextBuffer;
    size_t _nTextSize = 0;
    size_t _nTextCapacity = 0;
    std::vector<unsigned char> _FlushBytes; // 8-bit text on its way to the file
    std::vector<unsigned char> _ByteBuffer;
};

// Writes the text file FileName through a temporary file beside it (a name
// of its own, "<name>.tmp-<process>-<count>", never one another file has)
// that is put on the disc and then takes the file's place, so a failed write
// or a crash leaves the old file whole. Raises CFileException when the temporary file cannot be
// written or cannot replace the file; the temporary file is removed then, and
// also when Write raises anything else.
void WriteFileInPlace(const CString& FileName, const std::function<void(CWriter&)>& Write);
