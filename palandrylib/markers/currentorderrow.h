#ifndef PALANDRY_MARKERS_CURRENTORDERROW_H
#define PALANDRY_MARKERS_CURRENTORDERROW_H

// The rows of the current-orders list: one per unit of the listed nation,
// with the unit's picture, the nation's flag and the place where it stands;
// a unit with an order adds the order's small icon and, for orders that go
// somewhere, where they go. COrderItemFactory makes the row of an order's
// kind (or the plain row of a unit without an order).

#include <memory>
#include <vector>

#include "foundation/internationalizedtext.h"
#include "gui/listbox.h"
#include "gui/guiobject.h"
#include "negotiation/expressionvisitor.h"

class CExpression;
class CGraphicalObject;
class CGraphics;
class CGui;
class CTextBox;
class CUnitExpression;
class TLocation;
class TNation;

class CCurrentOrderOption : public CListOption, public CListOptionInterface
{
public:
    // Offsets of the parts within a row.
    static constexpr int UNIT_ICON_X = 0;
    static constexpr int FLAG_X = 20;
    static constexpr int LOCATION_X = 40;

    explicit CCurrentOrderOption( CGui* pGui );
    // Deletes the pictures the row still owns and closes its text boxes.
    ~CCurrentOrderOption() override;

    // A unit without an order.
    void SetOrder( CGui* pGui, CGraphics* pGraphics, const CUnitExpression* pUnit );
    // A unit's order, listed for a nation.
    void SetOrder2( CGui* pGui, CGraphics* pGraphics, const CExpression& Order, TNation* pNation );
    // What came of the order, on the row's first line after its place.
    void SetResult( const CInternationalizedText& Result );

    void SetPosition( CPoint16 Position ) override;
    void SetPriority( float fPriority ) override;
    void Close() override;
    CPoint16 GetSize() const override { return _Size; }
    void Update( CInputDevice& ) override {}
    void Show() override;
    void Hide() override;
    CPoint16 GetBasePosition() const override { return _Position; }
    CPoint16 GetPosition() const override { return _Position; }

    CTextBox* GetLocationBox() const { return _pLocation; }
    CGraphicalObject* GetUnitIcon() const { return _pUnitIcon; }
    CGraphicalObject* GetFlag() const { return _pFlag; }
    CGraphicalObject* GetOrderIcon() const { return _pOrderIcon; }
    CTextBox* GetDestinationBox() const { return _pDestination; }
    CTextBox* GetResultBox() const { return _pResult; }

protected:
    // The unit the row shows, the small icon of its order (empty: none)
    // and where the order goes (no text: no destination box).
    virtual const TLocation* GetUnitLocation() const = 0;
    virtual CString GetOrderIconType() const { return CString(); }
    virtual bool HasDestination() const { return false; }
    virtual CInternationalizedText GetDestinationText() const;
    CInternationalizedText GetLocationText() const;

    void Fill( CGraphics* pGraphics, TNation* pNation );
    // Deletes a picture once: the pointer is cleared with it.
    void DeletePicture( CGraphicalObject*& pObject );

    CGui* _pGui;
    CGraphics* _pGraphics = nullptr;
    CTextBox* _pLocation = nullptr;
    CTextBox* _pDestination = nullptr;
    CTextBox* _pResult = nullptr;
    // The boxes belong to the GUI manager, which may delete them first.
    CWidgetRef<CTextBox> _LocationRef;
    CWidgetRef<CTextBox> _DestinationRef;
    CWidgetRef<CTextBox> _ResultRef;
    CGraphicalObject* _pUnitIcon = nullptr;
    CGraphicalObject* _pFlag = nullptr;
    CGraphicalObject* _pOrderIcon = nullptr;
    CPoint16 _Size;
    // The height of the row's first line, over its destination.
    int _nFirstLine = 0;
    CPoint16 _Position;
    const CUnitExpression* _pUnit = nullptr;
};

class COrderItemFactory : public CExpressionVisitor
{
public:
    explicit COrderItemFactory( CGui* pGui ) : _pGui( pGui ) {}

    // The row made by the last visit (the caller owns it), or null.
    CCurrentOrderOption* GetItem() const { return _pItem; }

    void Visit( const CNonAggressionPactExpression& ) override { _pItem = nullptr; }
    void Visit( const COffensiveAllianceExpression& ) override { _pItem = nullptr; }
    void Visit( const CAllianceExpression& ) override { _pItem = nullptr; }
    void Visit( const CInDebtExpression& ) override { _pItem = nullptr; }
    void Visit( const CSupplyCenterOwnershipExpression& ) override { _pItem = nullptr; }
    void Visit( const CBounceExpression& ) override { _pItem = nullptr; }
    void Visit( const CDemilitarizedExpression& ) override { _pItem = nullptr; }
    void Visit( const CDislodgedUnitExpression& ) override { _pItem = nullptr; }
    void Visit( const CDisbandExpression& Expression ) override;
    void Visit( const CBuildExpression& Expression ) override;
    void Visit( const CRetreatExpression& Expression ) override;
    void Visit( const CConvoyExpression& Expression ) override;
    void Visit( const CHoldExpression& Expression ) override;
    void Visit( const CDefensiveSupportExpression& Expression ) override;
    void Visit( const COffensiveSupportExpression& Expression ) override;
    void Visit( const CMoveExpression& Expression ) override;
    void Visit( const CUnitExpression& Expression ) override;

private:
    CGui* _pGui;
    CCurrentOrderOption* _pItem = nullptr;
};

class CExpressionSet;

// The rows of a nation's orders that name no unit of the nation on the
// board: the builds, and the retreats and disbands of dislodged units, in
// the order they were given (the caller owns the rows).
std::vector<CCurrentOrderOption*> MakeUnitlessOrderRows( CGui* pGui, CGraphics* pGraphics, const CExpressionSet& Board,
                                                         const CExpressionSet& Orders, TNation* pNation );

#endif
