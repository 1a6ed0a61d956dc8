/*
 * Gives each kind of expression its text form, its reading, its comparison and its words for the
 * screen, and lets the order kinds put themselves into an order set. CreateExpression turns a
 * keyword into an empty object, ReadToken then fills it one key at a time, and Write puts the
 * fields out in a fixed order that CompareFields follows too. CExpression::Equals drives the
 * comparison: it checks the kind, asks the kind's CompareFields, and writes both sides as text
 * only when the fields leave the answer open. Kinds that embed a unit or a move hold their own
 * copy and pass writing, reading and comparing on to it. A missing location, province or nation is
 * replaced by its null object before it is asked for a name.
 */
#include "negotiation/expressions.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/map.h"
#include "gamemodel/orderset.h"
#include "gamemodel/palandryorder.h"
#include "negotiation/language.h"

namespace
{
// Every text of the expressions is a key looked up in this file's context.
CInternationalizedText Localise( const char* pKey )
{
    // The context is the path under which this source is compiled, and the key is the whole
    // English sentence. Moving a text to another source or rewording it therefore asks for a
    // different entry.
    return CString( __FILE__ ).Localise( CString( pKey ) );
}

// Argument names are given without the dollar signs that surround them in the key: the pair named
// "from" belongs to $from$. The values are localised texts themselves, so a name or a word inside
// a sentence can be translated on its own.
CInternationalizedText LocaliseWith( const char* pKey,
                                     std::initializer_list<std::pair<const char*, CInternationalizedText>> Arguments )
{
    // The looked up text is a local copy, so setting arguments on it does not touch what another
    // call gets for the same key.
    CInternationalizedText Text = Localise( pKey );
    for ( const auto& Argument : Arguments )
        Text.SetTextArgument( CString( Argument.first ), Argument.second );
    return Text;
}

// A stage for which a kind has no text.
CInternationalizedText UnknownStage()
{
    // A string literal is never null, so its negation is false and the assertion fails whenever
    // this line is reached. The words are there to be read in the assertion's message.
    MORVANE_ASSERT( !"Unknown stage" );
    return Localise( "Unknown stage, report to Ostrell support" );
}

// The inner call gives the stage object of the context, the outer one its plain value, which the
// callers use in a switch.
int StageOf( const CDimension& Context )
{
    return Context.GetStage().GetStage();
}

// Lets callers use the result without a null test. A pointer that is not null comes back
// unchanged, so comparing by address still works afterwards.
const TLocation* OrNull( const TLocation* pLocation )
{
    return pLocation ? pLocation : TMap::GetNullLocation();
}

const TProvince* OrNull( const TProvince* pProvince )
{
    return pProvince ? pProvince : TMap::GetNullProvince();
}

// Falls back twice: a null pointer becomes the null location, and a location that names no
// province becomes the null province. Since the fallback is that one object, StandsNowhere can
// recognise it by its address.
TProvince* ProvinceOf( const TLocation* pLocation )
{
    TProvince* pProvince = OrNull( pLocation )->GetProvince();
    return pProvince ? pProvince : TMap::GetNullProvince();
}

// A unit that stands nowhere (a default unit, read from a block without a
// location) has no entry on a board: the null province shares its index with
// the map's first province, whose entry its order would overwrite.
bool StandsNowhere( const TProvince* pProvince )
{
    // The test is by address. Comparing indices would also catch the map's first province and drop
    // the orders of a real unit there.
    return pProvince == TMap::GetNullProvince();
}

// Display names: a location by its own screen name, a province by its
// localised screen name.
CInternationalizedText LocationText( const TLocation* pLocation )
{
    return OrNull( pLocation )->GetScreenName();
}

CInternationalizedText ProvinceText( const TProvince* pProvince )
{
    return OrNull( pProvince )->GetLocalisedText();
}

// Goes up from the location to its province, so two locations of one province give the same words.
// Use LocationText where the exact location matters to the reader.
CInternationalizedText ProvinceTextOf( const TLocation* pLocation )
{
    return ProvinceText( ProvinceOf( pLocation ) );
}

// A null nation takes the screen name of the null nation, so the caller gets a text in that case
// too.
CInternationalizedText NationText( const TNation* pNation )
{
    return ( pNation ? pNation : TNation::Null() )->GetScreenName();
}

// A unit that the text encoding writes as itself and that no other unit
// writes as: not a quote or an apostrophe (a quote is written as an
// apostrophe), not a zero, carriage return or line feed, and 8 bits wide.
bool IsPlainUnit( TCHAR c )
{
    // For example 'A' (0x41) is plain, while 0x0141 is not, because it does not fit in 8 bits and
    // its written form may coincide with that of another unit.
    return c != 0 && c != '"' && c != '\'' && c != '\r' && c != '\n' && c <= 0xFF;
}

// A flag has two values only, so the answer is never MATCH_UNSURE and a flag alone never forces
// the slower comparison by text.
CExpression::EMatch CompareFlags( bool bFirst, bool bSecond )
{
    return bFirst == bSecond ? CExpression::MATCH_EQUAL : CExpression::MATCH_DIFFERENT;
}

// Reads an embedded expression: a key given twice keeps the block read last.
template <class T>
void ReadMember( CParser& Parser, T& Member )
{
    // The reset comes first because reading sets only the keys present in the block. Without it, a
    // second unit block that gives a location but no nation would keep the nation of the first
    // block.
    Member = T();
    ReadBlockValue( Parser, Member );
}

// Writes the expression into memory and returns the result as a string. With the keyword the
// fields stand under the name of their kind; without it only the fields are written, so kinds with
// the same fields can give the same text.
CString WriteToText( const CExpression& Expression, bool bWithKeyword )
{
    CBlob Blob;
    {
        // The inner braces end the writer's life before the blob is read, so everything the writer
        // does up to and including its destruction is done by then. Reading the blob inside the
        // braces could miss the end of the text.
        CWriter Writer( new CMemoryFile( &Blob, true, FILE_MODE_TEXT ) );
        if ( bWithKeyword )
            Writer.WriteObject( Expression.GetTypeKeyword(), Expression );
        else
            Writer.Write( Expression );
    }
    return Blob.ToText( false );
}
} // namespace

// ---------------------------------------------------------------------------
// Comparison

// Names are compared as they are written: the texts differ exactly when the
// names first differ at a unit that writes as itself (a plain unit); a zero
// unit ends the written text early, so a name holding one is settled by the
// text.
CExpression::EMatch CompareNames( const CString& First, const CString& Second )
{
    // "Ab" against "Ac" stops at i = 1, both units are plain, and the names differ. A quote
    // against an apostrophe also stops the loop, but neither is plain, so the answer is
    // MATCH_UNSURE and Equals goes on to compare the written texts.
    const TCHAR* pFirst = First.GetTCharPtr();
    const TCHAR* pSecond = Second.GetTCharPtr();
    const int nFirst = First.GetLength();
    const int nSecond = Second.GetLength();
    // The loop runs over the shorter length, so neither name is read past its end.
    const int nCommon = nFirst < nSecond ? nFirst : nSecond;
    int i = 0;
    // A zero found in both names at the same place settles nothing here: the written text stops
    // there, so whatever follows in either name may not count. A zero in one name only ends the
    // loop as a difference and is caught by the plain unit test below.
    for ( ; i < nCommon && pFirst[i] == pSecond[i]; ++i )
        if ( pFirst[i] == 0 )
            return CExpression::MATCH_UNSURE;
    // Reached with the whole common part equal and no zero in it. Equal lengths then mean equal
    // names; otherwise one name is the beginning of the other.
    if ( i == nCommon && nFirst == nSecond )
        return CExpression::MATCH_EQUAL;
    // The end of a name counts as plain. For "A" against "AB" the loop ends at i = 1 with the
    // first name used up, and 'B' writes as itself, so the names differ. Testing i against the
    // length first also keeps the index within the name.
    const bool bFirstPlain = i >= nFirst || IsPlainUnit( pFirst[i] );
    const bool bSecondPlain = i >= nSecond || IsPlainUnit( pSecond[i] );
    return bFirstPlain && bSecondPlain ? CExpression::MATCH_DIFFERENT : CExpression::MATCH_UNSURE;
}

// The short way for a name compared with itself. It answers as CompareNames would for two equal
// names: equal, unless a zero unit inside leaves the decision to the text.
CExpression::EMatch CompareSameName( const CString& Name )
{
    const TCHAR* p = Name.GetTCharPtr();
    const int nLength = Name.GetLength();
    // The search is given the length instead of stopping at the first zero, because a zero inside
    // the name is just what it looks for. An empty name has nothing to search, gives null, and so
    // counts as equal.
    return std::char_traits<TCHAR>::find( p, static_cast<size_t>( nLength ), 0 ) ? CExpression::MATCH_UNSURE
                                                                                : CExpression::MATCH_EQUAL;
}

// The first result that is not equal wins, in write order: equal and different give different, but
// unsure and different give unsure, and Equals then decides by text. Both arguments are worked out
// before the call, so this suits cheap fields; longer comparisons return early instead.
CExpression::EMatch CombineMatch( CExpression::EMatch First, CExpression::EMatch Second )
{
    return First != CExpression::MATCH_EQUAL ? First : Second;
}

// ---------------------------------------------------------------------------
// CExpression defaults

void CExpression::ReadToken( CParser& Parser, int /*nKey*/ )
{
    // The end of the chain for a key that no kind on the way recognised. Its value has to be
    // consumed here, or the parser would take the value for the next key.
    IgnoreValue( Parser );
}

// CreateExpression has no case for this keyword, so a kind that keeps this default can be neither
// created by keyword nor cloned by the base class.
int CExpression::GetTypeKeyword() const
{
    return KW_expression;
}

// Makes a default object of the same kind and copies no field. A kind with fields therefore needs
// its own Clone, as the kinds below have. The caller owns the result, which is null when
// CreateExpression does not know the keyword or memory runs out.
CExpression* CExpression::Clone() const
{
    CExpression* pCopy = CreateExpression( GetTypeKeyword() );
    MORVANE_ASSERT( pCopy );
    return pCopy;
}

// Two expressions are equal when they are of the same kind and write the
// same text. The fields are compared by name in write order, which gives the
// same answer without writing; only names whose written form may coincide
// with another's (quotes, line breaks, wide units) are settled by the text.
bool CExpression::Equals( const CExpression& Other ) const
{
    // Saves the field walk for an object compared with itself, and the writing of two texts when
    // one of its names holds a zero unit.
    if ( this == &Other )
        return true;
    // This must come before CompareFields: the overrides cast the other expression to their own
    // type without a check, which holds only once the kinds are known to be the same.
    if ( GetTypeKeyword() != Other.GetTypeKeyword() )
        return false;
    switch ( CompareFields( Other ) )
    {
    case MATCH_EQUAL:
        return true;
    case MATCH_DIFFERENT:
        return false;
    case MATCH_UNSURE:
        break;
    }
    // Reached only for MATCH_UNSURE. It costs two complete writes, so it is kept for the few names
    // whose units do not settle the matter.
    return ToKeyedText() == Other.ToKeyedText();
}

// A kind that adds no fields of its own has nothing to tell two objects apart, so they count as
// equal. A kind with fields must override this, or Equals would call all its objects the same.
CExpression::EMatch CExpression::CompareFields( const CExpression& /*Other*/ ) const
{
    return MATCH_EQUAL;
}

// Null says that the kind has no unit of its own. The overrides below go through ProvinceOf and
// give the null province for a unit without a place, so a caller has two different empty answers
// to handle.
TProvince* CExpression::GetUnitProvince() const
{
    return nullptr;
}

// This and the next few methods are the words a kind shows when it does not bring its own. They do
// not look at the context, so they work for any stage.
CInternationalizedText CExpression::GetTitle( const CDimension& /*Context*/ ) const
{
    return Localise( "UNKNOWN" );
}

CInternationalizedText CExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    return Localise( "" );
}

CString CExpression::GetIconName() const
{
    return CString( "MoveIcon" );
}

CInternationalizedText CExpression::GetExplanation( const CDimension& /*Context*/ ) const
{
    return Localise( "This command is missing an explanation, please email Ostrell support to report the error." );
}

// A kind without its own version leaves the order set as it was, so a caller can offer it
// expressions that are not orders.
void CExpression::AddToOrderSet( TOrderSet& /*OrderSet*/ ) const
{
}

// Holds the fields without the kind. A build and a disband of the same unit write the same fields,
// so use ToKeyedText where the kinds must stay apart.
CString CExpression::ToText() const
{
    return WriteToText( *this, false );
}

CString CExpression::ToKeyedText() const
{
    return WriteToText( *this, true );
}

// Builds an object with default fields, which the caller owns and usually fills by reading. Null
// means either an unknown keyword or a failed allocation, since the nothrow form of new does not
// throw. A new kind needs a case here before it can be made from its keyword.
CExpression* CreateExpression( int nKeyword )
{
    switch ( nKeyword )
    {
    case KW_unit: return new ( std::nothrow ) CUnitExpression();
    case KW_hold: return new ( std::nothrow ) CHoldExpression();
    case KW_move: return new ( std::nothrow ) CMoveExpression();
    case KW_offensive_support: return new ( std::nothrow ) COffensiveSupportExpression();
    case KW_defensive_support: return new ( std::nothrow ) CDefensiveSupportExpression();
    case KW_convoy: return new ( std::nothrow ) CConvoyExpression();
    case KW_dislodged_unit: return new ( std::nothrow ) CDislodgedUnitExpression();
    case KW_retreat: return new ( std::nothrow ) CRetreatExpression();
    case KW_build: return new ( std::nothrow ) CBuildExpression();
    case KW_disband: return new ( std::nothrow ) CDisbandExpression();
    case KW_bounce: return new ( std::nothrow ) CBounceExpression();
    case KW_supply_center_ownership: return new ( std::nothrow ) CSupplyCenterOwnershipExpression();
    case KW_demilitarized: return new ( std::nothrow ) CDemilitarizedExpression();
    case KW_in_debt: return new ( std::nothrow ) CInDebtExpression();
    case KW_alliance: return new ( std::nothrow ) CAllianceExpression();
    case KW_offensive_alliance: return new ( std::nothrow ) COffensiveAllianceExpression();
    case KW_non_aggression_pact: return new ( std::nothrow ) CNonAggressionPactExpression();
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// unit

CUnitExpression::CUnitExpression() : _Location( TMap::GetNullLocation() ), _Nation( TNation::Null() )
{
}

// Takes the pointers as they come. The code that displays a unit or looks for its province
// replaces a null location itself, so that is not repeated here.
CUnitExpression::CUnitExpression( TLocation* pLocation, TNation* pNation ) : _Location( pLocation ), _Nation( pNation )
{
}

// The order of the fields is part of the text that Equals compares in doubtful cases.
// CompareFields has to walk the same fields in the same order to give the same answer.
void CUnitExpression::Write( CWriter& Writer ) const
{
    CExpression::Write( Writer );
    Writer.WriteObject( KW_location, _Location );
    Writer.WriteObject( KW_nation, _Nation );
}

// Called with one key at a time, so the keys may come in any order. A key that is absent leaves
// the null object set by the default constructor.
void CUnitExpression::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_location: _Location.Read( Parser ); break;
    case KW_nation: _Nation.Read( Parser ); break;
    default: CExpression::ReadToken( Parser, nKey ); break;
    }
}

int CUnitExpression::GetTypeKeyword() const { return KW_unit; }
// The copy constructor takes the fields along, which the base version does not do. The caller owns
// the copy.
CExpression* CUnitExpression::Clone() const { return new CUnitExpression( *this ); }
// Must be repeated in each kind: only here does the object have its exact type at compile time,
// which is what picks the matching Visit overload.
void CUnitExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

// The cast needs an argument of this same kind. Equals makes sure of it by keyword, and the kinds
// that embed a unit pass in the other side's unit member.
CExpression::EMatch CUnitExpression::CompareFields( const CExpression& Other ) const
{
    const CUnitExpression& That = static_cast<const CUnitExpression&>( Other );
    EMatch Result = CompareRefs( _Location, That._Location );
    if ( Result != MATCH_EQUAL )
        return Result;
    return CompareRefs( _Nation, That._Nation );
}

// ---------------------------------------------------------------------------
// Order base

COrderExpression::COrderExpression()
{
}

// The unit is copied, so the order does not depend on the life of the expression it was made from.
COrderExpression::COrderExpression( const CUnitExpression& Unit ) : _Unit( Unit )
{
}

// The order kinds below call this before writing their own fields, so the acting unit comes first
// in the text of each. Their CompareFields start with the unit for the same reason.
void COrderExpression::Write( CWriter& Writer ) const
{
    CExpression::Write( Writer );
    Writer.WriteObject( KW_unit, _Unit );
}

// A derived kind tries its own keys first and hands the rest here; what is not the unit goes on to
// the base class, which skips it.
void COrderExpression::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_unit )
        ReadMember( Parser, _Unit );
    else
        CExpression::ReadToken( Parser, nKey );
}

// Compares the acting unit only. Holds use this as it is, since the unit is their one field, while
// the other order kinds add their fields after it.
CExpression::EMatch COrderExpression::CompareFields( const CExpression& Other ) const
{
    return _Unit.CompareFields( static_cast<const COrderExpression&>( Other )._Unit );
}

// Never null: a default unit gives the null province, which the AddToOrderSet methods test for
// before they touch the order set.
TProvince* COrderExpression::GetUnitProvince() const
{
    return ProvinceOf( _Unit.GetLocation() );
}

// ---------------------------------------------------------------------------
// hold

CHoldExpression::CHoldExpression()
{
}

CHoldExpression::CHoldExpression( const CUnitExpression& Unit ) : COrderExpression( Unit )
{
}

int CHoldExpression::GetTypeKeyword() const { return KW_hold; }
CExpression* CHoldExpression::Clone() const { return new CHoldExpression( *this ); }
void CHoldExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

// A hold has words for DRAFT and TRUTH only. Any other stage, IMAGINATION among them, ends in the
// assertion of UnknownStage.
CInternationalizedText CHoldExpression::GetTitle( const CDimension& Context ) const
{
    switch ( StageOf( Context ) )
    {
    case DRAFT: return Localise( "DRAFT HOLD" );
    case TRUTH: return Localise( "HOLD" );
    default: return UnknownStage();
    }
}

// Shows the location, not just the province, so the reader sees exactly where the unit stands.
CInternationalizedText CHoldExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    return LocaliseWith( "Hold at $hold$.", { { "hold", LocationText( _Unit.GetLocation() ) } } );
}

CString CHoldExpression::GetIconName() const
{
    return CString( "MoveIcon" );
}

CInternationalizedText CHoldExpression::GetExplanation( const CDimension& Context ) const
{
    switch ( StageOf( Context ) )
    {
    case DRAFT: return Localise( "This will draft the unit to hold, cancelling any other draft." );
    case TRUTH: return Localise( "This will order the unit to hold, cancelling any other order." );
    default: return UnknownStage();
    }
}

void CHoldExpression::AddToOrderSet( TOrderSet& OrderSet ) const
{
    // Such an order is dropped without a message, and the entries already in the set stay as they
    // are.
    if ( StandsNowhere( GetUnitProvince() ) )
        return;
    OrderSet.SetOrder( TPalandryOrder::MakeHold( GetUnitProvince() ) );
}

// ---------------------------------------------------------------------------
// move

CMoveExpression::CMoveExpression() : _Destination( TMap::GetNullLocation() ), _bMayMoveByConvoy( false )
{
}

// The last argument says that the move may go by convoy, not that it must. It is part of the
// move's identity and is carried through to the order.
CMoveExpression::CMoveExpression( const CUnitExpression& Unit, TLocation* pDestination, bool bMayMoveByConvoy )
    : COrderExpression( Unit ), _Destination( pDestination ), _bMayMoveByConvoy( bMayMoveByConvoy )
{
}

void CMoveExpression::Write( CWriter& Writer ) const
{
    COrderExpression::Write( Writer );
    Writer.WriteObject( KW_destination, _Destination );
    Writer.WriteBool( KW_maymovebyconvoy, _bMayMoveByConvoy );
}

// A block without a destination keeps the null location, and one without the convoy key keeps
// false, both from the default constructor.
void CMoveExpression::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_destination: _Destination.Read( Parser ); break;
    case KW_maymovebyconvoy: Parser.ReadBool( _bMayMoveByConvoy ); break;
    default: COrderExpression::ReadToken( Parser, nKey ); break;
    }
}

int CMoveExpression::GetTypeKeyword() const { return KW_move; }
CExpression* CMoveExpression::Clone() const { return new CMoveExpression( *this ); }
void CMoveExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

CExpression::EMatch CMoveExpression::CompareFields( const CExpression& Other ) const
{
    const CMoveExpression& That = static_cast<const CMoveExpression&>( Other );
    // The unit is settled first and the method returns at the first field that is not equal, so an
    // unsure unit leaves the answer to the text even if the destinations differ.
    EMatch Result = COrderExpression::CompareFields( Other );
    if ( Result != MATCH_EQUAL )
        return Result;
    Result = CompareRefs( _Destination, That._Destination );
    if ( Result != MATCH_EQUAL )
        return Result;
    // Two moves of one unit to one place are different expressions when only one of them may use a
    // convoy, so a set can hold both side by side.
    return CompareFlags( _bMayMoveByConvoy, That._bMayMoveByConvoy );
}

// Of the order kinds here, the move alone has words for IMAGINATION as well, because a move can
// also be imagined for another unit to support or convoy.
CInternationalizedText CMoveExpression::GetTitle( const CDimension& Context ) const
{
    switch ( StageOf( Context ) )
    {
    case DRAFT: return Localise( _bMayMoveByConvoy ? "DRAFT MOVE (by convoy)" : "DRAFT MOVE" );
    case TRUTH: return Localise( _bMayMoveByConvoy ? "MOVE (by convoy)" : "MOVE" );
    case IMAGINATION: return Localise( _bMayMoveByConvoy ? "IMAGINE MOVE (by convoy)" : "IMAGINE MOVE" );
    default: return UnknownStage();
    }
}

CInternationalizedText CMoveExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    // The start is named by province and the destination by location, since the exact place the
    // unit goes to is part of the order, while the province is enough to say where it comes from.
    return LocaliseWith( "$from$ to $to$.", { { "from", ProvinceTextOf( _Unit.GetLocation() ) },
                                              { "to", LocationText( _Destination.Get() ) } } );
}

CString CMoveExpression::GetIconName() const
{
    return CString( "MoveIcon" );
}

// Picks one of six sentences, by stage and by the convoy flag. All six use the same two arguments,
// so one call at the end fills any of them.
CInternationalizedText CMoveExpression::GetExplanation( const CDimension& Context ) const
{
    const char* pKey = nullptr;
    const CStage& Stage = Context.GetStage();
    if ( Stage.IsStage( IMAGINATION ) )
        pKey = _bMayMoveByConvoy ? "This will create an imagined move order from $from$ to $to$ that you can use your own units to support or convoy."
                                 : "This will create an imagined move order from $from$ to $to$ that you can use your own units to support.";
    else if ( Stage.IsStage( TRUTH ) )
        pKey = _bMayMoveByConvoy ? "This will create a move order from $from$ to $to$. This move may move by convoy if such a convoy is successful."
                                 : "This will create a move order from $from$ to $to$.";
    else if ( Stage.IsStage( DRAFT ) )
        pKey = _bMayMoveByConvoy ? "This will draft a move order from $from$ to $to$. This move may move by convoy if such a convoy is successful."
                                 : "This will draft a move from $from$ to $to$.";
    else
        return UnknownStage();
    return LocaliseWith( pKey, { { "from", ProvinceTextOf( _Unit.GetLocation() ) },
                                 { "to", LocationText( _Destination.Get() ) } } );
}

void CMoveExpression::AddToOrderSet( TOrderSet& OrderSet ) const
{
    if ( StandsNowhere( GetUnitProvince() ) )
        return;
    // The destination goes in as a location, unlike in supports and convoys, which name provinces.
    // A destination that is still the null location is passed on as it is; only the unit's own
    // place is tested.
    OrderSet.SetOrder( TPalandryOrder::MakeMove( GetUnitProvince(), _Destination.Get(), _bMayMoveByConvoy ) );
}

// ---------------------------------------------------------------------------
// offensive_support

COffensiveSupportExpression::COffensiveSupportExpression()
{
}

// Two units are involved: the base class holds the one that gives support, and the one that moves
// is inside the move.
COffensiveSupportExpression::COffensiveSupportExpression( const CUnitExpression& Unit, const CMoveExpression& Move )
    : COrderExpression( Unit ), _Move( Move )
{
}

void COffensiveSupportExpression::Write( CWriter& Writer ) const
{
    COrderExpression::Write( Writer );
    Writer.WriteObject( KW_move, _Move );
}

// The move block has a unit key of its own, but it is read by the embedded move. A unit key that
// arrives here belongs to the supporting unit.
void COffensiveSupportExpression::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_move )
        ReadMember( Parser, _Move );
    else
        COrderExpression::ReadToken( Parser, nKey );
}

int COffensiveSupportExpression::GetTypeKeyword() const { return KW_offensive_support; }
CExpression* COffensiveSupportExpression::Clone() const { return new COffensiveSupportExpression( *this ); }
void COffensiveSupportExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

CExpression::EMatch COffensiveSupportExpression::CompareFields( const CExpression& Other ) const
{
    EMatch Result = COrderExpression::CompareFields( Other );
    if ( Result != MATCH_EQUAL )
        return Result;
    // Takes in the whole move with its convoy flag. Supports of the same move with and without
    // convoy are thus different expressions, although AddToOrderSet builds both orders from the
    // same three provinces.
    return _Move.CompareFields( static_cast<const COffensiveSupportExpression&>( Other )._Move );
}

CInternationalizedText COffensiveSupportExpression::GetTitle( const CDimension& Context ) const
{
    switch ( StageOf( Context ) )
    {
    case DRAFT: return Localise( "DRAFT SUPPORT MOVE" );
    case TRUTH: return Localise( "SUPPORT MOVE" );
    default: return UnknownStage();
    }
}

// Names only the supported move. The supporting unit is left out here and appears in the
// explanation.
CInternationalizedText COffensiveSupportExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    return LocaliseWith( "$from$ to $to$.", { { "from", ProvinceTextOf( _Move.GetUnit().GetLocation() ) },
                                              { "to", ProvinceTextOf( _Move.GetDestination() ) } } );
}

CString COffensiveSupportExpression::GetIconName() const
{
    return CString( "SupportIcon" );
}

CInternationalizedText COffensiveSupportExpression::GetExplanation( const CDimension& Context ) const
{
    const char* pKey = nullptr;
    switch ( StageOf( Context ) )
    {
    case DRAFT: pKey = "This will draft the unit in $location$ to support the move from $from$ to $to$."; break;
    case TRUTH: pKey = "This will order the unit in $location$ to support the move from $from$ to $to$."; break;
    default: return UnknownStage();
    }
    // Here $location$ is the supporting unit, while $from$ and $to$ are the two ends of the
    // supported move.
    return LocaliseWith( pKey, { { "location", ProvinceTextOf( _Unit.GetLocation() ) },
                                 { "from", ProvinceTextOf( _Move.GetUnit().GetLocation() ) },
                                 { "to", ProvinceTextOf( _Move.GetDestination() ) } } );
}

void COffensiveSupportExpression::AddToOrderSet( TOrderSet& OrderSet ) const
{
    if ( StandsNowhere( GetUnitProvince() ) )
        return;
    // The order is described by three provinces: supporter, start and end of the move. The exact
    // destination and the convoy flag of the move are not passed on.
    OrderSet.SetOrder( TPalandryOrder::MakeOffensiveSupport( GetUnitProvince(), ProvinceOf( _Move.GetUnit().GetLocation() ),
                                                             ProvinceOf( _Move.GetDestination() ) ) );
}

// ---------------------------------------------------------------------------
// defensive_support

CDefensiveSupportExpression::CDefensiveSupportExpression()
{
}

// The supporting unit comes first and the unit it supports second. Both have the same type, so the
// compiler does not notice when they are swapped.
CDefensiveSupportExpression::CDefensiveSupportExpression( const CUnitExpression& Unit, const CUnitExpression& Supported )
    : COrderExpression( Unit ), _Supported( Supported )
{
}

void CDefensiveSupportExpression::Write( CWriter& Writer ) const
{
    COrderExpression::Write( Writer );
    // The second unit needs its own key because KW_unit already stands for the acting unit, and
    // reading tells the two apart by key alone.
    Writer.WriteObject( KW_supported, _Supported );
}

void CDefensiveSupportExpression::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_supported )
        ReadMember( Parser, _Supported );
    else
        COrderExpression::ReadToken( Parser, nKey );
}

int CDefensiveSupportExpression::GetTypeKeyword() const { return KW_defensive_support; }
CExpression* CDefensiveSupportExpression::Clone() const { return new CDefensiveSupportExpression( *this ); }
void CDefensiveSupportExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

CExpression::EMatch CDefensiveSupportExpression::CompareFields( const CExpression& Other ) const
{
    EMatch Result = COrderExpression::CompareFields( Other );
    if ( Result != MATCH_EQUAL )
        return Result;
    // The nation of the supported unit counts in this comparison but does not reach the order,
    // which is made from the two provinces.
    return _Supported.CompareFields( static_cast<const CDefensiveSupportExpression&>( Other )._Supported );
}

CInternationalizedText CDefensiveSupportExpression::GetTitle( const CDimension& Context ) const
{
    switch ( StageOf( Context ) )
    {
    case DRAFT: return Localise( "DRAFT SUPPORT" );
    case TRUTH: return Localise( "SUPPORT" );
    default: return UnknownStage();
    }
}

CInternationalizedText CDefensiveSupportExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    return LocaliseWith( "$supported$.", { { "supported", ProvinceTextOf( _Supported.GetLocation() ) } } );
}

CString CDefensiveSupportExpression::GetIconName() const
{
    return CString( "SupportIcon" );
}

CInternationalizedText CDefensiveSupportExpression::GetExplanation( const CDimension& Context ) const
{
    const char* pKey = nullptr;
    switch ( StageOf( Context ) )
    {
    case DRAFT: pKey = "This will draft the unit in $from$ to support the defense of $supported$."; break;
    case TRUTH: pKey = "This will order the unit in $from$ to support the defense of $supported$."; break;
    default: return UnknownStage();
    }
    // Here $from$ is the supporting unit itself. In the sentence for a supported move the same
    // name stands for the start of the move, so the arguments cannot be copied from one to the
    // other.
    return LocaliseWith( pKey, { { "from", ProvinceTextOf( _Unit.GetLocation() ) },
                                 { "supported", ProvinceTextOf( _Supported.GetLocation() ) } } );
}

void CDefensiveSupportExpression::AddToOrderSet( TOrderSet& OrderSet ) const
{
    if ( StandsNowhere( GetUnitProvince() ) )
        return;
    OrderSet.SetOrder( TPalandryOrder::MakeDefensiveSupport( GetUnitProvince(), ProvinceOf( _Supported.GetLocation() ) ) );
}

// ---------------------------------------------------------------------------
// convoy

CConvoyExpression::CConvoyExpression()
{
}

// The base class holds the unit that convoys, and the embedded move belongs to the unit that is
// carried.
CConvoyExpression::CConvoyExpression( const CUnitExpression& Unit, const CMoveExpression& Move )
    : COrderExpression( Unit ), _Move( Move )
{
}

// Writes the same fields under the same keys as an offensive support. Only the keyword in front
// tells the two kinds apart, and Equals checks it before looking at the fields.
void CConvoyExpression::Write( CWriter& Writer ) const
{
    COrderExpression::Write( Writer );
    Writer.WriteObject( KW_move, _Move );
}

void CConvoyExpression::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_move )
        ReadMember( Parser, _Move );
    else
        COrderExpression::ReadToken( Parser, nKey );
}

int CConvoyExpression::GetTypeKeyword() const { return KW_convoy; }
CExpression* CConvoyExpression::Clone() const { return new CConvoyExpression( *this ); }
void CConvoyExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

// The acting unit comes first, so two units taking part in the convoy of one move give different
// expressions, each with its own order.
CExpression::EMatch CConvoyExpression::CompareFields( const CExpression& Other ) const
{
    EMatch Result = COrderExpression::CompareFields( Other );
    if ( Result != MATCH_EQUAL )
        return Result;
    return _Move.CompareFields( static_cast<const CConvoyExpression&>( Other )._Move );
}

CInternationalizedText CConvoyExpression::GetTitle( const CDimension& Context ) const
{
    switch ( StageOf( Context ) )
    {
    case DRAFT: return Localise( "DRAFT CONVOY" );
    case TRUTH: return Localise( "CONVOY" );
    default: return UnknownStage();
    }
}

CInternationalizedText CConvoyExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    return LocaliseWith( "$from$ to $to$.", { { "from", ProvinceTextOf( _Move.GetUnit().GetLocation() ) },
                                              { "to", ProvinceTextOf( _Move.GetDestination() ) } } );
}

CString CConvoyExpression::GetIconName() const
{
    return CString( "ConvoyIcon" );
}

CInternationalizedText CConvoyExpression::GetExplanation( const CDimension& Context ) const
{
    const char* pKey = nullptr;
    switch ( StageOf( Context ) )
    {
    case DRAFT: pKey = "This will draft the unit in $convoy$ to participate in the convoy from $from$ to $to$."; break;
    case TRUTH: pKey = "This will order the unit in $convoy$ to participate in the convoy from $from$ to $to$."; break;
    default: return UnknownStage();
    }
    // $convoy$ is the province of the unit that carries, not of the one that travels; the journey
    // is given by $from$ and $to$.
    return LocaliseWith( pKey, { { "convoy", ProvinceTextOf( _Unit.GetLocation() ) },
                                 { "from", ProvinceTextOf( _Move.GetUnit().GetLocation() ) },
                                 { "to", ProvinceTextOf( _Move.GetDestination() ) } } );
}

void CConvoyExpression::AddToOrderSet( TOrderSet& OrderSet ) const
{
    if ( StandsNowhere( GetUnitProvince() ) )
        return;
    // The entry belongs to the province of the convoying unit. The order names one journey by its
    // start and end provinces and holds nothing about other units on the way.
    OrderSet.SetOrder( TPalandryOrder::MakeConvoy( GetUnitProvince(), ProvinceOf( _Move.GetUnit().GetLocation() ),
                                                   ProvinceOf( _Move.GetDestination() ) ) );
}

// ---------------------------------------------------------------------------
// dislodged_unit

CDislodgedUnitExpression::CDislodgedUnitExpression() : _Location( TMap::GetNullLocation() ), _Nation( TNation::Null() )
{
}

// Leaves the dislodging move at its default, with a unit at the null location, for use when the
// attacker is not known.
CDislodgedUnitExpression::CDislodgedUnitExpression( TLocation* pLocation, TNation* pNation )
    : _Location( pLocation ), _Nation( pNation )
{
}

CDislodgedUnitExpression::CDislodgedUnitExpression( TLocation* pLocation, TNation* pNation, const CMoveExpression& DislodgingMove )
    : _Location( pLocation ), _Nation( pNation ), _DislodgingMove( DislodgingMove )
{
}

// The dislodging move is part of the text and of the comparison, so the same unit thrown out by a
// different move is a different expression.
void CDislodgedUnitExpression::Write( CWriter& Writer ) const
{
    CExpression::Write( Writer );
    Writer.WriteObject( KW_location, _Location );
    Writer.WriteObject( KW_nation, _Nation );
    Writer.WriteObject( KW_dislodging_move, _DislodgingMove );
}

void CDislodgedUnitExpression::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_location: _Location.Read( Parser ); break;
    case KW_nation: _Nation.Read( Parser ); break;
    // The embedded move is reset before reading, so a repeated block replaces the earlier one
    // whole, including its unit and its convoy flag.
    case KW_dislodging_move: ReadMember( Parser, _DislodgingMove ); break;
    default: CExpression::ReadToken( Parser, nKey ); break;
    }
}

// Tells whether the dislodged unit may not retreat to the province because its attacker came from
// there. If the attacker moved from A to B without the convoy flag, A is closed to the unit
// leaving B; with the flag set, this test does not close A.
bool CDislodgedUnitExpression::IsClosedByAttacker( const TProvince* pProvince ) const
{
    const TLocation* pOrigin = _DislodgingMove.GetUnit().GetLocation();
    // The origin is tested for null directly, so a move without a location closes nothing. What
    // counts is the permission to go by convoy, not whether a convoy took place.
    return pOrigin && pOrigin->GetProvince() == pProvince && !_DislodgingMove.GetMayMoveByConvoy();
}

int CDislodgedUnitExpression::GetTypeKeyword() const { return KW_dislodged_unit; }
CExpression* CDislodgedUnitExpression::Clone() const { return new CDislodgedUnitExpression( *this ); }
void CDislodgedUnitExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

// This kind is not built on the order base, so it compares location and nation itself before it
// turns to the embedded move.
CExpression::EMatch CDislodgedUnitExpression::CompareFields( const CExpression& Other ) const
{
    const CDislodgedUnitExpression& That = static_cast<const CDislodgedUnitExpression&>( Other );
    EMatch Result = CompareRefs( _Location, That._Location );
    if ( Result != MATCH_EQUAL )
        return Result;
    Result = CompareRefs( _Nation, That._Nation );
    if ( Result != MATCH_EQUAL )
        return Result;
    return _DislodgingMove.CompareFields( That._DislodgingMove );
}

// ---------------------------------------------------------------------------
// retreat

CRetreatExpression::CRetreatExpression() : _Destination( TMap::GetNullLocation() )
{
}

// Keeps a copy of the dislodged unit together with the move that dislodged it, so two retreats
// also differ when only the attacker's move does.
CRetreatExpression::CRetreatExpression( const CDislodgedUnitExpression& DislodgedUnit, TLocation* pDestination )
    : _DislodgedUnit( DislodgedUnit ), _Destination( pDestination )
{
}

void CRetreatExpression::Write( CWriter& Writer ) const
{
    CExpression::Write( Writer );
    Writer.WriteObject( KW_dislodged_unit, _DislodgedUnit );
    Writer.WriteObject( KW_destination, _Destination );
}

void CRetreatExpression::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    // The same keyword serves as the name of this field and as the kind of a dislodged unit
    // standing alone, so the embedded block looks just like such an expression.
    case KW_dislodged_unit: ReadMember( Parser, _DislodgedUnit ); break;
    case KW_destination: _Destination.Read( Parser ); break;
    default: CExpression::ReadToken( Parser, nKey ); break;
    }
}

int CRetreatExpression::GetTypeKeyword() const { return KW_retreat; }
CExpression* CRetreatExpression::Clone() const { return new CRetreatExpression( *this ); }
void CRetreatExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

CExpression::EMatch CRetreatExpression::CompareFields( const CExpression& Other ) const
{
    const CRetreatExpression& That = static_cast<const CRetreatExpression&>( Other );
    EMatch Result = _DislodgedUnit.CompareFields( That._DislodgedUnit );
    if ( Result != MATCH_EQUAL )
        return Result;
    return CompareRefs( _Destination, That._Destination );
}

// Gives the province the unit was thrown out of, not the one it retreats to.
TProvince* CRetreatExpression::GetUnitProvince() const
{
    return ProvinceOf( _DislodgedUnit.GetLocation() );
}

// Does not look at the stage, so unlike the titles of holds and moves it never reaches
// UnknownStage.
CInternationalizedText CRetreatExpression::GetTitle( const CDimension& /*Context*/ ) const
{
    return Localise( "RETREAT" );
}

CInternationalizedText CRetreatExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    return LocaliseWith( "To $to$.", { { "to", LocationText( _Destination.Get() ) } } );
}

CString CRetreatExpression::GetIconName() const
{
    return CString( "MoveIcon" );
}

CInternationalizedText CRetreatExpression::GetExplanation( const CDimension& /*Context*/ ) const
{
    // Both ends are named by location here, whereas a move names its start by province.
    return LocaliseWith( "This will order the dislodged unit in $from$ to retreat to $to$.",
                         { { "from", LocationText( _DislodgedUnit.GetLocation() ) },
                           { "to", LocationText( _Destination.Get() ) } } );
}

// ---------------------------------------------------------------------------
// build

CBuildExpression::CBuildExpression()
{
}

// The unit is the one to be built, so its location says where it will stand and, through
// IsFleetLocation, of what type it is.
CBuildExpression::CBuildExpression( const CUnitExpression& Unit ) : _Unit( Unit )
{
}

void CBuildExpression::Write( CWriter& Writer ) const
{
    CExpression::Write( Writer );
    Writer.WriteObject( KW_unit, _Unit );
}

void CBuildExpression::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_unit )
        ReadMember( Parser, _Unit );
    else
        CExpression::ReadToken( Parser, nKey );
}

int CBuildExpression::GetTypeKeyword() const { return KW_build; }
CExpression* CBuildExpression::Clone() const { return new CBuildExpression( *this ); }
void CBuildExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

CExpression::EMatch CBuildExpression::CompareFields( const CExpression& Other ) const
{
    return _Unit.CompareFields( static_cast<const CBuildExpression&>( Other )._Unit );
}

// The province where the new unit would stand.
TProvince* CBuildExpression::GetUnitProvince() const
{
    return ProvinceOf( _Unit.GetLocation() );
}

CInternationalizedText CBuildExpression::GetTitle( const CDimension& /*Context*/ ) const
{
    // The type is stored nowhere in the expression but derived from the location. The icon and the
    // explanation use the same test, so the three agree; change them together. A null location is
    // replaced first, so the question can still be asked.
    return Localise( OrNull( _Unit.GetLocation() )->IsFleetLocation() ? "BUILD FLEET" : "BUILD ARMY" );
}

CInternationalizedText CBuildExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    return LocationText( _Unit.GetLocation() );
}

CString CBuildExpression::GetIconName() const
{
    return CString( OrNull( _Unit.GetLocation() )->IsFleetLocation() ? "BuildNavyIcon" : "BuildArmyIcon" );
}

CInternationalizedText CBuildExpression::GetExplanation( const CDimension& /*Context*/ ) const
{
    const bool bFleet = OrNull( _Unit.GetLocation() )->IsFleetLocation();
    // The word for the type is looked up as a text of its own and then put into the sentence, so
    // both need an entry.
    return LocaliseWith( "This will order the construction of a $type$ at $position$.",
                         { { "type", Localise( bFleet ? "fleet" : "army" ) },
                           { "position", LocationText( _Unit.GetLocation() ) } } );
}

// ---------------------------------------------------------------------------
// disband

CDisbandExpression::CDisbandExpression()
{
}

// Takes a plain unit, not a dislodged one, so a disband does not record which move drove the unit
// out.
CDisbandExpression::CDisbandExpression( const CUnitExpression& Unit ) : _Unit( Unit )
{
}

void CDisbandExpression::Write( CWriter& Writer ) const
{
    CExpression::Write( Writer );
    Writer.WriteObject( KW_unit, _Unit );
}

void CDisbandExpression::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_unit )
        ReadMember( Parser, _Unit );
    else
        CExpression::ReadToken( Parser, nKey );
}

int CDisbandExpression::GetTypeKeyword() const { return KW_disband; }
CExpression* CDisbandExpression::Clone() const { return new CDisbandExpression( *this ); }
void CDisbandExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

// The unit alone decides. For one unit there is therefore a single distinct disband, whatever the
// situation it was proposed in.
CExpression::EMatch CDisbandExpression::CompareFields( const CExpression& Other ) const
{
    return _Unit.CompareFields( static_cast<const CDisbandExpression&>( Other )._Unit );
}

TProvince* CDisbandExpression::GetUnitProvince() const
{
    return ProvinceOf( _Unit.GetLocation() );
}

// Unlike a build or a retreat, a disband is worded by stage and has words for DRAFT and TRUTH
// only.
CInternationalizedText CDisbandExpression::GetTitle( const CDimension& Context ) const
{
    switch ( StageOf( Context ) )
    {
    case DRAFT: return Localise( "DRAFT DISBAND" );
    case TRUTH: return Localise( "DISBAND" );
    default: return UnknownStage();
    }
}

CInternationalizedText CDisbandExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    return LocationText( _Unit.GetLocation() );
}

CString CDisbandExpression::GetIconName() const
{
    return CString( "DisbandIcon" );
}

CInternationalizedText CDisbandExpression::GetExplanation( const CDimension& Context ) const
{
    const char* pKey = nullptr;
    switch ( StageOf( Context ) )
    {
    case DRAFT: pKey = "This will draft the unit at $position$ to disband."; break;
    case TRUTH: pKey = "This will order the unit at $position$ to disband."; break;
    default: return UnknownStage();
    }
    return LocaliseWith( pKey, { { "position", LocationText( _Unit.GetLocation() ) } } );
}

// ---------------------------------------------------------------------------
// bounce

CBounceExpression::CBounceExpression() : _Province( TMap::GetNullProvince() )
{
}

// Holds only the province and records no units, so two bounces in the same province are equal
// whoever took part.
CBounceExpression::CBounceExpression( TProvince* pProvince ) : _Province( pProvince )
{
}

void CBounceExpression::Write( CWriter& Writer ) const
{
    CExpression::Write( Writer );
    Writer.WriteObject( KW_province, _Province );
}

void CBounceExpression::ReadToken( CParser& Parser, int nKey )
{
    // Without this key the province stays the null province from the default constructor.
    if ( nKey == KW_province )
        _Province.Read( Parser );
    else
        CExpression::ReadToken( Parser, nKey );
}

int CBounceExpression::GetTypeKeyword() const { return KW_bounce; }
CExpression* CBounceExpression::Clone() const { return new CBounceExpression( *this ); }
void CBounceExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

CExpression::EMatch CBounceExpression::CompareFields( const CExpression& Other ) const
{
    return CompareRefs( _Province, static_cast<const CBounceExpression&>( Other )._Province );
}

// ---------------------------------------------------------------------------
// supply_center_ownership

CSupplyCenterOwnershipExpression::CSupplyCenterOwnershipExpression()
    : _Province( TMap::GetNullProvince() ), _Nation( TNation::Null() )
{
}

CSupplyCenterOwnershipExpression::CSupplyCenterOwnershipExpression( TProvince* pProvince, TNation* pNation )
    : _Province( pProvince ), _Nation( pNation )
{
}

void CSupplyCenterOwnershipExpression::Write( CWriter& Writer ) const
{
    CExpression::Write( Writer );
    Writer.WriteObject( KW_province, _Province );
    Writer.WriteObject( KW_nation, _Nation );
}

void CSupplyCenterOwnershipExpression::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_province: _Province.Read( Parser ); break;
    case KW_nation: _Nation.Read( Parser ); break;
    default: CExpression::ReadToken( Parser, nKey ); break;
    }
}

int CSupplyCenterOwnershipExpression::GetTypeKeyword() const { return KW_supply_center_ownership; }
CExpression* CSupplyCenterOwnershipExpression::Clone() const { return new CSupplyCenterOwnershipExpression( *this ); }
void CSupplyCenterOwnershipExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

// Province and nation both count, so two claims that give one province to different nations are
// different expressions and neither replaces the other by being equal.
CExpression::EMatch CSupplyCenterOwnershipExpression::CompareFields( const CExpression& Other ) const
{
    const CSupplyCenterOwnershipExpression& That = static_cast<const CSupplyCenterOwnershipExpression&>( Other );
    EMatch Result = CompareRefs( _Province, That._Province );
    if ( Result != MATCH_EQUAL )
        return Result;
    return CompareRefs( _Nation, That._Nation );
}

// ---------------------------------------------------------------------------
// demilitarized

CDemilitarizedExpression::CDemilitarizedExpression() : _Province( TMap::GetNullProvince() )
{
}

// Only the province is kept. Who is bound by the zone comes from the context when the text is
// made.
CDemilitarizedExpression::CDemilitarizedExpression( TProvince* pProvince ) : _Province( pProvince )
{
}

void CDemilitarizedExpression::Write( CWriter& Writer ) const
{
    CExpression::Write( Writer );
    Writer.WriteObject( KW_province, _Province );
}

void CDemilitarizedExpression::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_province )
        _Province.Read( Parser );
    else
        CExpression::ReadToken( Parser, nKey );
}

int CDemilitarizedExpression::GetTypeKeyword() const { return KW_demilitarized; }
CExpression* CDemilitarizedExpression::Clone() const { return new CDemilitarizedExpression( *this ); }
void CDemilitarizedExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

CExpression::EMatch CDemilitarizedExpression::CompareFields( const CExpression& Other ) const
{
    return CompareRefs( _Province, static_cast<const CDemilitarizedExpression&>( Other )._Province );
}

// DRAFT is the one stage with words for a demilitarised zone. Even TRUTH, which the orders accept,
// leads to UnknownStage here.
CInternationalizedText CDemilitarizedExpression::GetTitle( const CDimension& Context ) const
{
    if ( StageOf( Context ) == DRAFT )
        return Localise( "DRAFT DEMILITARIZED ZONE" );
    return UnknownStage();
}

CInternationalizedText CDemilitarizedExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    return ProvinceText( _Province.Get() );
}

CString CDemilitarizedExpression::GetIconName() const
{
    return CString( "DemilitarizedIcon" );
}

CInternationalizedText CDemilitarizedExpression::GetExplanation( const CDimension& Context ) const
{
    // Checked before the sentence is put together, so the recipients are read only for the stage
    // this text is written for.
    if ( StageOf( Context ) != DRAFT )
        return UnknownStage();
    // The recipients come from the context passed in, so one and the same expression reads
    // differently in different contexts. They play no part in Equals.
    return LocaliseWith( "This will draft a demilitarized zone $province$ forbidding any unit from $recipients$ to move there.",
                         { { "province", ProvinceText( _Province.Get() ) },
                           { "recipients", Context.GetRecipients().GetPhrase() } } );
}

// ---------------------------------------------------------------------------
// in_debt

CInDebtExpression::CInDebtExpression() : _Nation( TNation::Null() )
{
}

// Names the nation that owes. The nations it owes to are not part of the expression.
CInDebtExpression::CInDebtExpression( TNation* pNation ) : _Nation( pNation )
{
}

void CInDebtExpression::Write( CWriter& Writer ) const
{
    CExpression::Write( Writer );
    Writer.WriteObject( KW_nation, _Nation );
}

void CInDebtExpression::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_nation )
        _Nation.Read( Parser );
    else
        CExpression::ReadToken( Parser, nKey );
}

int CInDebtExpression::GetTypeKeyword() const { return KW_in_debt; }
CExpression* CInDebtExpression::Clone() const { return new CInDebtExpression( *this ); }
void CInDebtExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

CExpression::EMatch CInDebtExpression::CompareFields( const CExpression& Other ) const
{
    return CompareRefs( _Nation, static_cast<const CInDebtExpression&>( Other )._Nation );
}

CInternationalizedText CInDebtExpression::GetTitle( const CDimension& /*Context*/ ) const
{
    return Localise( "DEBT" );
}

CInternationalizedText CInDebtExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    return Localise( " " );
}

// A default string stands in for the base class's move icon, which would otherwise be shown for a
// debt.
CString CInDebtExpression::GetIconName() const
{
    return CString();
}

CInternationalizedText CInDebtExpression::GetExplanation( const CDimension& /*Context*/ ) const
{
    // Localise is bypassed here, so the file's context has to be passed by hand. It must be the
    // same __FILE__, or the text would be looked up elsewhere than the others.
    return LocaliseWithValue( CString( __FILE__ ), CString( "This is a debt: $nation$ owes the other members a favour." ),
                              NationText( _Nation.Get() ) );
}

// ---------------------------------------------------------------------------
// alliance

CAllianceExpression::CAllianceExpression() : _bPermanent( false ), _bEnding( false )
{
}

// Both flags have the same type and stand side by side, so take care with their order: permanent
// first, then ending, as in Write.
CAllianceExpression::CAllianceExpression( bool bPermanent, bool bEnding ) : _bPermanent( bPermanent ), _bEnding( bEnding )
{
}

void CAllianceExpression::Write( CWriter& Writer ) const
{
    CExpression::Write( Writer );
    Writer.WriteBool( KW_permanent, _bPermanent );
    Writer.WriteBool( KW_ending, _bEnding );
}

void CAllianceExpression::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    // The flags start as false in the default constructor, so a block that leaves a key out reads
    // as not permanent or not ending.
    case KW_permanent: Parser.ReadBool( _bPermanent ); break;
    case KW_ending: Parser.ReadBool( _bEnding ); break;
    default: CExpression::ReadToken( Parser, nKey ); break;
    }
}

int CAllianceExpression::GetTypeKeyword() const { return KW_alliance; }
CExpression* CAllianceExpression::Clone() const { return new CAllianceExpression( *this ); }
void CAllianceExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

CExpression::EMatch CAllianceExpression::CompareFields( const CExpression& Other ) const
{
    const CAllianceExpression& That = static_cast<const CAllianceExpression&>( Other );
    // For (true, false) against (true, true) the first flags are equal and the second differ, so
    // the result is different. Flags are never unsure, so an alliance never needs its text for a
    // comparison.
    return CombineMatch( CompareFlags( _bPermanent, That._bPermanent ), CompareFlags( _bEnding, That._bEnding ) );
}

// Only the permanent flag shows. An alliance that is ending has the same title as one that is not,
// though Equals tells them apart.
CInternationalizedText CAllianceExpression::GetTitle( const CDimension& /*Context*/ ) const
{
    return Localise( _bPermanent ? "ALLIANCE (permanent)" : "ALLIANCE" );
}

CInternationalizedText CAllianceExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    return Localise( " " );
}

CString CAllianceExpression::GetIconName() const
{
    return CString();
}

CInternationalizedText CAllianceExpression::GetExplanation( const CDimension& /*Context*/ ) const
{
    // The two literals are joined by the compiler into one key, so the space at the end of the
    // first is part of it.
    return Localise( "This is an alliance: no member attacks a province where another member has a unit or a supply centre, "
                     "nor one next to another member's unit." );
}

// ---------------------------------------------------------------------------
// offensive_alliance

COffensiveAllianceExpression::COffensiveAllianceExpression()
    : _bPermanent( false ), _bEnding( false ), _Target( TNation::Null() )
{
}

// The target comes first among the arguments but last in the text and in the comparison.
COffensiveAllianceExpression::COffensiveAllianceExpression( TNation* pTarget, bool bPermanent, bool bEnding )
    : _bPermanent( bPermanent ), _bEnding( bEnding ), _Target( pTarget )
{
}

// The flags go first and the target last, and CompareFields keeps to this order.
void COffensiveAllianceExpression::Write( CWriter& Writer ) const
{
    CExpression::Write( Writer );
    Writer.WriteBool( KW_permanent, _bPermanent );
    Writer.WriteBool( KW_ending, _bEnding );
    Writer.WriteObject( KW_target, _Target );
}

void COffensiveAllianceExpression::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_permanent: Parser.ReadBool( _bPermanent ); break;
    case KW_ending: Parser.ReadBool( _bEnding ); break;
    case KW_target: _Target.Read( Parser ); break;
    default: CExpression::ReadToken( Parser, nKey ); break;
    }
}

int COffensiveAllianceExpression::GetTypeKeyword() const { return KW_offensive_alliance; }
CExpression* COffensiveAllianceExpression::Clone() const { return new COffensiveAllianceExpression( *this ); }
void COffensiveAllianceExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

CExpression::EMatch COffensiveAllianceExpression::CompareFields( const CExpression& Other ) const
{
    const COffensiveAllianceExpression& That = static_cast<const COffensiveAllianceExpression&>( Other );
    // The flags are cheap and settle many cases before the names behind the target have to be
    // looked at. Only the target can make the result unsure.
    EMatch Result = CombineMatch( CompareFlags( _bPermanent, That._bPermanent ), CompareFlags( _bEnding, That._bEnding ) );
    if ( Result != MATCH_EQUAL )
        return Result;
    return CompareRefs( _Target, That._Target );
}

CInternationalizedText COffensiveAllianceExpression::GetTitle( const CDimension& /*Context*/ ) const
{
    return Localise( _bPermanent ? "OFFENSIVE ALLIANCE (permanent)" : "OFFENSIVE ALLIANCE" );
}

CInternationalizedText COffensiveAllianceExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    // The target is named here and not in the title, so alliances against different nations are
    // told apart on screen by this line.
    return LocaliseWithValue( CString( __FILE__ ), CString( "Versus $enemy$" ), NationText( _Target.Get() ) );
}

CString COffensiveAllianceExpression::GetIconName() const
{
    return CString();
}

CInternationalizedText COffensiveAllianceExpression::GetExplanation( const CDimension& /*Context*/ ) const
{
    // The key mentions $enemy$ twice, but one value is handed over for it. A null target is shown
    // by the screen name of the null nation.
    return LocaliseWithValue( CString( __FILE__ ),
                              CString( "This is an offensive alliance against $enemy$: no member attacks another member's "
                                       "provinces, nor where another member's unit faces $enemy$." ),
                              NationText( _Target.Get() ) );
}

// ---------------------------------------------------------------------------
// non_aggression_pact

CNonAggressionPactExpression::CNonAggressionPactExpression() : _bPermanent( false ), _bEnding( false )
{
}

CNonAggressionPactExpression::CNonAggressionPactExpression( bool bPermanent, bool bEnding )
    : _bPermanent( bPermanent ), _bEnding( bEnding )
{
}

// The fields and keys are those of an alliance, so the bare texts of the two kinds can coincide.
// The keyword keeps a pact and an alliance with the same flags from being equal.
void CNonAggressionPactExpression::Write( CWriter& Writer ) const
{
    CExpression::Write( Writer );
    Writer.WriteBool( KW_permanent, _bPermanent );
    Writer.WriteBool( KW_ending, _bEnding );
}

void CNonAggressionPactExpression::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_permanent: Parser.ReadBool( _bPermanent ); break;
    case KW_ending: Parser.ReadBool( _bEnding ); break;
    default: CExpression::ReadToken( Parser, nKey ); break;
    }
}

int CNonAggressionPactExpression::GetTypeKeyword() const { return KW_non_aggression_pact; }
CExpression* CNonAggressionPactExpression::Clone() const { return new CNonAggressionPactExpression( *this ); }
void CNonAggressionPactExpression::Accept( CExpressionVisitor& Visitor ) const { Visitor.Visit( *this ); }

CExpression::EMatch CNonAggressionPactExpression::CompareFields( const CExpression& Other ) const
{
    const CNonAggressionPactExpression& That = static_cast<const CNonAggressionPactExpression&>( Other );
    // As with an alliance, the two flags decide everything; the nations bound by the pact are not
    // stored in it.
    return CombineMatch( CompareFlags( _bPermanent, That._bPermanent ), CompareFlags( _bEnding, That._bEnding ) );
}

CInternationalizedText CNonAggressionPactExpression::GetTitle( const CDimension& /*Context*/ ) const
{
    return Localise( _bPermanent ? "NON-AGRESSION PACT (permanent)" : "NON-AGRESSION PACT" );
}

CInternationalizedText CNonAggressionPactExpression::GetSubtitle( const CDimension& /*Context*/ ) const
{
    return Localise( " " );
}

CString CNonAggressionPactExpression::GetIconName() const
{
    return CString();
}

CInternationalizedText CNonAggressionPactExpression::GetExplanation( const CDimension& /*Context*/ ) const
{
    // Looked up without arguments, so the words are the same whatever the flags and the context
    // are.
    return Localise( "This is a non-aggression pact: no member moves, supports an attack or convoys into a province where "
                     "another member has a unit or a supply centre." );
}
