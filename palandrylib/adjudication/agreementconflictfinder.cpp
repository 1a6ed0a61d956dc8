#include "adjudication/agreementconflictfinder.h"

#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"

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
    if ( !_pAgreed || !_pOrders || !_pWorld )
        return List;
    CompareOrdersByProvince( List );
    return List;
}

void CAgreementConflictFinder::CompareOrdersByProvince( CConflictList& List ) const
{
    if ( !_pNation || _pNation == TNation::Null() || !_pNation->GetMap() )
        return;
    TProvinceArray<const CExpression*> Agreed = _pAgreed->GetOrdersByProvince();
    TProvinceArray<const CExpression*> Own = _pOrders->GetOrdersByProvince();
    for ( TProvince* pProvince : _pNation->GetMap()->GetProvinces() )
    {
        int nIndex = GetProvinceIndex( pProvince );
        if ( nIndex < 0 || nIndex >= MAX_NO_OF_PROVINCES )
            continue;
        // Only provinces with an agreed order can conflict; the world's units
        // are looked up for those alone.
        const CExpression* pAgreed = Agreed[ nIndex ];
        if ( !pAgreed || !_pWorld->HasUnitInProvince( pProvince, _pNation ) )
            continue;
        const CExpression* pOwn = Own[ nIndex ];
        if ( _bReportMissing && !pOwn )
            List.AddMissing( *pAgreed );
        else if ( pOwn && !pAgreed->Equals( *pOwn ) )
            List.AddPair( *pAgreed, *pOwn );
    }
}
