#ifndef MORVANE_FOUNDATION_FORMATSTRING_H
#define MORVANE_FOUNDATION_FORMATSTRING_H

// Format strings: every text of the text database is static text mixed with
// placeholders filled from the named arguments of a localised text, with
// tags that give a piece of text grammatical attributes, and with agreement
// placeholders that render another text in the number, case and gender of
// an argument. A format string is parsed once into a CTextFormat, an ordered
// list of parts; rendering joins what the parts give.
//
//   plain text           static text; "\" escapes the next unit
//   @text@               tagged text without marks
//   @text|MARK|MARK@     tagged text with grammar marks (see CGrammar)
//   $name$               a nested localised text argument
//   $name:%d$            an integer argument ("%s": a text argument)
//   $key#name$           the text "key" of the same context, rendered in
//                        the number, case and gender of argument "name"

#include "foundation/grammar.h"
#include "foundation/string.h"

#include <memory>
#include <vector>

class CTextDatabase;
class CTextArgumentTable;

// Rendering limits. Texts from the table may refer to each other (an
// agreement placeholder may name its own text); these bound the work one
// rendering can do.
const int MAX_TEXT_NESTING_DEPTH = 32;     // formats rendered inside one another
const int MAX_RENDERED_PARTS = 10000;      // parts rendered by one top-level rendering
const int MAX_PRINTF_LENGTH = 4095;        // units produced by one "%d" or "%s" placeholder

class CFormatPart
{
public:
    virtual ~CFormatPart();
    virtual std::unique_ptr<CFormatPart> Clone() const = 0;
    virtual CString Render( const CTextArgumentTable& Arguments, const CGrammar& Grammar ) const = 0;
    // The base gives the empty grammar.
    virtual CGrammar GetGrammar() const;
    // The part written back as format text.
    virtual CString ToText() const = 0;
    // The argument names the part uses; the base gives none.
    virtual std::vector<CString> GetVariableNames() const;
};

class CStaticTextPart : public CFormatPart
{
public:
    // The text with its escapes already removed.
    explicit CStaticTextPart( const CString& Text );
    std::unique_ptr<CFormatPart> Clone() const override;
    CString Render( const CTextArgumentTable& Arguments, const CGrammar& Grammar ) const override;
    // Writes "\" before every "\", "$" and "@", so the text reads back the same.
    CString ToText() const override;

private:
    CString _Text;
};

class CTaggedTextPart : public CFormatPart
{
public:
    CTaggedTextPart( const CString& Text, const CGrammar& Grammar );
    std::unique_ptr<CFormatPart> Clone() const override;
    CString Render( const CTextArgumentTable& Arguments, const CGrammar& Grammar ) const override;
    CGrammar GetGrammar() const override;
    CString ToText() const override;

private:
    CString _Text;
    CGrammar _Grammar;
};

class CNestedTextPart : public CFormatPart
{
public:
    explicit CNestedTextPart( const CString& Name );
    std::unique_ptr<CFormatPart> Clone() const override;
    CString Render( const CTextArgumentTable& Arguments, const CGrammar& Grammar ) const override;
    CString ToText() const override;
    std::vector<CString> GetVariableNames() const override;

private:
    CString _Name;
};

class CPrintfPart : public CFormatPart
{
public:
    // The specifier begins with "%": "%d" writes an integer, "%s" a text;
    // units after the conversion are copied ("%%" gives one "%").
    CPrintfPart( const CString& Name, const CString& Format );
    std::unique_ptr<CFormatPart> Clone() const override;
    CString Render( const CTextArgumentTable& Arguments, const CGrammar& Grammar ) const override;
    CString ToText() const override;
    std::vector<CString> GetVariableNames() const override;

private:
    CString _Name;
    CString _Format;
};

class CAgreementPart : public CFormatPart
{
public:
    CAgreementPart( CTextDatabase& Db, const CString& Context, const CString& Key, const CString& Name );
    std::unique_ptr<CFormatPart> Clone() const override;
    CString Render( const CTextArgumentTable& Arguments, const CGrammar& Grammar ) const override;
    CString ToText() const override;

private:
    CTextDatabase* _pDb;
    CString _Context;
    CString _Key;
    CString _Name;
};

class CTextFormat
{
public:
    // The format parsed from the text; the context goes to agreement parts.
    CTextFormat( CTextDatabase& Db, const CString& Text, const CString& Context );
    CTextFormat( const CTextFormat& Other );
    // Only between formats of the same database.
    CTextFormat& operator=( const CTextFormat& Other );
    ~CTextFormat();

    CString Render( const CTextArgumentTable& Arguments, const CGrammar& Grammar ) const;
    // The grammar of its part when it has exactly one; otherwise empty.
    CGrammar GetGrammar() const;
    CString ToText() const;
    // In text order; a name used twice comes twice.
    std::vector<CString> GetVariableNames() const;
    int GetNoOfParts() const { return static_cast<int>( _Parts.size() ); }

private:
    void Parse( const CString& Text, const CString& Context );

    CTextDatabase* _pDb;
    std::vector<std::unique_ptr<CFormatPart>> _Parts;
};

#endif
