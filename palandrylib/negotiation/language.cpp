/*
 * Implements the stage, the nation set and the statement context that combines them with a turn,
 * including how each is saved and loaded. Write emits keys and values, and ReadToken receives one
 * key at a time, passing keys it doesn't know to CPersistent. CDimension nests its three parts as
 * blocks, so each part parses its own contents. Stage keywords go through one table in both
 * directions, and nation names are resolved against the map that FindReadingMap supplies.
 */
#include "negotiation/language.h"

#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"

#include <algorithm>
#include <iterator>

namespace
{
// Indexed by stage value, so the order has to match EStage: KW_draft at 0 up to KW_imagination at
// 5. StageToKeyword reads by index and KeywordToStage returns the index it finds.
const int STAGE_KEYWORDS[] = { KW_draft, KW_suggestion, KW_ultimatum, KW_confirmed, KW_truth, KW_imagination };

// The path of this source file goes into the lookup together with the key, so moving this function
// to another file changes what Localise is called on.
CInternationalizedText LocaliseHere( const char* pKey )
{
    return CString( __FILE__ ).Localise( CString( pKey ) );
}

// A set can hold a null nation; the null object stands in for it so that a phrase still gets a
// name.
CInternationalizedText GetWrittenNationScreenName( const TNation* pNation )
{
    return ( pNation ? pNation : TNation::Null() )->GetScreenName();
}
} // namespace

int StageToKeyword( int nStage )
{
    // The range check has to come before the table access, as a stage can be constructed from any
    // int.
    if ( nStage < DRAFT || nStage > IMAGINATION )
    {
        MORVANE_ASSERT( false );
        return KW_truth;
    }
    return STAGE_KEYWORDS[nStage];
}

int KeywordToStage( int nKeyword )
{
    for ( int nStage = DRAFT; nStage <= IMAGINATION; ++nStage )
        if ( STAGE_KEYWORDS[nStage] == nKeyword )
            return nStage;
    MORVANE_ASSERT( false );
    return TRUTH;
}

// ---------------------------------------------------------------------------
// CStage

CStage::CStage() : _nStage( TRUTH ), _Initiator( nullptr )
{
}

CStage::CStage( int nStage, TNation* pDraftNation ) : _nStage( nStage ), _Initiator( pDraftNation )
{
    MORVANE_ASSERT( ( DRAFT != nStage ) || pDraftNation );
}

// Only the stage and initiator are copied; the base part is default constructed. The copy
// constructors of CNationSet and CDimension do the same.
CStage::CStage( const CStage& Other ) : CPersistent(), _nStage( Other._nStage ), _Initiator( Other._Initiator )
{
}

CStage& CStage::operator=( const CStage& Other )
{
    _nStage = Other._nStage;
    _Initiator = Other._Initiator;
    return *this;
}

CStage::~CStage()
{
}

// The initiator counts for every stage, not just drafts: two ultimatums with different initiators
// are unequal.
bool CStage::operator==( const CStage& Other ) const
{
    return _nStage == Other._nStage && _Initiator.Get() == Other._Initiator.Get();
}

void CStage::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteKeyword( KW_stage, StageToKeyword( _nStage ) );
    // For any other stage the initiator is left out, so an object read from that text keeps the
    // initiator it already had, which is null for a default CStage.
    if ( _nStage == DRAFT )
        Writer.WriteObject( KW_initiator, _Initiator );
}

void CStage::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_stage:
    {
        int nKeyword = 0;
        // With no value, or a block in place of the keyword, the stage keeps its earlier value.
        if ( !ReadKeywordValue( Parser, nKeyword ) )
            break;
        // Only the six stages: an unknown one must not read as another.
        if ( std::find( std::begin( STAGE_KEYWORDS ), std::end( STAGE_KEYWORDS ), nKeyword ) == std::end( STAGE_KEYWORDS ) )
            Parser.Malformed();
        else
            _nStage = KeywordToStage( nKeyword );
        break;
    }
    case KW_initiator:
        _Initiator.Read( Parser );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

// ---------------------------------------------------------------------------
// CNationSet

CNationSet::CNationSet()
{
}

CNationSet::CNationSet( TNation* pNation )
{
    Add( pNation );
}

// Going through Add means that passing the same nation twice gives a set of one. During
// construction Add is this class's version, even when a derived class overrides it.
CNationSet::CNationSet( TNation* pFirst, TNation* pSecond )
{
    Add( pFirst );
    Add( pSecond );
}

CNationSet::CNationSet( const TMap& Map )
{
    for ( TNation* pNation : Map.GetNations() )
        Add( pNation );
}

CNationSet::CNationSet( const CNationSet& Other ) : CPersistent(), _Nations( Other._Nations )
{
}

CNationSet& CNationSet::operator=( const CNationSet& Other )
{
    if ( this != &Other )
        _Nations = Other._Nations;
    return *this;
}

CNationSet::~CNationSet()
{
}

void CNationSet::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    // An empty set writes no key at all, so reading it back leaves the target set untouched.
    if ( _Nations.IsEmpty() )
        return;
    Writer.WriteKey( KW_nations );
    Writer.BeginBlock();
    for ( const CNationRef& Nation : _Nations )
    {
        Writer.Indent();
        Writer.WriteStringValue( Nation.GetName() );
    }
    Writer.EndBlock();
}

// Names are added to the members already present; nothing is cleared first. Reading { "A" "B" }
// into a set that holds A gives A, B.
void CNationSet::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_nations )
    {
        CPersistent::ReadToken( Parser, nKey );
        return;
    }
    if ( !Parser.TakeValueBlock() )
    {
        Parser.Malformed();
        return;
    }
    // A list of bare names; each is resolved and added by the rule of Add.
    TMap* pMap = nullptr;
    while ( !Parser.AtBlockEnd() )
    {
        Parser.NextToken();
        const CToken& Token = Parser.GetCurrentToken();
        // A nested block is skipped whole and recorded as malformed, and the names after it are
        // still read.
        if ( Token.GetKind() == TOKEN_OPEN_BRACE )
        {
            Parser.SkipBlock();
            Parser.Malformed();
            continue;
        }
        CString Name = Token.GetString();
        // The map is looked up at the first name and then reused. An empty list never needs one,
        // so it can't fail for lack of a map.
        if ( !pMap )
            pMap = FindReadingMap( Parser );
        Add( LookupNation( *pMap, Name ) );
    }
    // The loop stops in front of the block end, which still has to be consumed before the next key
    // is read.
    Parser.NextToken();
}

// Checking one direction is enough because neither set holds duplicates: with equal sizes, {A, B}
// and {B, A} match, while {A, B} and {A, C} fail at B.
bool CNationSet::Equals( const CNationSet& Other ) const
{
    if ( GetSize() != Other.GetSize() )
        return false;
    for ( const CNationRef& Nation : _Nations )
        if ( !Other.Contains( Nation.Get() ) )
            return false;
    return true;
}

// The constructors and ReadToken add members through here, which keeps the set free of duplicates.
// Null is accepted like any other pointer, and at most once.
void CNationSet::Add( TNation* pNation )
{
    if ( Contains( pNation ) )
        return;
    _Nations.Add( CNationRef( pNation ) );
    MORVANE_ASSERT( _Nations.GetSize() != 0 );
}

void CNationSet::Remove( TNation* pNation )
{
    if ( _Nations.IsEmpty() )
        return;
    auto i = _Nations.Find( CNationRef( pNation ) );
    // Removing a nation that is not a member leaves the set as it is.
    if ( !i.IsValid( _Nations ) )
        return;
    _Nations.Remove( i );
}

bool CNationSet::Contains( const TNation* pNation ) const
{
    for ( const CNationRef& Nation : _Nations )
        if ( Nation.Get() == pNation )
            return true;
    return false;
}

int CNationSet::GetSize() const
{
    return _Nations.GetSize();
}

TNation* CNationSet::GetCounterpart( const TNation* pNation ) const
{
    // A single member is returned without looking at the argument: {A} asked for A gives A. With
    // two members, {A, B} gives B for A and null for C.
    if ( _Nations.GetSize() == 1 )
        return _Nations[0].Get();
    if ( _Nations.GetSize() == 2 )
    {
        if ( _Nations[0].Get() == pNation )
            return _Nations[1].Get();
        if ( _Nations[1].Get() == pNation )
            return _Nations[0].Get();
    }
    return nullptr;
}

// Picks a sentence pattern by the number of members, localises it and fills in their screen names
// in set order.
CInternationalizedText CNationSet::GetPhrase() const
{
    static const char* const KEYS[] = {
        "",
        "$nation1$",
        "$nation1$ and $nation2$",
        "$nation1$, $nation2$ and $nation3$",
        "$nation1$, $nation2$, $nation3$ and $nation4$",
        "$nation1$, $nation2$, $nation3$, $nation4$, and $nation5$",
        "$nation1$, $nation2$, $nation3$, $nation4$, $nation5$ and $nation6$",
        "$nation1$, $nation2$, $nation3$, $nation4$, $nation5$, $nation6$ and $nation7$",
        "$nation1$, $nation2$, $nation3$, $nation4$, $nation5$, $nation6$, $nation7$ and $nation8$",
    };
    const int nSize = GetSize();
    // KEYS has entries for 0 to 8 members, so a larger set has to be stopped before the table is
    // indexed.
    if ( nSize > 8 )
    {
        MORVANE_ASSERT( false );
        return LocaliseHere( "" );
    }
    CInternationalizedText Text = LocaliseHere( KEYS[nSize] );
    if ( nSize == 0 )
        return Text;
    if ( nSize <= 2 )
    {
        // A translation may name and order its variables freely: the first
        // variable of the text takes the first member.
        std::vector<CString> Names = Text.GetVariableNames();
        MORVANE_ASSERT( static_cast<int>( Names.size() ) == nSize );
        // The second bound keeps the index inside Names when a translation has fewer variables
        // than there are members.
        for ( int i = 0; i < nSize && i < static_cast<int>( Names.size() ); ++i )
            Text.SetTextArgument( Names[i], GetWrittenNationScreenName( _Nations[i].Get() ) );
        return Text;
    }
    // From three members on, the variables are matched by name, so translations must keep nation1,
    // nation2 and so on. With three members, i runs from 0 to 2 and fills nation1 to nation3.
    for ( int i = 0; i < nSize; ++i )
        Text.SetTextArgument( CString( "nation" ) + CString( i + 1 ), GetWrittenNationScreenName( _Nations[i].Get() ) );
    return Text;
}

// ---------------------------------------------------------------------------
// CDimension

CDimension::CDimension()
{
}

CDimension::CDimension( const TPalandryTime& Turn, const CStage& Stage, const CNationSet& Recipients )
    : _Turn( Turn ), _Stage( Stage ), _Recipients( Recipients )
{
}

CDimension::CDimension( const CDimension& Other )
    : CPersistent(), _Turn( Other._Turn ), _Stage( Other._Stage ), _Recipients( Other._Recipients )
{
}

CDimension& CDimension::operator=( const CDimension& Other )
{
    _Turn = Other._Turn;
    _Stage = Other._Stage;
    _Recipients = Other._Recipients;
    return *this;
}

CDimension::~CDimension()
{
}

// Each part is written as an object of its own, so the stage key here opens a block that holds the
// stage key of CStage.
void CDimension::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteObject( KW_recipient, _Recipients );
    Writer.WriteObject( KW_turn, _Turn );
    Writer.WriteObject( KW_stage, _Stage );
}

void CDimension::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_turn:
        // If the value is missing or isn't a block, the part keeps what it had; the same goes for
        // the recipients and the stage.
        ReadBlockValue( Parser, _Turn );
        break;
    case KW_recipient:
        ReadBlockValue( Parser, _Recipients );
        break;
    case KW_stage:
        ReadBlockValue( Parser, _Stage );
        break;
    case KW_deprecated_stage:
    {
        int nKeyword = 0;
        if ( ReadKeywordValue( Parser, nKeyword ) )
            _Stage = CStage( KeywordToStage( nKeyword ), nullptr );
        break;
    }
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}
