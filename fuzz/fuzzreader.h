/*
 * FuzzReader parses the input into a TFuzzObject, then for each encoding writes it, reads that
 * writing into a second object and writes again, aborting if the two writings differ. While
 * reading, ReadToken turns a key and its value into one TFuzzEntry; Write walks the entries and
 * chooses the writer call by the stored key. The two switches therefore have to agree on keys and
 * value formats. The raw input is not compared with anything, since it may be malformed or laid
 * out differently.
 */
#pragma once

// The object that the reader fuzz targets read: it keeps every entry it
// understands, in order, with each reader of the parser behind some key,
// and writes them back in the same order. Reading what it wrote must give an
// object that writes exactly the same bytes again.

#include "fuzzsupport.h"

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/id.h"
#include "foundation/lexer.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// One flat record for every kind of key: _nKey tells which other field holds the value. The
// defaults give Write a determinate value even where a reader sets nothing.
struct TFuzzEntry
{
    int _nKey = 0;
    int _nInt = 0;
    unsigned int _nUnsigned = 0;
    float _Floats[4] = {0, 0, 0, 0};
    bool _bBool = false;
    CString _Text;
    std::vector<CString> _List;
    CBlob _Blob;
    CID _Id;
    // Set only for KW_unit. Copying an entry shares the nested object, and a shared_ptr may name
    // TFuzzObject while it is still incomplete.
    std::shared_ptr<struct TFuzzObject> _pChild;
};

struct TFuzzObject : public CPersistent
{
    // Repeated keys are kept: a key given twice makes two entries and is written twice.
    std::vector<TFuzzEntry> _Entries;

    void ReadToken(CParser& Parser, int nKey) override
    {
        TFuzzEntry Entry;
        Entry._nKey = nKey;
        switch (nKey) {
        case KW_year: Parser.ReadInt(Entry._nInt); break;
        case KW_value: Parser.ReadUnsigned(Entry._nUnsigned); break;
        case KW_port: {
            unsigned short nShort = 0;
            Parser.ReadUShort(nShort);
            Entry._nUnsigned = nShort;
            break;
        }
        case KW_scale: Parser.ReadFloat(Entry._Floats[0]); break;
        case KW_locked: Parser.ReadBool(Entry._bBool); break;
        // The value is itself a keyword, stored as its token kind. A kind without a fixed text or
        // below TOKEN_KEYWORD_ID is reported and skipped, leaving no entry, because WriteKeyword
        // could not write it back.
        case KW_season: {
            int nKind = Parser.GetValueKind();
            if (CLexer::GetTokenTextPtr(nKind) == nullptr || nKind < TOKEN_KEYWORD_ID) {
                Parser.Malformed();
                Parser.SkipValue();
                return;
            }
            Entry._nInt = nKind;
            break;
        }
        case KW_name: Parser.ReadString(Entry._Text); break;
        case KW_text: Parser.ReadString(Entry._Text, true); break;
        case KW_position: Parser.ReadFloat3(Entry._Floats); break;
        case KW_color: Parser.ReadFloat4(Entry._Floats); break;
        case KW_filelist: Parser.ReadStringList(Entry._List); break;
        case KW_data: Parser.ReadBlob(Entry._Blob); break;
        case KW_id: Parser.ReadID(Entry._Id); break;
        // Nested units come back through this same ReadToken. The child is made before it is read,
        // so Write can dereference the pointer even if the reading fails.
        case KW_unit:
            Entry._pChild = std::make_shared<TFuzzObject>();
            Parser.ReadObject(*Entry._pChild);
            break;
        // Keys without a case leave no entry, so Write needs no default.
        default: CPersistent::ReadToken(Parser, nKey); return;
        }
        _Entries.push_back(Entry);
    }

    void Write(CWriter& Writer) const override
    {
        for (const TFuzzEntry& Entry : _Entries) {
            switch (Entry._nKey) {
            case KW_year: Writer.WriteInt(Entry._nKey, Entry._nInt); break;
            case KW_value:
            case KW_port: Writer.WriteUnsigned(Entry._nKey, Entry._nUnsigned); break;
            case KW_scale: Writer.WriteFloat(Entry._nKey, Entry._Floats[0]); break;
            case KW_locked: Writer.WriteBool(Entry._nKey, Entry._bBool); break;
            case KW_season: Writer.WriteKeyword(Entry._nKey, Entry._nInt); break;
            case KW_name:
            case KW_text: Writer.WriteString(Entry._nKey, Entry._Text); break;
            // Spelled out token by token: a position gives an open brace, three numbers each after
            // a blank, then a blank, the close brace and a newline. The count must match
            // ReadFloat3 and ReadFloat4.
            case KW_position:
            case KW_color: {
                CToken Number;
                Writer.WriteKey(Entry._nKey);
                Writer.WriteKind(TOKEN_OPEN_BRACE);
                for (int i = 0; i < (Entry._nKey == KW_position ? 3 : 4); ++i) {
                    Writer.WriteKind(TOKEN_BLANK);
                    Number.SetFloat(Entry._Floats[i]);
                    Writer.WriteToken(Number);
                }
                Writer.WriteKind(TOKEN_BLANK);
                Writer.WriteKind(TOKEN_CLOSE_BRACE);
                Writer.WriteKind(TOKEN_NEWLINE);
                break;
            }
            case KW_filelist:
                Writer.WriteKey(Entry._nKey);
                Writer.BeginBlock();
                for (const CString& Element : Entry._List) {
                    Writer.Indent();
                    Writer.WriteStringValue(Element);
                }
                Writer.EndBlock();
                break;
            case KW_data: Writer.WriteBlob(Entry._nKey, Entry._Blob); break;
            case KW_id:
                Writer.WriteKey(Entry._nKey);
                Writer.BeginBlock();
                Writer.WriteIDFields(Entry._Id);
                Writer.EndBlock();
                break;
            case KW_unit: Writer.WriteObject(Entry._nKey, *Entry._pChild); break;
            }
        }
    }
};

inline void WriteFuzzObject(const TFuzzObject& Object, CBlob& Blob, int nMode)
{
    CWriter Writer(new CMemoryFile(&Blob, true, nMode));
    Object.Write(Writer);
}

inline void ReadFuzzObject(TFuzzObject& Object, CBlob& Blob, int nMode)
{
    // Lexer and file must use the same mode; the cast gives both branches one pointer type.
    CLexer* pLexer = nMode == FILE_MODE_BINARY ? static_cast<CLexer*>(new CBinaryLexer(new CMemoryFile(&Blob, false, nMode)))
                                               : new CTextLexer(new CMemoryFile(&Blob, false, nMode));
    CParser Parser(pLexer, CString("UNNAMED_SESSION"));
    Object.Read(Parser);
    // The text is dropped: malformed input is no failure here, but building its report is
    // exercised too.
    Parser.GetErrorText();
}

// Reads the input, then checks in both encodings that what was read writes
// the same bytes as what is read back from that writing.
inline void FuzzReader(const uint8_t* pData, size_t nSize, int nMode)
{
    CBlob Input;
    if (nSize > 0)
        Input.Append(pData, int(nSize));
    TFuzzObject First;
    ReadFuzzObject(First, Input, nMode);
    // Both encodings are tried whatever nMode was, so a text input is also checked as binary.
    for (int nWriteMode : {FILE_MODE_BINARY, FILE_MODE_TEXT}) {
        CBlob Written;
        WriteFuzzObject(First, Written, nWriteMode);
        TFuzzObject Second;
        ReadFuzzObject(Second, Written, nWriteMode);
        CBlob Rewritten;
        WriteFuzzObject(Second, Rewritten, nWriteMode);
        // Comparing writings rather than objects lets a float lose digits in the first writing, as
        // long as the second repeats it.
        if (Written != Rewritten)
            std::abort();
    }
}
