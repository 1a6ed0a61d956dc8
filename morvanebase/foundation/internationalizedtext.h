#ifndef MORVANE_FOUNDATION_INTERNATIONALIZEDTEXT_H
#define MORVANE_FOUNDATION_INTERNATIONALIZEDTEXT_H

// CInternationalizedText: what the code holds between asking for a text and
// showing it: an entry of the text database plus the values of the entry's
// placeholders, each bound to a name.
//
//   CInternationalizedText Text = CString( "mymodule" ).Localise( "Player $Name:%s$ dropped." );
//   Text.SetStringArgument( "Name", PlayerName );
//   CString Shown = Text.GetText( Settings.GetLanguage() );

#include "foundation/grammar.h"
#include "foundation/localisation.h"
#include "foundation/string.h"

#include <memory>
#include <vector>

class CInternationalizedText;

// The value of one named argument.
class CTextArgument
{
public:
    CTextArgument( const CInternationalizedText& Owner, const CString& Name );
    virtual ~CTextArgument();

    virtual std::unique_ptr<CTextArgument> Clone() const = 0;
    // The grammar that agreement placeholders see for this argument.
    virtual CGrammar GetGrammar( const CGrammar& Requested ) const = 0;
    // The argument as a localised text, for "$name$" placeholders.
    virtual CInternationalizedText GetText() const = 0;
    // The argument as a text, for "%s".
    virtual CString GetString() const = 0;
    // The argument as an integer, for "%d".
    virtual int GetInt() const = 0;

    const CString& GetName() const { return _Name; }
    void SetOwner( const CInternationalizedText& Owner ) { _pOwner = &Owner; }

protected:
    // What a placeholder shows when the argument is of the wrong kind: the
    // text of the key "Hej" of the localisation module's context.
    CInternationalizedText GetFallbackText() const;

private:
    const CInternationalizedText* _pOwner;
    CString _Name;
};

class CIntArgument : public CTextArgument
{
public:
    CIntArgument( const CInternationalizedText& Owner, const CString& Name, int nValue );
    std::unique_ptr<CTextArgument> Clone() const override;
    // Plural unless the value is exactly 1.
    CGrammar GetGrammar( const CGrammar& Requested ) const override;
    CInternationalizedText GetText() const override;
    CString GetString() const override;
    int GetInt() const override;

private:
    int _nValue;
};

class CStringArgument : public CTextArgument
{
public:
    CStringArgument( const CInternationalizedText& Owner, const CString& Name, const CString& Value );
    std::unique_ptr<CTextArgument> Clone() const override;
    CGrammar GetGrammar( const CGrammar& Requested ) const override;
    CInternationalizedText GetText() const override;
    CString GetString() const override;
    int GetInt() const override;

private:
    CString _Value;
};

class CLocalisedTextArgument : public CTextArgument
{
public:
    CLocalisedTextArgument( const CInternationalizedText& Owner, const CString& Name,
                            const CInternationalizedText& Value );
    std::unique_ptr<CTextArgument> Clone() const override;
    // The grammar of the nested text's chosen variant.
    CGrammar GetGrammar( const CGrammar& Requested ) const override;
    CInternationalizedText GetText() const override;
    CString GetString() const override;
    int GetInt() const override;

private:
    std::unique_ptr<CInternationalizedText> _pValue;
};

// The bindings of one localised text. A name may be bound several times;
// the most recent binding is the one found.
class CTextArgumentTable
{
public:
    CTextArgumentTable() = default;
    CTextArgumentTable( const CTextArgumentTable& ) = delete;
    CTextArgumentTable& operator=( const CTextArgumentTable& ) = delete;

    void Add( std::unique_ptr<CTextArgument> pArgument );
    // The most recent binding of the name, or none.
    const CTextArgument* Find( const CString& Name ) const;
    // Replaces every binding by a clone of the other's, owned by Owner.
    void CopyFrom( const CTextArgumentTable& Other, const CInternationalizedText& Owner );
    int GetSize() const { return static_cast<int>( _Bindings.size() ); }

private:
    std::vector<std::unique_ptr<CTextArgument>> _Bindings;   // oldest first
};

class CInternationalizedText
{
public:
    // A text of the entry, without arguments.
    explicit CInternationalizedText( const CTextEntry& Entry );
    CInternationalizedText( const CInternationalizedText& Other );
    CInternationalizedText& operator=( const CInternationalizedText& Other );
    ~CInternationalizedText();

    void SetIntArgument( const CString& Name, int nValue );
    void SetStringArgument( const CString& Name, const CString& Value );
    // Binds a copy of the text: later changes to Value do not show here.
    void SetTextArgument( const CString& Name, const CInternationalizedText& Value );

    // The entry's text for the grammar, its placeholders filled.
    CString GetText( CGrammar Grammar ) const;
    // The same for a language alone (singular, subject, masculine).
    CString GetText( int nLanguage ) const;
    // The names the placeholders of the key's own text use, in text order.
    std::vector<CString> GetVariableNames() const;
    // The grammar of the variant that the requested grammar selects.
    CGrammar GetGrammar( const CGrammar& Requested ) const;

    // The localised text of the key under the context with its one
    // placeholder bound to the value as a text ("Player $Name:%s$
    // dropped."); the same as LocaliseWithValue with a text value.
    static CInternationalizedText Format( const CString& Context, const CString& Key, const CString& Value );

    const CTextEntry& GetEntry() const { return *_pFormat; }
    const CTextArgumentTable& GetArguments() const { return _Arguments; }

private:
    const CTextEntry* _pFormat;
    CTextArgumentTable _Arguments;
};

// The localised text of the key under the context, its only placeholder
// bound to the value (as a nested text, or as a text for "%s"). A text with
// more than one placeholder is reported and binds the first; one without
// any is reported and returned unbound.
CInternationalizedText LocaliseWithValue( const CString& Context, const CString& Key,
                                          const CInternationalizedText& Value );
CInternationalizedText LocaliseWithValue( const CString& Context, const CString& Key, const CString& Value );
// The same with two placeholders, bound in the order the text names them:
// the first placeholder of the text gets the first value.
CInternationalizedText LocaliseText2( const CString& Context, const CString& Key,
                                      const CInternationalizedText& First, const CInternationalizedText& Second );

#endif
