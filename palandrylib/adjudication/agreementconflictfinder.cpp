/*
 * Compares the orders agreed for a nation with the orders it gave, province by province. Find and
 * Honours both run on ForEachAgreedOrder, which picks the provinces that matter and hands each
 * agreed order, with the nation's own order or null, to a callback. Find's callback collects every
 * difference into a CConflictList; Honours' callback stops at the first one and copies nothing.
 */
#include "adjudication/agreementconflictfinder.h"

#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"

// The clone lives on the heap under a shared pointer, so the returned raw pointer stays good when
// _Kept grows and moves its elements.
const CExpression* CConflictList::Keep( const CExpression& Expression )
{
    _Kept.emplace_back( Expression.Clone() );
    return _Kept.back().get();
}

void CConflictList::AddPair( const CExpression& Agreement, const CExpression& Order )
{
    _Pairs.push_back( CConflictPair{ Keep( Agreement ), Keep( Order ) } );
}

void CConflictList::AddMissing( const CExpression& Agreement )
{
    _Missing.push_back( Keep( Agreement ) );
}

CAgreementConflictFinder::CAgreementConflictFinder( const CExpressionSet* pAgreed, const CExpressionSet* pOrders,
                                                    const CExpressionSet* pWorld, TNation* pNation,
                                                    const CNationSet* pParties, bool bReportMissing )
    : _pAgreed( pAgreed ), _pOrders( pOrders ), _pWorld( pWorld ), _pNation( pNation ), _pParties( pParties ),
      _bReportMissing( bReportMissing )
{
}

CConflictList CAgreementConflictFinder::Find() const
{
    CConflictList List;
    // If any of the three sets is absent the result is empty, which a caller reads as no conflict.
    if ( !_pAgreed || !_pOrders || !_pWorld )
        return List;
    CompareOrdersByProvince( List );
    return List;
}

template <class F>
void CAgreementConflictFinder::ForEachAgreedOrder( const TProvinceArray<const CExpression*>& Agreed,
                                                   const TProvinceArray<const CExpression*>& Orders,
                                                   const CExpressionSet& World, const TNation* pNation, F f )
{
    // Without a nation or its map f is never called, so Find returns an empty list and Honours
    // returns true.
    if ( !pNation || pNation == TNation::Null() || !pNation->GetMap() )
        return;
    bool bAnyAgreed = false;
    for ( int i = 0; i < MAX_NO_OF_PROVINCES && !bAnyAgreed; ++i )
        bAnyAgreed = Agreed[ i ] != nullptr;
    if ( !bAnyAgreed )
        return; // terms without orders: nothing to compare
    for ( TProvince* pProvince : pNation->GetMap()->GetProvinces() )
    {
        int nIndex = GetProvinceIndex( pProvince );
        // The index is checked before it is used on either array; a province outside the range is
        // skipped.
        if ( nIndex < 0 || nIndex >= MAX_NO_OF_PROVINCES )
            continue;
        // Only provinces with an agreed order can conflict; the world's units
        // are looked up for those alone.
        const CExpression* pAgreed = Agreed[ nIndex ];
        if ( !pAgreed || !World.HasUnitInProvince( pProvince, pNation ) )
            continue;
        if ( !f( *pAgreed, Orders[ nIndex ] ) )
            return;
    }
}

void CAgreementConflictFinder::CompareOrdersByProvince( CConflictList& List ) const
{
    const TProvinceArray<const CExpression*> Agreed = _pAgreed->GetOrdersByProvince();
    const TProvinceArray<const CExpression*> Own = _pOrders->GetOrdersByProvince();
    ForEachAgreedOrder( Agreed, Own, *_pWorld, _pNation, [ & ]( const CExpression& AgreedOrder, const CExpression* pOwn ) {
        // Say orders are agreed for three provinces, and the nation gave the same order in the
        // first, another in the second and none in the third. With _bReportMissing the list gets
        // one pair and one missing order, count 2; without it only the pair, count 1.
        if ( _bReportMissing && !pOwn )
            List.AddMissing( AgreedOrder );
        else if ( pOwn && !AgreedOrder.Equals( *pOwn ) )
            List.AddPair( AgreedOrder, *pOwn );
        // Keeps the walk going, so that all conflicts are listed and not just the first.
        return true;
    } );
}

bool CAgreementConflictFinder::Honours( const TProvinceArray<const CExpression*>& Agreed,
                                        const TProvinceArray<const CExpression*>& Orders, const CExpressionSet& World,
                                        const TNation* pNation )
{
    // Stays true when the walk calls nothing, so an agreement without orders for the nation's
    // units counts as honoured.
    bool bHonoured = true;
    ForEachAgreedOrder( Agreed, Orders, World, pNation, [ & ]( const CExpression& AgreedOrder, const CExpression* pOwn ) {
        // Each call overwrites the flag, which is sound only because a false value also ends the
        // walk. A missing order counts as a breach here.
        bHonoured = pOwn && AgreedOrder.Equals( *pOwn );
        return bHonoured;
    } );
    return bHonoured;
}
