/*
 * Parses a marked-up text into a list of parts and renders the list with the caller's arguments
 * and grammar. CTextFormat::Parse cuts the text into static stretches, tagged texts and
 * placeholders; Render then joins the strings its parts deliver, and ToText writes the markup back
 * from the same parts. Nested texts and agreements render further texts of their own, so a state
 * kept per thread limits the depth and the number of parts over the whole rendering. Placeholders
 * are resolved at rendering, so one parsed text serves many sets of arguments.
 */
#include "foundation/formatstring.h"

#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/localisation.h"
#include "foundation/log.h"

namespace
{
    // The units of the markup: "@text|mark|mark@" is a tagged text, "$name$" inserts an argument,
    // "$name:%d$" formats one, and "$key#name$" shows another text of the table in agreement with
    // an argument. In static text "\" makes the next unit an ordinary one.
    const TCHAR ESCAPE = u'\\';
    const TCHAR TAG = u'@';
    const TCHAR TAG_MARKS = u'|';
    const TCHAR PLACEHOLDER = u'$';
    const TCHAR SPECIFIER = u':';
    const TCHAR AGREEMENT = u'#';

    // Drops every "\" and takes the unit after it unchanged; a "\" at the
    // very end is dropped.
    CString RemoveEscapes( const CString& Text )
    {
        const TCHAR* pText = Text.GetTCharPtr();
        const int nLength = Text.GetLength();
        if ( Text.Find( ESCAPE, 0 ) < 0 )
            return Text;
        CString Result;
        int nRunStart = 0;
        for ( int i = 0; i < nLength; ++i )
        {
            if ( pText[i] == ESCAPE )
            {
                Result += Text.SubString( nRunStart, i );
                // The next run starts at the escaped unit, and the extra step keeps that unit from
                // being read as an escape itself. For "a\$b" the runs are "a" and "$b"; a doubled
                // "\" leaves one.
                nRunStart = i + 1;
                ++i;
            }
        }
        // After a "\" at the very end the run starts at the length, and nothing is left to add.
        if ( nRunStart < nLength )
            Result += Text.SubString( nRunStart, nLength );
        return Result;
    }

    // Writes "\" before every unit of the set.
    CString AddEscapes( const CString& Text, const char16_t* pSpecial )
    {
        const TCHAR* pText = Text.GetTCharPtr();
        const int nLength = Text.GetLength();
        CString Result;
        int nRunStart = 0;
        bool bEscaped = false;
        // The inverse of RemoveEscapes: "5$" is copied as the run "5", then "\", and the last run
        // "$" follows after the loop, giving "5\$".
        const CString Escape( ESCAPE );
        for ( int i = 0; i < nLength; ++i )
        {
            for ( const char16_t* p = pSpecial; *p; ++p )
            {
                if ( pText[i] == *p )
                {
                    // The unit itself starts the next run.
                    Result += Text.SubString( nRunStart, i );
                    Result += Escape;
                    nRunStart = i;
                    bEscaped = true;
                    // One match is enough; going on could escape the same unit twice.
                    break;
                }
            }
        }
        if ( !bEscaped )
            return Text;
        Result += Text.SubString( nRunStart, nLength );
        return Result;
    }

    // Depth and work of the rendering in progress on this thread.
    struct SRenderState
    {
        int nDepth = 0;
        int nPartsLeft = 0;
        bool bExhausted = false;   // a limit was met and reported
    };
    // Kept per thread, so renderings on different threads do not use up each other's limits.
    thread_local SRenderState RenderState;

    // Counts one level of rendering for as long as it lives. Only the outermost scope refills the
    // allowance of parts, so all texts nested below it share one allowance. The destructor lowers
    // the depth on every way out, exceptions included; a copy would lower it twice, hence no
    // copying.
    class CRenderScope
    {
    public:
        CRenderScope()
        {
            if ( RenderState.nDepth == 0 )
            {
                RenderState.nPartsLeft = MAX_RENDERED_PARTS;
                RenderState.bExhausted = false;
            }
            ++RenderState.nDepth;
        }
        ~CRenderScope() { --RenderState.nDepth; }
        CRenderScope( const CRenderScope& ) = delete;
        CRenderScope& operator=( const CRenderScope& ) = delete;
    };
}

//
// Parts
//

CFormatPart::~CFormatPart() = default;

// Answer for parts that carry no marks of their own: the default grammar.
CGrammar CFormatPart::GetGrammar() const
{
    return CGrammar();
}

std::vector<CString> CFormatPart::GetVariableNames() const
{
    return std::vector<CString>();
}

CStaticTextPart::CStaticTextPart( const CString& Text )
    : _Text( Text )
{
}

// Copies the part with its real type, which lets CTextFormat copy a list it holds only through
// base pointers. The other parts do the same.
std::unique_ptr<CFormatPart> CStaticTextPart::Clone() const
{
    return std::make_unique<CStaticTextPart>( *this );
}

CString CStaticTextPart::Render( const CTextArgumentTable&, const CGrammar& ) const
{
    // Arguments and grammar have no effect here; Parse has already removed the escapes.
    return _Text;
}

CString CStaticTextPart::ToText() const
{
    // Escapes exactly the three units that Parse treats specially in static text, so that parsing
    // the result gives the same text again.
    return AddEscapes( _Text, u"\\$@" );
}

CTaggedTextPart::CTaggedTextPart( const CString& Text, const CGrammar& Grammar )
    : _Text( Text ), _Grammar( Grammar )
{
}

std::unique_ptr<CFormatPart> CTaggedTextPart::Clone() const
{
    return std::make_unique<CTaggedTextPart>( *this );
}

CString CTaggedTextPart::Render( const CTextArgumentTable&, const CGrammar& ) const
{
    return _Text;
}

CGrammar CTaggedTextPart::GetGrammar() const
{
    // Becomes the grammar of the whole text when this is its only part; see
    // CTextFormat::GetGrammar.
    return _Grammar;
}

CString CTaggedTextPart::ToText() const
{
    const CString Tag( TAG );
    // Inside a tag only "\" needs its escape: "@" and "|" cannot occur.
    const CString Text = AddEscapes( _Text, u"\\" );
    const CString Marks = _Grammar.ToText();
    // The bar is left out when there are no marks: Parse makes no part from a tag that ends
    // directly after a bar.
    if ( Marks.IsEmpty() )
        return Tag + Text + Tag;
    return Tag + Text + CString( TAG_MARKS ) + Marks + Tag;
}

CNestedTextPart::CNestedTextPart( const CString& Name )
    : _Name( Name )
{
}

std::unique_ptr<CFormatPart> CNestedTextPart::Clone() const
{
    return std::make_unique<CNestedTextPart>( *this );
}

CString CNestedTextPart::Render( const CTextArgumentTable& Arguments, const CGrammar& Grammar ) const
{
    // A placeholder that nothing binds (a name or a table row holding one
    // the code does not know) shows itself.
    const CTextArgument* pPart = Arguments.Find( _Name );
    if ( !pPart )
        return ToText();
    // The argument's text is asked for in the grammar wanted for the surrounding text.
    return pPart->GetText().GetText( Grammar );
}

CString CNestedTextPart::ToText() const
{
    const CString Placeholder( PLACEHOLDER );
    return Placeholder + _Name + Placeholder;
}

std::vector<CString> CNestedTextPart::GetVariableNames() const
{
    return std::vector<CString>{ _Name };
}

CPrintfPart::CPrintfPart( const CString& Name, const CString& Format )
    : _Name( Name ), _Format( Format )
{
    // A specifier without its conversion ("%") renders as an unknown format.
    MORVANE_ASSERT( _Format.GetLength() >= 1 && _Format[0] == u'%' );
}

std::unique_ptr<CFormatPart> CPrintfPart::Clone() const
{
    return std::make_unique<CPrintfPart>( *this );
}

CString CPrintfPart::Render( const CTextArgumentTable& Arguments, const CGrammar& ) const
{
    const CTextArgument* pPart = Arguments.Find( _Name );
    if ( !pPart )
        return ToText();   // an unbound placeholder shows itself

    // The specifier is data from the table: it is interpreted here and never
    // handed to a formatted-output function. Only "%d" and "%s" are known;
    // what follows the conversion is copied, "%%" as one "%".
    const TCHAR Conversion = _Format.GetLength() >= 2 ? _Format[1] : 0;
    CString Result;
    if ( Conversion == u'd' || Conversion == u's' )
    {
        // The value comes first, and the units from index 2 on are then added as plain text.
        Result = Conversion == u'd' ? CString( pPart->GetInt() ) : pPart->GetString();
        const int nLength = _Format.GetLength();
        int nRunStart = 2;
        for ( int i = 2; i < nLength; ++i )
        {
            if ( _Format[i] == u'%' && i + 1 < nLength && _Format[i + 1] == u'%' )
            {
                // Takes the run up to and including the first "%" and skips the second. For "%d%%"
                // and the value 50, the run from 2 to 3 adds "%" and nothing remains, giving
                // "50%".
                Result += _Format.SubString( nRunStart, i + 1 );
                nRunStart = i + 2;
                ++i;
            }
        }
        Result += _Format.SubString( nRunStart, nLength );
    }
    else
        Result = CString( "Unknown format: " ) + _Format;

    // Holds for all branches, so a long string argument is cut as well.
    if ( Result.GetLength() > MAX_PRINTF_LENGTH )
        Result = Result.SubString( 0, MAX_PRINTF_LENGTH );
    return Result;
}

CString CPrintfPart::ToText() const
{
    const CString Placeholder( PLACEHOLDER );
    return Placeholder + _Name + CString( SPECIFIER ) + _Format + Placeholder;
}

std::vector<CString> CPrintfPart::GetVariableNames() const
{
    return std::vector<CString>{ _Name };
}

CAgreementPart::CAgreementPart( CTextDatabase& Db, const CString& Context, const CString& Key,
                                const CString& Name )
    : _pDb( &Db ), _Context( Context ), _Key( Key ), _Name( Name )
{
}

std::unique_ptr<CFormatPart> CAgreementPart::Clone() const
{
    return std::make_unique<CAgreementPart>( *this );
}

CString CAgreementPart::Render( const CTextArgumentTable& Arguments, const CGrammar& Grammar ) const
{
    const CTextEntry& Entry = _pDb->Lookup( _Key, _Context );
    const CTextArgument* pTextPart = Arguments.Find( _Name );
    // Without the argument the other text is shown in its basic form
    // (singular, subject, masculine).
    const CGrammar ArgumentGrammar = pTextPart ? pTextPart->GetGrammar( Grammar ) : CGrammar();
    // Number, case and gender follow the argument, while the language stays that of the caller, so
    // the other text agrees with the argument without changing language.
    const CGrammar Agreed( ArgumentGrammar.GetNumber(), ArgumentGrammar.GetCase(), ArgumentGrammar.GetGender(),
                           Grammar.GetLanguage() );
    // The same arguments are passed on, so placeholders inside the other text can be bound too.
    return Entry.Format( Agreed, Arguments );
}

CString CAgreementPart::ToText() const
{
    const CString Placeholder( PLACEHOLDER );
    return Placeholder + _Key + CString( AGREEMENT ) + _Name + Placeholder;
}

//
// CTextFormat
//

CTextFormat::CTextFormat( CTextDatabase& Db, const CString& Text, const CString& Context )
    : _pDb( &Db )
{
    // The database pointer must be set by now, since Parse hands it to the agreement parts it
    // makes.
    Parse( Text, Context );
}

CTextFormat::CTextFormat( const CTextFormat& Other )
    : _pDb( Other._pDb )
{
    _Parts.reserve( Other._Parts.size() );
    // The parts are owned by one list each, so a copy needs its own clones.
    for ( const std::unique_ptr<CFormatPart>& pPart : Other._Parts )
        _Parts.push_back( pPart->Clone() );
}

CTextFormat& CTextFormat::operator=( const CTextFormat& Other )
{
    MORVANE_ASSERT( Other._pDb == _pDb );
    if ( this != &Other )
    {
        // The clones are collected in a separate list first: if making one throws, this text keeps
        // its old parts.
        std::vector<std::unique_ptr<CFormatPart>> Parts;
        Parts.reserve( Other._Parts.size() );
        for ( const std::unique_ptr<CFormatPart>& pPart : Other._Parts )
            Parts.push_back( pPart->Clone() );
        _Parts = std::move( Parts );
        _pDb = Other._pDb;
    }
    return *this;
}

CTextFormat::~CTextFormat() = default;

// Walks the text once and makes a part whenever a delimiter closes a stretch. For "Pay $n:%d$!"
// the static text is units 0 to 3, the name is unit 5 and the format units 7 and 8, which gives
// "Pay " and a printf part; the "!" at unit 10 is added after the loop. Parts are appended in the
// order of the text, and Render relies on that order.
void CTextFormat::Parse( const CString& Text, const CString& Context )
{
    enum EState
    {
        STATIC_TEXT,
        TAG_TEXT,
        TAG_GRAMMAR,
        PLACEHOLDER_NAME,
        PLACEHOLDER_FORMAT
    };

    const TCHAR* pText = Text.GetTCharPtr();
    const int nLength = Text.GetLength();
    EState State = STATIC_TEXT;
    int nPartStart = 0;        // the pending stretch runs from here to the current unit
    CString TagText;           // a tag's text, remembered while its marks are read
    CGrammar Grammar;          // the marks of the tag being read
    CString Name;              // a placeholder's name (an agreement's key)
    bool bAfterHash = false;

    for ( int i = 0; i < nLength; ++i )
    {
        const TCHAR Unit = pText[i];
        const int nPartEnd = i;
        // False when two delimiters touch. An empty stretch makes no part.
        const bool bPending = nPartStart != nPartEnd;
        switch ( State )
        {
        case STATIC_TEXT:
            if ( Unit == ESCAPE )
                ++i;   // the next unit stays in the stretch, whatever it is
            else if ( Unit == TAG || Unit == PLACEHOLDER )
            {
                // The stretch still holds its "\" units, because the loop only steps over them;
                // they are removed when the part is made.
                if ( bPending )
                    _Parts.push_back( std::make_unique<CStaticTextPart>(
                        RemoveEscapes( Text.SubString( nPartStart, nPartEnd ) ) ) );
                State = Unit == TAG ? TAG_TEXT : PLACEHOLDER_NAME;
                nPartStart = i + 1;
                // Clears the text of the tag before, so that a tag with marks but no text does not
                // take it over.
                TagText = CString();
            }
            break;

        case TAG_TEXT:
            if ( Unit == TAG )
            {
                // No marks have been read on this path, so the grammar is still the default one.
                if ( bPending )
                    _Parts.push_back( std::make_unique<CTaggedTextPart>(
                        RemoveEscapes( Text.SubString( nPartStart, nPartEnd ) ), Grammar ) );
                Grammar = CGrammar();
                State = STATIC_TEXT;
                nPartStart = i + 1;
            }
            else if ( Unit == TAG_MARKS )
            {
                // The text must be saved before the start moves on, since the part is made only at
                // the closing "@".
                if ( bPending )
                    TagText = RemoveEscapes( Text.SubString( nPartStart, nPartEnd ) );
                State = TAG_GRAMMAR;
                nPartStart = i + 1;
            }
            break;

        case TAG_GRAMMAR:
            if ( Unit == TAG_MARKS )
            {
                // Each mark is applied as soon as its bar is reached, so several marks add up in
                // one grammar.
                if ( bPending )
                    Grammar.ApplyKeyword( Text.SubString( nPartStart, nPartEnd ) );
                nPartStart = i + 1;
            }
            else if ( Unit == TAG )
            {
                if ( bPending )
                {
                    // The last mark is ended by "@" instead of a bar, so it is applied here before
                    // the part takes its copy of the grammar.
                    Grammar.ApplyKeyword( Text.SubString( nPartStart, nPartEnd ) );
                    _Parts.push_back( std::make_unique<CTaggedTextPart>( TagText, Grammar ) );
                }
                // Marks belong to one tag only; the next one starts from the default again.
                Grammar = CGrammar();
                State = STATIC_TEXT;
                nPartStart = i + 1;
            }
            break;

        case PLACEHOLDER_NAME:
            // An empty name is a placeholder that nothing binds: it shows
            // itself.
            if ( Unit == SPECIFIER && !bAfterHash )
            {
                Name = Text.SubString( nPartStart, nPartEnd );
                State = PLACEHOLDER_FORMAT;
                nPartStart = i + 1;
            }
            else if ( Unit == AGREEMENT )
            {
                // What came before "#" is the key of the other text; the stretch that follows
                // names the argument to agree with.
                Name = Text.SubString( nPartStart, nPartEnd );
                bAfterHash = true;
                nPartStart = i + 1;
            }
            else if ( Unit == PLACEHOLDER )
            {
                if ( bPending )
                {
                    const CString Pending = Text.SubString( nPartStart, nPartEnd );
                    if ( bAfterHash )
                        _Parts.push_back( std::make_unique<CAgreementPart>( *_pDb, Context, Name, Pending ) );
                    else
                        _Parts.push_back( std::make_unique<CNestedTextPart>( Pending ) );
                }
                // Without this the next plain placeholder would be taken for an agreement.
                bAfterHash = false;
                State = STATIC_TEXT;
                nPartStart = i + 1;
            }
            break;

        case PLACEHOLDER_FORMAT:
            // A "#" after the specifier's first unit drops what came before
            // it.
            if ( Unit == AGREEMENT )
            {
                // The name stored at the ":" now serves as the key, so "$key:x#name$" makes the
                // same part as "$key#name$".
                bAfterHash = true;
                nPartStart = i + 1;
            }
            else if ( Unit == PLACEHOLDER )
            {
                if ( bPending )
                {
                    const CString Pending = Text.SubString( nPartStart, nPartEnd );
                    // The order matters: after a "#" the stretch is an argument's name and must
                    // not be tested as a format. Reading its first unit is possible because the
                    // stretch is not empty.
                    if ( bAfterHash )
                        _Parts.push_back( std::make_unique<CAgreementPart>( *_pDb, Context, Name, Pending ) );
                    else if ( Pending[0] == u'%' )
                        _Parts.push_back( std::make_unique<CPrintfPart>( Name, Pending ) );
                    else
                        _Parts.push_back( std::make_unique<CStaticTextPart>( CString( "UNKNOWN TEXT FORMAT" ) ) );
                }
                bAfterHash = false;
                State = STATIC_TEXT;
                nPartStart = i + 1;
            }
            break;
        }
    }

    // An unterminated placeholder or tag (a lone "$" or "@" in a name or a
    // table row) leaves the units after its last delimiter as static text.
    if ( nPartStart < nLength )
        _Parts.push_back(
            std::make_unique<CStaticTextPart>( RemoveEscapes( Text.SubString( nPartStart, nLength ) ) ) );
}

CString CTextFormat::Render( const CTextArgumentTable& Arguments, const CGrammar& Grammar ) const
{
    // Must come before the depth test, because it counts this text as well: the outermost text has
    // depth 1.
    CRenderScope Scope;
    if ( RenderState.nDepth > MAX_TEXT_NESTING_DEPTH )
    {
        // Texts nested this deep refer to each other in a circle (a fault
        // of the table); the innermost renders nothing. Logged once per
        // rendering.
        if ( !RenderState.bExhausted )
        {
            RenderState.bExhausted = true;
            MORVANE_LOG( LOG_KERNEL_FINE ) << "Texts of the table refer to each other in a circle" << std::endl;
        }
        return CString();
    }
    CString Result;
    for ( const std::unique_ptr<CFormatPart>& pPart : _Parts )
    {
        // The depth limit alone is not enough. If each text names the next one twice, the number
        // of parts doubles per level and passes a million after 20 levels.
        if ( RenderState.nPartsLeft <= 0 )
        {
            // The rest of the text is dropped: the table's texts multiply
            // each other beyond any sensible size.
            if ( !RenderState.bExhausted )
            {
                RenderState.bExhausted = true;
                MORVANE_LOG( LOG_KERNEL_FINE ) << "A text of the table grows beyond any sensible size" << std::endl;
            }
            // What has been rendered so far is kept and returned.
            break;
        }
        // Taken off before the part renders, so that texts nested in it draw on what is left.
        --RenderState.nPartsLeft;
        Result += pPart->Render( Arguments, Grammar );
    }
    return Result;
}

CGrammar CTextFormat::GetGrammar() const
{
    // Only a text made of a single part has a definite grammar. As soon as a static stretch stands
    // beside a tag, the marks no longer count for the whole and the default is returned.
    if ( _Parts.size() == 1 )
        return _Parts[0]->GetGrammar();
    return CGrammar();
}

CString CTextFormat::ToText() const
{
    CString Text;
    for ( const std::unique_ptr<CFormatPart>& pPart : _Parts )
        Text += pPart->ToText();
    return Text;
}

std::vector<CString> CTextFormat::GetVariableNames() const
{
    std::vector<CString> Names;
    for ( const std::unique_ptr<CFormatPart>& pPart : _Parts )
    {
        std::vector<CString> PartNames = pPart->GetVariableNames();
        // Names come in the order of the text and repeats are kept: "$a$ and $a$" gives the name
        // twice.
        Names.insert( Names.end(), PartNames.begin(), PartNames.end() );
    }
    return Names;
}
