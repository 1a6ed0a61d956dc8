/*
 * Binds named arguments to an entry of the text database and renders the result in a requested
 * grammar. A text points to its entry and owns a table of arguments; rendering passes both the
 * grammar and the table to the entry, which does the formatting. Each argument keeps a raw pointer
 * back to the text that holds it, so copying a text clones its arguments and points them at the
 * new holder. The functions at the end look up a text and fill its placeholders by position, not
 * by name.
 */
#include "foundation/internationalizedtext.h"

#include "foundation/exception.h"

namespace
{
    // Where the fallback text of a mistyped argument is looked up.
    const char* const FALLBACK_CONTEXT = "localisation";
    const char* const FALLBACK_KEY = "Hej";
}

//
// Arguments
//

CTextArgument::CTextArgument( const CInternationalizedText& Owner, const CString& Name )
    : _pOwner( &Owner ), _Name( Name )
{
}

CTextArgument::~CTextArgument() = default;

// Reached when a text is asked of an argument that holds a number or a plain string. Where
// execution continues past the assertion, the result comes from the database of the owner's entry,
// so the owner must still be alive.
CInternationalizedText CTextArgument::GetFallbackText() const
{
    MORVANE_ASSERT( false );
    return _pOwner->GetEntry().GetDatabase().GetText( CString( FALLBACK_CONTEXT ), CString( FALLBACK_KEY ) );
}

CIntArgument::CIntArgument( const CInternationalizedText& Owner, const CString& Name, int nValue )
    : CTextArgument( Owner, Name ), _nValue( nValue )
{
}

std::unique_ptr<CTextArgument> CIntArgument::Clone() const
{
    return std::make_unique<CIntArgument>( *this );
}

// Only 1 is singular; 0, 2 and -1 are all plural. The requested grammar has no influence, and the
// language stays 0.
CGrammar CIntArgument::GetGrammar( const CGrammar& ) const
{
    return CGrammar( _nValue == 1 ? NUMBER_SINGULAR : NUMBER_PLURAL, 0, 0, 0 );
}

CInternationalizedText CIntArgument::GetText() const
{
    return GetFallbackText();
}

CString CIntArgument::GetString() const
{
    MORVANE_ASSERT( false );
    return CString( _nValue );
}

int CIntArgument::GetInt() const
{
    return _nValue;
}

CStringArgument::CStringArgument( const CInternationalizedText& Owner, const CString& Name, const CString& Value )
    : CTextArgument( Owner, Name ), _Value( Value )
{
}

std::unique_ptr<CTextArgument> CStringArgument::Clone() const
{
    return std::make_unique<CStringArgument>( *this );
}

CGrammar CStringArgument::GetGrammar( const CGrammar& ) const
{
    return CGrammar();
}

CInternationalizedText CStringArgument::GetText() const
{
    return GetFallbackText();
}

CString CStringArgument::GetString() const
{
    return _Value;
}

int CStringArgument::GetInt() const
{
    MORVANE_ASSERT( false );
    return _Value.ToInt();
}

// The argument keeps its own copy of the value, so later changes to the caller's text don't reach
// it.
CLocalisedTextArgument::CLocalisedTextArgument( const CInternationalizedText& Owner, const CString& Name,
                                                const CInternationalizedText& Value )
    : CTextArgument( Owner, Name ), _pValue( std::make_unique<CInternationalizedText>( Value ) )
{
}

// The constructor copies the nested text again, arguments included, so the clone shares no
// arguments with the original. Until SetOwner is called, the clone's owner is the nested text of
// the original, which dies with it.
std::unique_ptr<CTextArgument> CLocalisedTextArgument::Clone() const
{
    // The owner is set by the table that takes the clone.
    return std::make_unique<CLocalisedTextArgument>( *_pValue, GetName(), *_pValue );
}

// The requested grammar is passed on because the nested text's entry determines the answer.
CGrammar CLocalisedTextArgument::GetGrammar( const CGrammar& Requested ) const
{
    return _pValue->GetGrammar( Requested );
}

CInternationalizedText CLocalisedTextArgument::GetText() const
{
    return *_pValue;
}

// After the assertion, the nested text is rendered with the empty grammar, thus with language 0,
// whatever language the outer text is being rendered in.
CString CLocalisedTextArgument::GetString() const
{
    MORVANE_ASSERT( false );
    return _pValue->GetText( CGrammar() );
}

int CLocalisedTextArgument::GetInt() const
{
    MORVANE_ASSERT( false );
    return _pValue->GetText( CGrammar() ).ToInt();
}

//
// CTextArgumentTable
//

void CTextArgumentTable::Add( std::unique_ptr<CTextArgument> pArgument )
{
    _Bindings.push_back( std::move( pArgument ) );
}

const CTextArgument* CTextArgumentTable::Find( const CString& Name ) const
{
    // Add never replaces, so the search runs from the newest binding back: after setting "n" to 1
    // and then to 2, the argument holding 2 is found.
    for ( auto It = _Bindings.rbegin(); It != _Bindings.rend(); ++It )
    {
        if ( ( *It )->GetName() == Name )
            return It->get();
    }
    return nullptr;
}

// Replaces the bindings with clones of the other table's. Owner must be the text that holds this
// table, since every clone will point to it.
void CTextArgumentTable::CopyFrom( const CTextArgumentTable& Other, const CInternationalizedText& Owner )
{
    if ( this == &Other )
        return;
    // The new list is completed before the old one is touched, so an exception while cloning
    // leaves the present bindings as they were.
    std::vector<std::unique_ptr<CTextArgument>> Bindings;
    Bindings.reserve( Other._Bindings.size() );
    for ( const std::unique_ptr<CTextArgument>& pArgument : Other._Bindings )
    {
        std::unique_ptr<CTextArgument> pClone = pArgument->Clone();
        // Without this, the clone would keep pointing to an owner that may be destroyed before it.
        pClone->SetOwner( Owner );
        Bindings.push_back( std::move( pClone ) );
    }
    _Bindings = std::move( Bindings );
}

//
// CInternationalizedText
//

CInternationalizedText::CInternationalizedText( const CTextEntry& Entry )
    : _pFormat( &Entry )
{
}

// A member-by-member copy would not do: the arguments are held by unique pointers and must refer
// to this text, not to Other.
CInternationalizedText::CInternationalizedText( const CInternationalizedText& Other )
    : _pFormat( Other._pFormat )
{
    _Arguments.CopyFrom( Other._Arguments, *this );
}

CInternationalizedText& CInternationalizedText::operator=( const CInternationalizedText& Other )
{
    MORVANE_ASSERT( _pFormat == Other._pFormat );
    if ( this != &Other )
    {
        // A text assigned from another entry's text becomes that text
        // entirely, so that it never shows one entry with another's bindings.
        _pFormat = Other._pFormat;
        // The earlier bindings of this text are dropped, not merged with the new ones.
        _Arguments.CopyFrom( Other._Arguments, *this );
    }
    return *this;
}

CInternationalizedText::~CInternationalizedText() = default;

// The name is not checked against the entry's placeholders. Setting a name again adds a newer
// binding that hides the older one, which stays in the table.
void CInternationalizedText::SetIntArgument( const CString& Name, int nValue )
{
    _Arguments.Add( std::make_unique<CIntArgument>( *this, Name, nValue ) );
}

void CInternationalizedText::SetStringArgument( const CString& Name, const CString& Value )
{
    _Arguments.Add( std::make_unique<CStringArgument>( *this, Name, Value ) );
}

void CInternationalizedText::SetTextArgument( const CString& Name, const CInternationalizedText& Value )
{
    _Arguments.Add( std::make_unique<CLocalisedTextArgument>( *this, Name, Value ) );
}

CString CInternationalizedText::GetText( CGrammar Grammar ) const
{
    return _pFormat->Format( Grammar, _Arguments );
}

// Asks for the singular, subject, masculine form; callers needing another form pass a CGrammar.
CString CInternationalizedText::GetText( int nLanguage ) const
{
    return GetText( CGrammar( NUMBER_SINGULAR, CASE_SUBJECT, GENDER_MASCULINE, nLanguage ) );
}

std::vector<CString> CInternationalizedText::GetVariableNames() const
{
    return _pFormat->GetVariableNames();
}

// Only the entry is consulted; the bound arguments are not passed on.
CGrammar CInternationalizedText::GetGrammar( const CGrammar& Requested ) const
{
    return _pFormat->GetGrammar( Requested );
}

//
// Entry points
//

CInternationalizedText CString::Localise( const CString& Key ) const
{
    // The string itself is the context, and the key is looked up within it.
    return GetTextDatabase().GetText( *this, Key );
}

namespace
{
    // The names of the key's placeholders; exactly nExpected are asked for.
    std::vector<CString> GetPlaceholders( const CInternationalizedText& Text, std::size_t nExpected )
    {
        std::vector<CString> Names = Text.GetVariableNames();
        // The callers still test the size before indexing, so a differing count can't read past
        // the end of the list.
        MORVANE_ASSERT( Names.size() == nExpected );
        return Names;
    }
}

// The value goes to the first placeholder whatever its name, so callers needn't know it. With no
// placeholder, the value is dropped and the text is returned without bindings.
CInternationalizedText LocaliseWithValue( const CString& Context, const CString& Key,
                                          const CInternationalizedText& Value )
{
    CInternationalizedText Text = Context.Localise( Key );
    const std::vector<CString> Names = GetPlaceholders( Text, 1 );
    if ( !Names.empty() )
        Text.SetTextArgument( Names[0], Value );
    return Text;
}

CInternationalizedText LocaliseWithValue( const CString& Context, const CString& Key, const CString& Value )
{
    CInternationalizedText Text = Context.Localise( Key );
    const std::vector<CString> Names = GetPlaceholders( Text, 1 );
    if ( !Names.empty() )
        Text.SetStringArgument( Names[0], Value );
    return Text;
}

// First and Second follow the order in which the names are listed. If both names are the same,
// Second is the newer binding and is used for both places.
CInternationalizedText LocaliseText2( const CString& Context, const CString& Key,
                                      const CInternationalizedText& First, const CInternationalizedText& Second )
{
    CInternationalizedText Text = Context.Localise( Key );
    const std::vector<CString> Names = GetPlaceholders( Text, 2 );
    if ( Names.size() >= 1 )
        Text.SetTextArgument( Names[0], First );
    if ( Names.size() >= 2 )
        Text.SetTextArgument( Names[1], Second );
    return Text;
}

// The value is bound as a plain string, not as a nested localised text, so it carries no grammar
// of its own.
CInternationalizedText CInternationalizedText::Format( const CString& Context, const CString& Key, const CString& Value )
{
    return LocaliseWithValue( Context, Key, Value );
}
