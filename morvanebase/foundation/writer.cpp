/*
 * Encodes entries of the keyword format as text units in _pTextBuffer or as bytes in _ByteBuffer,
 * depending on _bBinary, and passes them in large pieces to the file it owns. An entry is a key, a
 * value and a WriteNewLine; the last matters in binary too, where it adds no bytes but still
 * decides whether to flush. BeginBlock and EndBlock must be paired, because _nDepth steers both
 * the indentation and the flush at the top level. WriteFileInPlace runs a caller's writing
 * function on a temporary file and then renames that over the target.
 */
#include "foundation/writer.h"

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/filepath.h"
#include "foundation/id.h"
#include "foundation/lexer.h"
#include "foundation/persistent.h"
#include "foundation/tokennumbers.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Output is handed to the file once this much has been collected.
constexpr size_t FLUSH_SIZE = 32768;

// The longest string value a token holds and a reader reads back.
constexpr int MAX_STRING_VALUE = MAX_TOKEN_TEXT_LENGTH;

// True for units that cannot stand inside an unquoted word: blanks, the control characters 9 to 13
// and whatever the lexer puts in a class of its own.
bool EndsBareWord(TCHAR Unit)
{
    return Unit == u' ' || (Unit >= 9 && Unit <= 13) || CLexer::CharClass(Unit) != TOKEN_NO_CLASS;
}


void PutLittleEndian32(unsigned char* p, uint32_t nValue)
{
    p[0] = static_cast<unsigned char>(nValue);
    p[1] = static_cast<unsigned char>(nValue >> 8);
    p[2] = static_cast<unsigned char>(nValue >> 16);
    p[3] = static_cast<unsigned char>(nValue >> 24);
}
} // namespace

CWriter::CWriter(const CString& FileName, bool bWide, bool bBinary)
    : _nDepth(0), _pFile(nullptr), _bBinary(bBinary), _b8BitText(!bBinary && !bWide)
{
    int nMode = bBinary ? FILE_MODE_BINARY : (bWide ? FILE_MODE_UTF16 : FILE_MODE_TEXT);
    _pFile = new CDiscFile(FileName, nMode, true);
}

// The initialisers test pFile so that a null pointer reaches the assertion in the body instead of
// being followed. _b8BitText is set only when the file is neither binary nor 16-bit in either
// sense.
CWriter::CWriter(CFile* pFile)
    : _nDepth(0), _pFile(pFile), _bBinary(pFile ? pFile->IsBinary() : false),
      _b8BitText(pFile && !pFile->IsBinary() && !pFile->Is16BitUnits() && !pFile->IsUTF16())
{
    MORVANE_ASSERT(pFile);
}

CWriter::~CWriter()
{
    // The buffers must go out before the file is deleted, since Flush writes through _pFile.
    try {
        Flush();
    } catch (...) {
        // A destructor must not throw; a document whose last entry could not
        // be written is reported here.
        OnAssertionFailed("Flush()", __FILE__, __LINE__);
    }
    delete _pFile;
}

void CWriter::Flush()
{
    // Without a file there is nowhere to deliver to; the output is dropped so that the buffers do
    // not grow without end.
    if (_pFile == nullptr) {
        _nTextSize = 0;
        _ByteBuffer.clear();
        return;
    }
    if (!_ByteBuffer.empty()) {
        // The bytes leave _ByteBuffer before the write, so if WriteData throws, a later Flush,
        // such as the destructor's, does not send them again. After a good write the emptied
        // vector is swapped back to keep its capacity.
        std::vector<unsigned char> Bytes;
        Bytes.swap(_ByteBuffer);
        _pFile->WriteData(Bytes.data(), int(Bytes.size()));
        Bytes.clear();
        _ByteBuffer.swap(Bytes);
    }
    if (_nTextSize > 0 && _b8BitText) {
        // One byte per unit (every unit is below U+0100 here), as the file's
        // string output would store them, handed over in one piece.
        const size_t nSize = _nTextSize;
        _FlushBytes.resize(nSize);
        const TCHAR* __restrict pText = _pTextBuffer.get();
        unsigned char* __restrict pBytes = _FlushBytes.data();
        size_t i = 0;
#if defined(__SSE2__)
        // Sixteen units at a time: their low bytes, packed.
        const __m128i LowBytes = _mm_set1_epi16(0xFF);
        for (; i + 16 <= nSize; i += 16) {
            // The mask keeps each 16-bit lane between 0 and 255, so the pack, which clamps to that
            // range, passes every value unchanged.
            const __m128i First = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pText + i)), LowBytes);
            const __m128i Second =
                _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pText + i + 8)), LowBytes);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pBytes + i), _mm_packus_epi16(First, Second));
        }
#endif
        if constexpr (std::endian::native == std::endian::little) {
            // Four units at a time: their low bytes packed into one word.
            for (; i + 4 <= nSize; i += 4) {
                uint64_t nUnits;
                std::memcpy(&nUnits, pText + i, sizeof(nUnits));
                // Units 41 42 43 44 (hex) load as 0x0044004300420041; the shifts and masks bring
                // them together as 0x44434241, which is stored as the bytes 41 42 43 44. Both the
                // load and the store rely on little-endian order.
                const uint32_t nPacked = uint32_t(nUnits & 0xFF) | uint32_t((nUnits >> 8) & 0xFF00) |
                                         uint32_t((nUnits >> 16) & 0xFF0000) | uint32_t((nUnits >> 24) & 0xFF000000);
                std::memcpy(pBytes + i, &nPacked, sizeof(nPacked));
            }
        }
        // Takes the units left over by the wider steps, or all of them where neither wider step is
        // built in.
        for (; i < nSize; ++i)
            pBytes[i] = static_cast<unsigned char>(pText[i]);
        // Reset before the write, so that a write that throws is not repeated with the same text
        // by the next Flush.
        _nTextSize = 0;
        _pFile->WriteData(_FlushBytes.data(), int(_FlushBytes.size()));
    } else if (_nTextSize > 0) {
        // The zero ends the text for the CString constructor. PutText may move the buffer, so its
        // address is taken only afterwards; the zero it counted disappears with the reset of
        // _nTextSize.
        PutText(0);
        CString Text(_pTextBuffer.get());
        _nTextSize = 0;
        _pFile->WriteString(Text);
    }
}

// Doubles the capacity from a first 33792 units (32768 + 1024), or takes exactly what is needed
// when doubling is not enough. The extra 1024 lets a line run past FLUSH_SIZE before EndLine
// empties the buffer. Places returned earlier by ReserveText are invalid after this.
void CWriter::GrowText(size_t nCount)
{
    size_t nCapacity = _nTextCapacity ? _nTextCapacity * 2 : FLUSH_SIZE + 1024;
    if (nCapacity < _nTextSize + nCount)
        nCapacity = _nTextSize + nCount;
    std::unique_ptr<TCHAR[]> pBuffer(new TCHAR[nCapacity]);
    if (_nTextSize > 0)
        std::memcpy(pBuffer.get(), _pTextBuffer.get(), _nTextSize * sizeof(TCHAR));
    _pTextBuffer = std::move(pBuffer);
    _nTextCapacity = nCapacity;
}

TCHAR CWriter::StoredUnit(TCHAR Unit) const
{
    // An 8-bit text file holds units up to U+00FF. Keeping only the low byte
    // of a larger unit could turn it into a quote, a line feed or a zero
    // that changes how the text reads back, so it is stored as "?".
    if (_b8BitText && Unit > 0xFF)
        Unit = u'?';
    return Unit;
}

void CWriter::WriteUnits(const TCHAR* pText, int nLength)
{
    // A zero unit would end the text handed to the file: it is left out.
    if (nLength <= 0)
        return;
    // Reserves for the full length, though skipped zero units may leave some of it unused; only
    // the units really written are counted.
    TCHAR* pStart = ReserveText(size_t(nLength));
    TCHAR* pOut = pStart;
    for (int i = 0; i < nLength; ++i) {
        const TCHAR Unit = pText[i];
        if (Unit != 0)
            *pOut++ = StoredUnit(Unit);
    }
    _nTextSize += size_t(pOut - pStart);
}

// Copies without the checks of WriteUnits, so it is meant for plain ASCII without zeros, such as
// digits, "yes" and "no".
void CWriter::WriteAscii(const char* pText, int nLength)
{
    if (nLength <= 0)
        return;
    TCHAR* pOut = ReserveText(size_t(nLength));
    for (int i = 0; i < nLength; ++i)
        pOut[i] = TCHAR(static_cast<unsigned char>(pText[i]));
    _nTextSize += size_t(nLength);
}

void CWriter::WriteBytes(const void* pData, int nLength)
{
    const unsigned char* p = static_cast<const unsigned char*>(pData);
    _ByteBuffer.insert(_ByteBuffer.end(), p, p + nLength);
}

// Stores the kind in 16 bits, low byte first: 0x0123 becomes 23 01. A larger kind would lose its
// upper bits.
void CWriter::WriteBinaryKind(int nKind)
{
    _ByteBuffer.push_back(static_cast<unsigned char>(nKind));
    _ByteBuffer.push_back(static_cast<unsigned char>(nKind >> 8));
}

// Sizes are checked only here, so a buffer can pass FLUSH_SIZE within a long line, and tokens
// written without a line break wait for the next one or for a Flush. At depth 0 every line end
// delivers, which completes each top-level entry.
void CWriter::EndLine()
{
    if (_nDepth <= 0 || _nTextSize >= FLUSH_SIZE || _ByteBuffer.size() >= FLUSH_SIZE)
        Flush();
}

void CWriter::WriteNewLine()
{
    if (!_bBinary)
        PutText(u'\n');
    EndLine();
}

void CWriter::WriteStringUnits(const TCHAR* pText, int nLength)
{
    if (nLength > MAX_STRING_VALUE) {
        OnAssertionFailed("_tcslen( str.GetTCharPtr() ) < MAX_TOKEN_SIZE - 1", __FILE__, __LINE__);
        nLength = MAX_STRING_VALUE;
    }
    if (nLength < 0)
        nLength = 0;
    // In binary the string is its kind, a 16-bit length in units and two bytes per unit, low byte
    // first: "AB" follows its kind as 02 00 41 00 42 00. Quotes and zero units are kept here,
    // unlike in text.
    if (_bBinary) {
        WriteBinaryKind(TOKEN_STRING);
        _ByteBuffer.push_back(static_cast<unsigned char>(nLength));
        _ByteBuffer.push_back(static_cast<unsigned char>(nLength >> 8));
        const size_t nOld = _ByteBuffer.size();
        _ByteBuffer.resize(nOld + 2 * size_t(nLength));
        unsigned char* pOut = _ByteBuffer.data() + nOld;
        for (int i = 0; i < nLength; ++i) {
            pOut[2 * i] = static_cast<unsigned char>(pText[i]);
            pOut[2 * i + 1] = static_cast<unsigned char>(pText[i] >> 8);
        }
        return;
    }
    // The text encoding has no escapes: a double quote inside would end the
    // string, so it is written as an apostrophe.
    TCHAR* pStart = ReserveText(size_t(nLength) + 2);
    // The reserved room covers every unit plus the two quotes; dropped zeros only make the result
    // shorter.
    TCHAR* pOut = pStart;
    *pOut++ = u'"';
    for (int i = 0; i < nLength; ++i) {
        if (pText[i] == 0)
            continue;
        TCHAR Unit = StoredUnit(pText[i]);
        if (Unit == u'"')
            Unit = u'\'';
        *pOut++ = Unit;
    }
    *pOut++ = u'"';
    _nTextSize += size_t(pOut - pStart);
}

// Tests each unit as it will be stored, so in an 8-bit file a unit above U+00FF is judged as "?".
// Zero is tested on the source, because WriteUnits would silently drop it and change the word. An
// empty text is refused, since without quotes nothing of it would remain to be read.
bool CWriter::IsBareWord(const TCHAR* pText, int nLength) const
{
    if (nLength == 0)
        return false;
    for (int i = 0; i < nLength; ++i) {
        TCHAR Unit = StoredUnit(pText[i]);
        if (pText[i] == 0 || EndsBareWord(Unit) || Unit == CFile::END_OF_DATA)
            return false;
    }
    return true;
}

void CWriter::WriteToken(const CToken& Token)
{
    const int nKind = Token.GetKind();
    if (!_bBinary) {
        if (nKind == TOKEN_STRING && !IsBareWord(Token.GetText(), Token.GetLength())) {
            // Quoted, so that the text reads back as one string.
            WriteStringUnits(Token.GetText(), Token.GetLength());
            return;
        }
        WriteUnits(Token.GetText(), Token.GetLength());
        return;
    }
    // Line breaks and blanks only lay out the text encoding, so binary leaves them out.
    if (nKind == TOKEN_NEWLINE || nKind == TOKEN_INDENT || nKind == TOKEN_BLANK)
        return;
    switch (nKind) {
    case TOKEN_NUMBER:
    case TOKEN_UNSIGNED: {
        // Binary holds values, not digits, so the token's text is scanned back into a number; 0
        // stands if the scan sets none.
        unsigned int nValue = 0;
        ScanInteger(Token.GetText(), false, nValue);
        unsigned char Bytes[4];
        PutLittleEndian32(Bytes, nValue);
        WriteBinaryKind(nKind);
        WriteBytes(Bytes, 4);
        return;
    }
    case TOKEN_FLOAT: {
        float fValue = 0;
        ScanFloat(Token.GetText(), fValue);
        unsigned char Bytes[4];
        // The float's raw bits are stored, low byte first: 1.0 gives 00 00 80 3F.
        PutLittleEndian32(Bytes, std::bit_cast<uint32_t>(fValue));
        WriteBinaryKind(nKind);
        WriteBytes(Bytes, 4);
        return;
    }
    case TOKEN_BOOL:
        WriteBinaryKind(nKind);
        // Any text other than "yes" is stored as 0.
        _ByteBuffer.push_back(Token.TextEquals("yes") ? 1 : 0);
        return;
    case TOKEN_STRING:
        WriteStringUnits(Token.GetText(), Token.GetLength());
        return;
    default:
        // Keywords and punctuation are complete with their kind; no value follows.
        WriteBinaryKind(nKind);
        return;
    }
}

void CWriter::WriteToken(const CToken& Token, int nCount)
{
    MORVANE_ASSERT(nCount >= 0);
    for (int i = 0; i < nCount; ++i)
        WriteToken(Token);
}

void CWriter::WriteKind(int nKind)
{
    // Goes through WriteNewLine rather than the kind's text, so that the flush rule of EndLine
    // applies in both encodings.
    if (nKind == TOKEN_NEWLINE) {
        WriteNewLine();
        return;
    }
    if (_bBinary) {
        if (nKind == TOKEN_INDENT || nKind == TOKEN_BLANK)
            return;
        // Binary needs the standard text only as a check that the kind can stand alone; the text
        // itself is not written.
        if (CLexer::GetTokenTextPtr(nKind) == nullptr)
            OnAssertionFailed("false", __FILE__, __LINE__);
        WriteBinaryKind(nKind);
        return;
    }
    int nLength = 0;
    const TCHAR* pText = CLexer::GetTokenTextPtr(nKind, &nLength);
    if (pText == nullptr) {
        OnAssertionFailed("false", __FILE__, __LINE__);
        return;
    }
    WriteUnits(pText, nLength);
}

void CWriter::WriteKind(int nKind, int nCount)
{
    MORVANE_ASSERT(nCount >= 0);
    for (int i = 0; i < nCount; ++i)
        WriteKind(nKind);
}

void CWriter::Indent()
{
    // Contents of a top-level block stand at depth 1 and get no blanks; at depth 3 a line gets 8.
    if (_bBinary || _nDepth <= 1)
        return;
    const size_t nCount = size_t(_nDepth - 1) * 4;
    TCHAR* pOut = ReserveText(nCount);
    // One step is four blanks: eight bytes at a time.
    const TCHAR Step[4] = {u' ', u' ', u' ', u' '};
    for (size_t i = 0; i < nCount; i += 4)
        std::memcpy(pOut + i, Step, sizeof(Step));
    _nTextSize += nCount;
}

// Leaves the entry open: the caller must follow with a value and a line break, or with a block. In
// binary the key and the equals sign are two kinds in a row.
void CWriter::WriteKey(int nKey)
{
    if (_bBinary) {
        if (CLexer::GetTokenTextPtr(nKey) == nullptr)
            OnAssertionFailed("false", __FILE__, __LINE__);
        WriteBinaryKind(nKey);
        WriteBinaryKind(TOKEN_EQUALS);
        return;
    }
    Indent();
    int nLength = 0;
    const TCHAR* pText = CLexer::GetTokenTextPtr(nKey, &nLength);
    if (pText == nullptr)
        OnAssertionFailed("false", __FILE__, __LINE__);
    else
        WriteUnits(pText, nLength);
    PutText(u'=');
}

void CWriter::BeginBlock()
{
    if (_bBinary)
        WriteBinaryKind(TOKEN_OPEN_BRACE);
    else
        PutText(u'{');
    // The depth goes up before the line break; otherwise EndLine would still see depth 0 and flush
    // right after the opening brace.
    ++_nDepth;
    WriteNewLine();
}

void CWriter::EndBlock()
{
    // Lowering the depth first puts the brace under its key: a block whose contents stand at depth
    // 2, with 4 blanks, closes at depth 1 with none. When it returns to 0, the line break delivers
    // the whole entry.
    --_nDepth;
    MORVANE_ASSERT(_nDepth >= 0);
    Indent();
    if (_bBinary)
        WriteBinaryKind(TOKEN_CLOSE_BRACE);
    else
        PutText(u'}');
    WriteNewLine();
}

void CWriter::WriteInt(int nKey, int nValue)
{
    WriteKey(nKey);
    if (_bBinary) {
        unsigned char Bytes[4];
        // Negative values are stored as two's complement, so -2 becomes FE FF FF FF.
        PutLittleEndian32(Bytes, static_cast<uint32_t>(nValue));
        WriteBinaryKind(TOKEN_NUMBER);
        WriteBytes(Bytes, 4);
    } else {
        // The longest value, -2147483648, takes 11 characters, so 16 are enough even with an
        // ending zero.
        char Buffer[16];
        WriteAscii(Buffer, FormatInt(Buffer, nValue));
    }
    WriteNewLine();
}

void CWriter::WriteUnsigned(int nKey, unsigned int nValue)
{
    WriteKey(nKey);
    if (_bBinary) {
        unsigned char Bytes[4];
        PutLittleEndian32(Bytes, nValue);
        WriteBinaryKind(TOKEN_UNSIGNED);
        WriteBytes(Bytes, 4);
    } else {
        char Buffer[16];
        WriteAscii(Buffer, FormatUnsigned(Buffer, nValue));
    }
    WriteNewLine();
}

// Binary keeps the exact bits, while text holds what FormatFixedFloat prints, so a value may read
// back differently from the two encodings.
void CWriter::WriteFloat(int nKey, float fValue)
{
    WriteKey(nKey);
    if (_bBinary) {
        unsigned char Bytes[4];
        PutLittleEndian32(Bytes, std::bit_cast<uint32_t>(fValue));
        WriteBinaryKind(TOKEN_FLOAT);
        WriteBytes(Bytes, 4);
    } else {
        char Buffer[64];
        WriteAscii(Buffer, FormatFixedFloat(Buffer, sizeof(Buffer), fValue));
    }
    WriteNewLine();
}

void CWriter::WriteBool(int nKey, bool bValue)
{
    WriteKey(nKey);
    if (_bBinary) {
        WriteBinaryKind(TOKEN_BOOL);
        _ByteBuffer.push_back(bValue ? 1 : 0);
    } else if (bValue)
        WriteAscii("yes", 3);
    else
        WriteAscii("no", 2);
    WriteNewLine();
}

// nValue is itself a token kind, and its standard text is written without quotes.
void CWriter::WriteKeyword(int nKey, int nValue)
{
    WriteKey(nKey);
    WriteKind(nValue);
    WriteNewLine();
}

void CWriter::WriteStringValue(const CString& Value)
{
    WriteStringUnits(Value.GetTCharPtr(), Value.GetLength());
    WriteNewLine();
}

void CWriter::WriteString(int nKey, const CString& Value)
{
    WriteKey(nKey);
    WriteStringValue(Value);
}

void CWriter::WriteObject(int nKey, const CPersistent& Object)
{
    WriteKey(nKey);
    Object.WriteBlock(*this);
}

void CWriter::WriteObject(int nKey, const CPersistent* pObject)
{
    if (pObject == nullptr) {
        // An empty block keeps the document readable.
        OnAssertionFailed("pObject", __FILE__, __LINE__);
        WriteKey(nKey);
        BeginBlock();
        EndBlock();
        return;
    }
    WriteObject(nKey, *pObject);
}

void CWriter::Write(const CPersistent& Object)
{
    Object.WriteBlock(*this);
}

void CWriter::WriteIDFields(const CID& Id)
{
    WriteIDFields(Id.GetNumber(), int(Id.GetType()), Id.GetMachineID());
}

void CWriter::WriteIDFields(unsigned int nNumber, int nType, unsigned int nMachineId)
{
    WriteUnsigned(KW_id, nNumber);
    WriteInt(KW_idtype, nType);
    WriteUnsigned(KW_machineid, nMachineId);
}

void CWriter::WriteBlob(int nKey, const CBlob& Blob)
{
    WriteKey(nKey);
    BeginBlock();
    CString Text = Blob.ToBase64();
    const TCHAR* pText = Text.GetTCharPtr();
    const int nLength = Text.GetLength();
    // Cuts the text at the token limit: two full pieces and 5 units over make three pieces, the
    // last of 5. Empty text gives an empty block.
    for (int nStart = 0; nStart < nLength; nStart += MAX_STRING_VALUE) {
        int nPiece = nLength - nStart < MAX_STRING_VALUE ? nLength - nStart : MAX_STRING_VALUE;
        // Each binary piece carries its own length and needs no separator. No line end comes
        // between pieces, so the whole blob gathers in _ByteBuffer until EndBlock.
        if (_bBinary)
            WriteStringUnits(pText + nStart, nPiece);
        else {
            // Bare and on a line of its own, so that a text reader sees each
            // piece as one word of at most one token's length.
            WriteUnits(pText + nStart, nPiece);
            WriteNewLine();
        }
    }
    EndBlock();
}

namespace
{
// Takes a name beside the file that no file has yet, by making the file of
// that name, empty.
CString TakeTemporaryName(const CString& FileName)
{
    // The count separates names within this process, across threads too, and the process number
    // separates them between processes.
    static std::atomic<unsigned int> s_nCount{0};
    CreateFoldersOfPath(ResolvePath(FileName));
    for (int nTry = 0; nTry < 100; ++nTry) {
        const std::string Suffix = ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(s_nCount++);
        const CString TempName = FileName + CString(Suffix.c_str());
        // O_EXCL makes the test for an existing file and the creation one step, so two writers
        // cannot both take the same name.
        const int nFile = open(ResolvePath(TempName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (nFile >= 0) {
            close(nFile);
            return TempName;
        }
        // Only a name already in use is worth another try; other errors, such as a missing
        // permission, would come back for the next name.
        if (errno != EEXIST)
            break;
    }
    throw CFileException(__LINE__, __FILE__, "Could not open file: " + FileName + ".tmp");
}

// Puts the folder's list of names on the disc, so that a rename in it lasts.
void SyncFolderOf(const std::string& Path)
{
    const std::size_t nSlash = Path.rfind('/');
    // "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".".
    const std::string Folder = nSlash == std::string::npos ? std::string(".") : nSlash == 0 ? std::string("/") : Path.substr(0, nSlash);
    const int nFolder = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is passed over without an error, because the rename has
    // already taken place.
    if (nFolder >= 0) {
        fsync(nFolder);
        close(nFolder);
    }
}
} // namespace

void WriteFileInPlace(const CString& FileName, const std::function<void(CWriter&)>& Write)
{
    const CString TempName = TakeTemporaryName(FileName);
    try {
        // The writer owns the file and deletes it; pFile is kept only to sync and check it while
        // the writer lives.
        CDiscFile* pFile = new CDiscFile(TempName, FILE_MODE_TEXT, true);
        CWriter Writer(pFile);
        Write(Writer);
        // Sync reaches only what the file has received, so the writer's buffer must be flushed
        // first.
        Writer.Flush();
        if (!pFile->Sync() || !pFile->IsValid())
            throw CFileException(__LINE__, __FILE__, "Error while writing data: " + TempName);
    } catch (...) {
        // Leaving the try block has already destroyed the writer and closed the file, so its last
        // flush cannot come after the removal.
        std::remove(ResolvePath(TempName).c_str());
        throw;
    }
    const std::string Path = ResolvePath(FileName);
    // The rename comes only after the data is synced and the file closed. It replaces an existing
    // file in one step, which needs both names on one file system; the temporary name beside the
    // target provides for that.
    if (std::rename(ResolvePath(TempName).c_str(), Path.c_str()) != 0) {
        std::remove(ResolvePath(TempName).c_str());
        throw CFileException(__LINE__, __FILE__, "Could not open file: " + FileName);
    }
    SyncFolderOf(Path);
}
