#ifndef PALANDRY_NEGOTIATION_EXPRESSIONS_H
#define PALANDRY_NEGOTIATION_EXPRESSIONS_H

// Expressions: the typed statements of the negotiation language. One kind
// per keyword: a unit, the five orders, the outcomes of a turn, the retreat
// and adjustment orders and the five agreements. The same expression serves
// as an order, a fact, a proposal and a deal; the stage is part of the
// statement context (CDimension), not of the expression.
//
// Every kind is a value: copying copies its references (pointers into the
// map) and its embedded expressions. Its persistent form is its kind keyword
// and a block of its fields, references written as names. The kinds are
// final, so the typed arrays of an expression set copy and destroy their
// elements, and read their fields, without a virtual call.

#include "foundation/internationalizedtext.h"
#include "foundation/persistent.h"
#include "foundation/string.h"
#include "negotiation/expressionvisitor.h"
#include "negotiation/mapref.h"

class CDimension;
class CExpression;
class TOrderSet;

class CExpressionBase : public CPersistent
{
public:
    ~CExpressionBase() override {}

    // The kind's keyword identifier.
    virtual int GetTypeKeyword() const = 0;
    // A separate copy of the same kind and fields, owned by the caller.
    virtual CExpression* Clone() const = 0;
    // Same kind and the same written text.
    virtual bool Equals( const CExpression& Other ) const = 0;
    virtual void Accept( CExpressionVisitor& Visitor ) const = 0;
    // The province of the unit an order, retreat, build or disband is about;
    // null for the other kinds.
    virtual TProvince* GetUnitProvince() const = 0;
    virtual CInternationalizedText GetTitle( const CDimension& Context ) const = 0;
    virtual CInternationalizedText GetSubtitle( const CDimension& Context ) const = 0;
    virtual CString GetIconName() const = 0;
    virtual CInternationalizedText GetExplanation( const CDimension& Context ) const = 0;
    // The five order kinds store their order record; the others do nothing.
    virtual void AddToOrderSet( TOrderSet& OrderSet ) const = 0;
};

class CExpression : public CExpressionBase
{
public:
    ~CExpression() override {}

    // Keys that no kind knows are passed over without an error (a block
    // value is skipped whole).
    void ReadToken( CParser& Parser, int nKey ) override;

    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    bool Equals( const CExpression& Other ) const override;
    TProvince* GetUnitProvince() const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;
    void AddToOrderSet( TOrderSet& OrderSet ) const override;

    // The fields as a block, without the kind keyword, in the text encoding.
    CString ToText() const;
    // The expression under its kind keyword, in the text encoding.
    CString ToKeyedText() const;

    // How two expressions of the same kind compare: equal or different by
    // their fields alone, or only by writing both (unusual names).
    enum EMatch
    {
        MATCH_EQUAL,
        MATCH_DIFFERENT,
        MATCH_UNSURE
    };
    virtual EMatch CompareFields( const CExpression& Other ) const;

protected:
    CExpression() {}
    CExpression( const CExpression& ) = default;
    CExpression& operator=( const CExpression& ) = default;
};

// A new, default-constructed expression of the kind with that keyword, or
// null for any other keyword. Owned by the caller.
CExpression* CreateExpression( int nKeyword );

// Comparison helpers of the kinds.
CExpression::EMatch CompareNames( const CString& First, const CString& Second );
// The same object writes the same name; only a name holding a zero unit
// (which ends the written text) needs a closer look.
CExpression::EMatch CompareSameName( const CString& Name );
template <class T>
CExpression::EMatch CompareRefs( const CMapRef<T>& First, const CMapRef<T>& Second )
{
    if ( First.Get() == Second.Get() )
        return CompareSameName( First.GetName() );
    return CompareNames( First.GetName(), Second.GetName() );
}
// Combines field results: the first difference decides unless an earlier
// field was unsure.
CExpression::EMatch CombineMatch( CExpression::EMatch First, CExpression::EMatch Second );

// ---------------------------------------------------------------------------
// Unit and orders

class CUnitExpression final : public CExpression
{
public:
    CUnitExpression();
    CUnitExpression( TLocation* pLocation, TNation* pNation );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;

    virtual TLocation* GetLocation() const { return _Location.Get(); }
    virtual TNation* GetNation() const { return _Nation.Get(); }

private:
    CLocationRef _Location;
    CNationRef _Nation;
};

// The common base of the orders of a movement phase: the ordered unit.
class COrderExpression : public CExpression
{
public:
    COrderExpression();
    explicit COrderExpression( const CUnitExpression& Unit );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    EMatch CompareFields( const CExpression& Other ) const override;
    TProvince* GetUnitProvince() const override;

    virtual const CUnitExpression& GetUnit() const { return _Unit; }

protected:
    CUnitExpression _Unit;
};

class CHoldExpression final : public COrderExpression
{
public:
    CHoldExpression();
    explicit CHoldExpression( const CUnitExpression& Unit );

    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;
    void AddToOrderSet( TOrderSet& OrderSet ) const override;
};

class CMoveExpression final : public COrderExpression
{
public:
    // maymovebyconvoy is false until a field constructor or a reader sets it.
    CMoveExpression();
    CMoveExpression( const CUnitExpression& Unit, TLocation* pDestination, bool bMayMoveByConvoy );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;
    void AddToOrderSet( TOrderSet& OrderSet ) const override;

    virtual TLocation* GetDestination() const { return _Destination.Get(); }
    virtual bool GetMayMoveByConvoy() const { return _bMayMoveByConvoy; }

private:
    CLocationRef _Destination;
    bool _bMayMoveByConvoy;
};

class COffensiveSupportExpression final : public COrderExpression
{
public:
    COffensiveSupportExpression();
    COffensiveSupportExpression( const CUnitExpression& Unit, const CMoveExpression& Move );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;
    void AddToOrderSet( TOrderSet& OrderSet ) const override;

    virtual const CMoveExpression& GetMove() const { return _Move; }

private:
    CMoveExpression _Move;
};

class CDefensiveSupportExpression final : public COrderExpression
{
public:
    CDefensiveSupportExpression();
    CDefensiveSupportExpression( const CUnitExpression& Unit, const CUnitExpression& Supported );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;
    void AddToOrderSet( TOrderSet& OrderSet ) const override;

    virtual const CUnitExpression& GetSupported() const { return _Supported; }

private:
    CUnitExpression _Supported;
};

class CConvoyExpression final : public COrderExpression
{
public:
    CConvoyExpression();
    CConvoyExpression( const CUnitExpression& Unit, const CMoveExpression& Move );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;
    void AddToOrderSet( TOrderSet& OrderSet ) const override;

    virtual const CMoveExpression& GetMove() const { return _Move; }

private:
    CMoveExpression _Move;
};

// ---------------------------------------------------------------------------
// Outcomes, retreats and adjustments

class CDislodgedUnitExpression final : public CExpression
{
public:
    CDislodgedUnitExpression();
    // A dislodged unit whose dislodging move is not known (a default move).
    CDislodgedUnitExpression( TLocation* pLocation, TNation* pNation );
    CDislodgedUnitExpression( TLocation* pLocation, TNation* pNation, const CMoveExpression& DislodgingMove );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;

    virtual TLocation* GetLocation() const { return _Location.Get(); }
    virtual TNation* GetNation() const { return _Nation.Get(); }
    virtual const CMoveExpression& GetDislodgingMove() const { return _DislodgingMove; }
    // Whether the unit's attacker closed the province to its retreat: the
    // province the attack came from, unless the attack came by convoy.
    bool IsClosedByAttacker( const TProvince* pProvince ) const;

private:
    CLocationRef _Location;
    CNationRef _Nation;
    CMoveExpression _DislodgingMove;
};

class CRetreatExpression final : public CExpression
{
public:
    CRetreatExpression();
    CRetreatExpression( const CDislodgedUnitExpression& DislodgedUnit, TLocation* pDestination );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;
    TProvince* GetUnitProvince() const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;

    virtual const CDislodgedUnitExpression& GetDislodgedUnit() const { return _DislodgedUnit; }
    virtual TLocation* GetDestination() const { return _Destination.Get(); }

private:
    CDislodgedUnitExpression _DislodgedUnit;
    CLocationRef _Destination;
};

class CBuildExpression final : public CExpression
{
public:
    CBuildExpression();
    explicit CBuildExpression( const CUnitExpression& Unit );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;
    TProvince* GetUnitProvince() const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;

    virtual const CUnitExpression& GetUnit() const { return _Unit; }

private:
    CUnitExpression _Unit;
};

class CDisbandExpression final : public CExpression
{
public:
    CDisbandExpression();
    explicit CDisbandExpression( const CUnitExpression& Unit );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;
    TProvince* GetUnitProvince() const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;

    virtual const CUnitExpression& GetUnit() const { return _Unit; }

private:
    CUnitExpression _Unit;
};

class CBounceExpression final : public CExpression
{
public:
    CBounceExpression();
    explicit CBounceExpression( TProvince* pProvince );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;

    virtual TProvince* GetProvince() const { return _Province.Get(); }

private:
    CProvinceRef _Province;
};

class CSupplyCenterOwnershipExpression final : public CExpression
{
public:
    CSupplyCenterOwnershipExpression();
    CSupplyCenterOwnershipExpression( TProvince* pProvince, TNation* pNation );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;

    virtual TProvince* GetProvince() const { return _Province.Get(); }
    virtual TNation* GetNation() const { return _Nation.Get(); }

private:
    CProvinceRef _Province;
    CNationRef _Nation;
};

// ---------------------------------------------------------------------------
// Agreements. The nations bound by an agreement are those of the statement
// it stands in.

class CDemilitarizedExpression final : public CExpression
{
public:
    CDemilitarizedExpression();
    explicit CDemilitarizedExpression( TProvince* pProvince );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;

    virtual TProvince* GetProvince() const { return _Province.Get(); }

private:
    CProvinceRef _Province;
};

class CInDebtExpression final : public CExpression
{
public:
    CInDebtExpression();
    explicit CInDebtExpression( TNation* pNation );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;

    virtual TNation* GetNation() const { return _Nation.Get(); }

private:
    CNationRef _Nation;
};

// The flags of the three alliance-like kinds are false until a field
// constructor or a reader sets them.
class CAllianceExpression final : public CExpression
{
public:
    CAllianceExpression();
    CAllianceExpression( bool bPermanent, bool bEnding );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;

    bool IsPermanent() const { return _bPermanent; }
    bool IsEnding() const { return _bEnding; }

private:
    bool _bPermanent;
    bool _bEnding;
};

class COffensiveAllianceExpression final : public CExpression
{
public:
    COffensiveAllianceExpression();
    COffensiveAllianceExpression( TNation* pTarget, bool bPermanent, bool bEnding );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;

    TNation* GetTarget() const { return _Target.Get(); }
    bool IsPermanent() const { return _bPermanent; }
    bool IsEnding() const { return _bEnding; }

private:
    bool _bPermanent;
    bool _bEnding;
    CNationRef _Target;
};

class CNonAggressionPactExpression final : public CExpression
{
public:
    CNonAggressionPactExpression();
    CNonAggressionPactExpression( bool bPermanent, bool bEnding );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetTypeKeyword() const override;
    CExpression* Clone() const override;
    void Accept( CExpressionVisitor& Visitor ) const override;
    EMatch CompareFields( const CExpression& Other ) const override;
    CInternationalizedText GetTitle( const CDimension& Context ) const override;
    CInternationalizedText GetSubtitle( const CDimension& Context ) const override;
    CString GetIconName() const override;
    CInternationalizedText GetExplanation( const CDimension& Context ) const override;

    bool IsPermanent() const { return _bPermanent; }
    bool IsEnding() const { return _bEnding; }

private:
    bool _bPermanent;
    bool _bEnding;
};

#endif
