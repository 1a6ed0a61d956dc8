/*
 * Keeps and stores what a computer player remembers of other nations, as tables of floats indexed
 * by nation. Settling a deal changes the tables through the four Record methods, while the
 * per-turn tables reset themselves when asked for a new game time. Saving nests blocks:
 * TAiMemoryTable writes a TNationValue per nation, whose CAIMemories writes a CNationValueTable
 * per lasting table. Reading runs the same way down, and the nation of a pair reaches the memory
 * inside it through a parser symbol, so the nation has to be read before the value.
 */
#include "adjudication/airelations.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/token.h"
#include "foundation/writer.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "negotiation/language.h"

namespace
{
// Set by TNationValue::ReadToken and looked up by CAIMemories::ReadToken; both must use the same
// name.
const char* const LAST_NATION_SYMBOL = "LastNation";

// nation = "<name>" value = <number>
class CNationValuePair : public CPersistent
{
public:
    CNationValuePair() : _fValue( 0.0f ) {}
    CNationValuePair( TNation* pNation, float fValue ) : _Nation( pNation ), _fValue( fValue ) {}

    void Write( CWriter& Writer ) const override
    {
        Writer.WriteObject( KW_nation, _Nation );
        Writer.WriteFloat( KW_value, _fValue );
    }
    void ReadToken( CParser& Parser, int nKey ) override
    {
        switch ( nKey )
        {
        case KW_nation:
            _Nation.Read( Parser );
            break;
        case KW_value:
            Parser.ReadFloat( _fValue );
            break;
        default:
            CPersistent::ReadToken( Parser, nKey );
            break;
        }
    }

    TNation* GetNation() const { return _Nation.Get(); }
    float GetValue() const { return _fValue; }

private:
    CNationRef _Nation;
    float _fValue;
};

// A block of pairs over a nation-indexed table of floats.
class CNationValueTable : public CPersistent
{
public:
    // A view that owns neither pointer; table and map must outlive it. The map is needed for
    // writing only.
    CNationValueTable( TNationArray<float>* pTable, const TMap* pMap ) : _pTable( pTable ), _pMap( pMap ) {}

    void Write( CWriter& Writer ) const override
    {
        if ( !_pMap )
            return;
        // Goes by the map's nations and not by table slots, so a slot without a nation on the map
        // is not saved.
        for ( TNation* pNation : _pMap->GetNations() )
        {
            int nIndex = GetNationIndex( pNation );
            if ( nIndex < 0 || nIndex >= MAX_NO_OF_NATIONS )
                continue;
            Writer.WriteObject( KW_pair, CNationValuePair( pNation, ( *_pTable )[ nIndex ] ) );
        }
    }
    void ReadToken( CParser& Parser, int nKey ) override
    {
        if ( nKey != KW_pair )
        {
            CPersistent::ReadToken( Parser, nKey );
            return;
        }
        // A pair that fails to read leaves the table as it was, and a second pair for the same
        // nation replaces the first.
        CNationValuePair Pair;
        if ( !ReadBlockValue( Parser, Pair ) )
            return;
        int nIndex = Pair.GetNation() ? GetNationIndex( Pair.GetNation() ) : 0;
        if ( nIndex < 0 || nIndex >= MAX_NO_OF_NATIONS )
        {
            Parser.AddError( CString( "Nation index out of range" ), GetWrittenName( Pair.GetNation() ) );
            return;
        }
        ( *_pTable )[ nIndex ] = Pair.GetValue();
    }

private:
    TNationArray<float>* _pTable;
    const TMap* _pMap;
};

void ClearTable( TNationArray<float>& Table )
{
    for ( int i = 0; i < MAX_NO_OF_NATIONS; ++i )
        Table[ i ] = 0.0f;
}
}

// ---------------------------------------------------------------------------
// CAIMemories

CAIMemories::CAIMemories() : _pOwner( nullptr ) {}

CAIMemories::CAIMemories( TNation* pOwner ) : _pOwner( pOwner ) {}

CAIMemories::CAIMemories( const CAIMemories& Other ) = default;

CAIMemories& CAIMemories::operator=( const CAIMemories& Other ) = default;

CAIMemories::~CAIMemories() {}

// Guards the table accesses of the Record methods; null and out-of-range nations are both refused.
bool CAIMemories::IsValidIndex( const TNation* pNation )
{
    if ( !pNation )
        return false;
    int nIndex = GetNationIndex( pNation );
    return nIndex >= 0 && nIndex < MAX_NO_OF_NATIONS;
}

TNationArray<float>& CAIMemories::GetTurnTable( int nTable, const TPalandryTime& Time )
{
    MORVANE_ASSERT( nTable == 0 || nTable == 1 );
    // Forces the index to 0 or 1, so the accesses below stay inside the two-element arrays; 5, for
    // example, becomes 0.
    nTable = nTable == 1 ? 1 : 0;
    // Each table has its own stamp, so asking for table 0 at a new time leaves table 1 alone.
    // Repeated calls with the same time keep what was counted. The reference returned is to the
    // live table: one held from an earlier turn sees the reset too.
    if ( _TurnTableTimes[ nTable ] != Time )
    {
        ClearTable( _TurnTables[ nTable ] );
        _TurnTableTimes[ nTable ] = Time;
    }
    return _TurnTables[ nTable ];
}

const TPalandryTime& CAIMemories::GetTurnTableTime( int nTable ) const
{
    return _TurnTableTimes[ nTable == 1 ? 1 : 0 ];
}

// As the stamps stay, a later request for the same time finds the zeros written here and counts on
// from them.
void CAIMemories::Clear()
{
    ClearTable( _Benevolence );
    ClearTable( _Trust );
    ClearTable( _Saldo );
    ClearTable( _TurnTables[ 0 ] );
    ClearTable( _TurnTables[ 1 ] );
}

void CAIMemories::RecordKeptDealAsOwner( const CNationSet& Members )
{
    for ( const CNationRef& Member : Members.GetNations() )
    {
        TNation* pMember = Member.Get();
        // The owner may be among the members and must not build up a record of itself.
        if ( pMember == _pOwner || !IsValidIndex( pMember ) )
            continue;
        // For example, saldo 2, trust 3 and benevolence -1 become 3, 4 and 0.
        _Saldo[ pMember ] += 1.0f;
        _Trust[ pMember ] += 1.0f;
        _Benevolence[ pMember ] = 0.0f;
    }
}

// The other side of RecordKeptDealAsOwner: for one kept deal the owner's saldo towards a member
// rises by 1, and that member's saldo towards the owner falls by 1.
void CAIMemories::RecordKeptDeal( TNation* pOwner )
{
    if ( pOwner == _pOwner || !IsValidIndex( pOwner ) )
        return;
    _Saldo[ pOwner ] -= 1.0f;
    _Trust[ pOwner ] += 1.0f;
    _Benevolence[ pOwner ] = 0.0f;
}

void CAIMemories::RecordBrokenDealAsOwner( const CNationSet& Members )
{
    for ( const CNationRef& Member : Members.GetNations() )
    {
        TNation* pMember = Member.Get();
        if ( pMember == _pOwner || !IsValidIndex( pMember ) )
            continue;
        _Saldo[ pMember ] = 0.0f;
        _Trust[ pMember ] = 0.0f;
        // Unlike the other two values this one adds up: two broken deals in a row take it from 0
        // to -2, and the next kept deal puts it back to 0.
        _Benevolence[ pMember ] -= 1.0f;
    }
}

// Benevolence is left as it is here; only the deal's owner lowers it.
void CAIMemories::RecordBrokenDeal( TNation* pOwner )
{
    if ( pOwner == _pOwner || !IsValidIndex( pOwner ) )
        return;
    _Saldo[ pOwner ] = 0.0f;
    _Trust[ pOwner ] = 0.0f;
}

void CAIMemories::Write( CWriter& Writer ) const
{
    // The owner also supplies the map whose nations are written, so it is needed before anything
    // else.
    if ( !_pOwner )
        return;
    const TMap* pMap = _pOwner->GetMap();
    // CNationValueTable takes a mutable pointer because it serves reading as well; its Write only
    // reads through it.
    CAIMemories& Self = const_cast<CAIMemories&>( *this );
    Writer.WriteObject( KW_benevolence, CNationValueTable( &Self._Benevolence, pMap ) );
    Writer.WriteObject( KW_trust, CNationValueTable( &Self._Trust, pMap ) );
    Writer.WriteObject( KW_saldo, CNationValueTable( &Self._Saldo, pMap ) );
}

void CAIMemories::ReadToken( CParser& Parser, int nKey )
{
    if ( !_pOwner )
    {
        CSymbolTable& Symbols = Parser.GetSymbols();
        // Makes sure the symbol exists before it is fetched, even when no pair has set it.
        if ( !Symbols.Contains( CString( LAST_NATION_SYMBOL ) ) )
            Symbols.Add( CString( LAST_NATION_SYMBOL ), nullptr );
        // Once found, the owner is kept, so the remaining keys of this block do not look it up
        // again.
        _pOwner = Symbols.GetObject<TNation>( CString( LAST_NATION_SYMBOL ) );
    }
    if ( !_pOwner )
    {
        // Nobody to remember for: pass the value over so that the entries
        // that follow are read in step.
        Parser.SkipValue();
        return;
    }
    const TMap* pMap = _pOwner->GetMap();
    // Credit is read to keep the reader in step and not kept.
    TNationArray<float> Scratch;
    TNationArray<float>* pValues = nullptr;
    switch ( nKey )
    {
    case KW_benevolence:
        pValues = &_Benevolence;
        break;
    case KW_trust:
        pValues = &_Trust;
        break;
    case KW_saldo:
        pValues = &_Saldo;
        break;
    case KW_credit:
        pValues = &Scratch;
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        return;
    }
    CNationValueTable Table( pValues, pMap );
    ReadBlockValue( Parser, Table );
}

// ---------------------------------------------------------------------------
// TAiMemoryTable

TAiMemoryTable::TAiMemoryTable( TNationArray<CAIMemories>* pMemories, TMap* pMap )
    : _pMemories( pMemories ), _pMap( pMap )
{
}

void TAiMemoryTable::Write( CWriter& Writer ) const
{
    if ( !_pMap )
        return;
    for ( TNation* pNation : _pMap->GetNations() )
    {
        int nIndex = GetNationIndex( pNation );
        if ( nIndex < 0 || nIndex >= MAX_NO_OF_NATIONS )
            continue;
        Writer.WriteObject( KW_pair, TNationValue( pNation, ( *_pMemories )[ nIndex ] ) );
    }
}

void TAiMemoryTable::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_pair )
    {
        CPersistent::ReadToken( Parser, nKey );
        return;
    }
    // Starts with a memory that has no owner, which is what makes CAIMemories::ReadToken take the
    // owner from the symbol.
    TNationValue Pair;
    if ( !ReadBlockValue( Parser, Pair ) )
        return;
    TNation* pNation = Pair.GetNation();
    // A pair without a nation gets -1 and so ends in the error below, not in a slot of the table.
    int nIndex = pNation ? GetNationIndex( pNation ) : -1;
    if ( nIndex < 0 || nIndex >= MAX_NO_OF_NATIONS )
    {
        Parser.AddError( CString( "Nation index out of range" ), GetWrittenName( pNation ) );
        return;
    }
    ( *_pMemories )[ nIndex ] = Pair.GetValue();
}

// ---------------------------------------------------------------------------
// TNationValue

TNationValue::TNationValue() {}

TNationValue::TNationValue( TNation* pNation, const CAIMemories& Value ) : _Nation( pNation ), _Value( Value ) {}

void TNationValue::Write( CWriter& Writer ) const
{
    // Nation first: reading the value back depends on this order.
    Writer.WriteObject( KW_nation, _Nation );
    Writer.WriteObject( KW_value, _Value );
}

void TNationValue::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_nation:
        _Nation.Read( Parser );
        // Replaced for each nation read, so that the value that follows is not credited to the
        // nation of an earlier pair.
        Parser.GetSymbols().Set( CString( LAST_NATION_SYMBOL ), _Nation.Get() );
        break;
    case KW_value:
        ReadBlockValue( Parser, _Value );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}
