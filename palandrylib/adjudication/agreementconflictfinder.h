#ifndef PALANDRY_ADJUDICATION_AGREEMENTCONFLICTFINDER_H
#define PALANDRY_ADJUDICATION_AGREEMENTCONFLICTFINDER_H

// The check of one nation's orders against one agreement: which of its
// orders differ from what was agreed for its units, and which agreed orders
// it left out. The result keeps its own copies of the expressions it names,
// so it stays valid when the sets it was made from change.

#include <memory>
#include <vector>

#include "gamemodel/mapset.h"
#include "negotiation/language.h"

class CExpression;
class CExpressionSet;
class TNation;

// An agreement expression and the nation's order that goes against it.
struct CConflictPair
{
    const CExpression* _pAgreement = nullptr;
    const CExpression* _pOrder = nullptr;
};

class CConflictList
{
public:
    // Conflicting pairs plus missing orders; 0 when the nation honours the
    // agreement.
    int GetCount() const { return static_cast<int>( _Pairs.size() + _Missing.size() ); }
    // The conflicting pairs alone, missing orders not counted.
    int GetNoOfConflictingPairs() const { return static_cast<int>( _Pairs.size() ); }
    const std::vector<const CExpression*>& GetMissing() const { return _Missing; }

    // The pair's expressions are the list's own copies.
    void AddPair( const CExpression& Agreement, const CExpression& Order );
    void AddMissing( const CExpression& Agreement );

    std::vector<CConflictPair> _Pairs;
    std::vector<const CExpression*> _Missing;

private:
    const CExpression* Keep( const CExpression& Expression );

    // Shared by copies of the list, which point at the same expressions.
    std::vector<std::shared_ptr<const CExpression>> _Kept;
};

// One item of the end-of-turn warning: an agreement's nations and the
// conflicts of the nation's orders with it.
class CAgreementConflict
{
public:
    CAgreementConflict() {}
    CAgreementConflict( const CNationSet& Nations, const CConflictList& Conflicts )
        : _Nations( Nations ), _Conflicts( Conflicts )
    {
    }

    const CNationSet& GetNations() const { return _Nations; }
    const CConflictList& GetConflicts() const { return _Conflicts; }

private:
    CNationSet _Nations;
    CConflictList _Conflicts;
};

class CAgreementConflictFinder
{
public:
    // None of the inputs is owned; all must outlive Find and its result.
    CAgreementConflictFinder( const CExpressionSet* pAgreed, const CExpressionSet* pOrders,
                              const CExpressionSet* pWorld, TNation* pNation, const CNationSet* pParties,
                              bool bReportMissing );

    CConflictList Find() const;

    // Whether the nation's orders, given province by province (as
    // CExpressionSet::GetOrdersByProvince files them), hold every agreed
    // order for its units in the world: what Find with missing orders
    // reported counts as no conflict, without copying anything. For a
    // caller that checks many agreements against the same orders.
    static bool Honours( const TProvinceArray<const CExpression*>& Agreed,
                         const TProvinceArray<const CExpression*>& Orders, const CExpressionSet& World,
                         const TNation* pNation );

private:
    // Province by province over the nation's units in the world state: an
    // agreed order that differs from the nation's order is a pair; an agreed
    // order the nation did not give is missing (when reported).
    void CompareOrdersByProvince( CConflictList& List ) const;
    // Calls f( agreed, own ) for every province where the agreement names an
    // order for a unit of the nation in the world (own is null where the
    // nation gave none), until f returns false.
    template <class F>
    static void ForEachAgreedOrder( const TProvinceArray<const CExpression*>& Agreed,
                                    const TProvinceArray<const CExpression*>& Orders, const CExpressionSet& World,
                                    const TNation* pNation, F f );

    const CExpressionSet* _pAgreed;
    const CExpressionSet* _pOrders;
    const CExpressionSet* _pWorld;
    TNation* _pNation;
    [[maybe_unused]] const CNationSet* _pParties;
    bool _bReportMissing;
};

#endif
