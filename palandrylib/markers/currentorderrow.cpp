/*
 * Builds the rows that show a unit and its current order: icons, flag, place and, for some orders,
 * a destination. COrderItemFactory visits an expression and makes the row class for its kind;
 * SetOrder or SetOrder2 then runs Fill, which asks the row's virtual methods what to show, creates
 * the parts and measures the row. Fill cannot move into the base constructor, as the overrides are
 * not reachable there. The parts stay hidden until Show, and SetPosition places them using the
 * line height that Fill stored.
 */
#include "markers/currentorderrow.h"

#include "gamemodel/gamemodeltext.h"
#include "gamemodel/location.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/textbox.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"

#include <algorithm>

namespace
{
// The context for looking up the texts is the path of this source file as the compiler sees it, so
// moving or renaming the file changes the context.
const CString& Context()
{
    static const CString s_Context( __FILE__ );
    return s_Context;
}

CInternationalizedText ProvinceName( const TLocation* pLocation )
{
    // A missing location or province gives the localised "null" text, so callers need not check
    // first.
    if ( !pLocation || !pLocation->GetProvince() )
        return CString( Context() ).Localise( CString( "null" ) );
    return pLocation->GetProvince()->GetLocalisedText();
}

// One row class per order kind: the expression it copies, its unit, its
// small icon and where the order goes.
template <class TExpression>
class COrderRow : public CCurrentOrderOption
{
public:
    // The expression is copied, so the row does not depend on the order living on. The icon name
    // is kept as a bare pointer and must outlive the row, as a string literal does.
    COrderRow( CGui* pGui, const TExpression& Expression, const char* pIcon )
        : CCurrentOrderOption( pGui ), _Expression( Expression ), _pIcon( pIcon )
    {
    }

protected:
    const TLocation* GetUnitLocation() const override;
    CString GetOrderIconType() const override { return CString( _pIcon ); }
    bool HasDestination() const override;
    CInternationalizedText GetDestinationText() const override;

private:
    TExpression _Expression;
    const char* _pIcon;
};

template <class T> const TLocation* COrderRow<T>::GetUnitLocation() const { return _Expression.GetUnit().GetLocation(); }
// A retreat names its unit as the dislodged one, hence its own version. The specialisations must
// stand before the factory below, whose use of the row classes would otherwise instantiate the
// general template first.
template <> const TLocation* COrderRow<CRetreatExpression>::GetUnitLocation() const
{
    return _Expression.GetDislodgedUnit().GetLocation();
}

// Orders go somewhere unless listed here; hold, build and disband do not, which keeps their rows
// to a single line and their destination text unasked for.
template <class T> bool COrderRow<T>::HasDestination() const { return true; }
template <> bool COrderRow<CHoldExpression>::HasDestination() const { return false; }
template <> bool COrderRow<CBuildExpression>::HasDestination() const { return false; }
template <> bool COrderRow<CDisbandExpression>::HasDestination() const { return false; }

template <class T> CInternationalizedText COrderRow<T>::GetDestinationText() const
{
    return CCurrentOrderOption::GetDestinationText();
}
template <> CInternationalizedText COrderRow<CMoveExpression>::GetDestinationText() const
{
    return LocaliseWithValue( Context(), CString( "$destination$" ), ProvinceName( _Expression.GetDestination() ) );
}
template <> CInternationalizedText COrderRow<CRetreatExpression>::GetDestinationText() const
{
    return LocaliseWithValue( Context(), CString( "$destination$" ), ProvinceName( _Expression.GetDestination() ) );
}
template <> CInternationalizedText COrderRow<CDefensiveSupportExpression>::GetDestinationText() const
{
    return LocaliseWithValue( Context(), CString( "$destination$" ),
                              ProvinceName( _Expression.GetSupported().GetLocation() ) );
}
template <> CInternationalizedText COrderRow<COffensiveSupportExpression>::GetDestinationText() const
{
    // Both names belong to the supported move: for support of a move from Munich to Berlin they
    // are Munich and Berlin, while the supporter's own province stands in the place text.
    return LocaliseText2( Context(), CString( "$origin_province_name$ to $destination_province_name$" ),
                          ProvinceName( _Expression.GetMove().GetUnit().GetLocation() ),
                          ProvinceName( _Expression.GetMove().GetDestination() ) );
}
template <> CInternationalizedText COrderRow<CConvoyExpression>::GetDestinationText() const
{
    return LocaliseText2( Context(), CString( "$origin_province_name$ to $destination_province_name$" ),
                          ProvinceName( _Expression.GetMove().GetUnit().GetLocation() ),
                          ProvinceName( _Expression.GetMove().GetDestination() ) );
}

// A unit without an order.
class CUnitPresenceRow : public CCurrentOrderOption
{
public:
    CUnitPresenceRow( CGui* pGui, const CUnitExpression& Unit ) : CCurrentOrderOption( pGui ), _Unit( Unit ) {}

protected:
    const TLocation* GetUnitLocation() const override { return _Unit.GetLocation(); }

private:
    CUnitExpression _Unit;
};
}

CCurrentOrderOption::CCurrentOrderOption( CGui* pGui ) : _pGui( pGui ) {}

// A text box is closed only while its reference still holds, since the plain pointer cannot tell
// whether the box is still there. After Close() the box pointers are null and nothing is closed
// twice.
CCurrentOrderOption::~CCurrentOrderOption()
{
    DeletePicture( _pOrderIcon );
    DeletePicture( _pUnitIcon );
    DeletePicture( _pFlag );
    if ( _pLocation && _LocationRef )
        _pLocation->Close();
    if ( _pDestination && _DestinationRef )
        _pDestination->Close();
    if ( _pResult && _ResultRef )
        _pResult->Close();
}

// Takes the pointer by reference to null it, so a second call on the same part does nothing.
void CCurrentOrderOption::DeletePicture( CGraphicalObject*& pObject )
{
    if ( pObject && _pGraphics )
        _pGraphics->DeleteObject( pObject );
    pObject = nullptr;
}

CInternationalizedText CCurrentOrderOption::GetDestinationText() const
{
    return CString( Context() ).Localise( CString( "null" ) );
}

CInternationalizedText CCurrentOrderOption::GetLocationText() const
{
    return LocaliseWithValue( Context(), CString( "$location$" ), ProvinceName( GetUnitLocation() ) );
}

// The unit is kept as the caller's pointer, not copied. Without a unit there is no nation, and so
// no flag.
void CCurrentOrderOption::SetOrder( CGui*, CGraphics* pGraphics, const CUnitExpression* pUnit )
{
    _pUnit = pUnit;
    Fill( pGraphics, pUnit ? pUnit->GetNation() : nullptr );
}

// The expression goes unused because the row already holds its copy; only the nation, which
// chooses the flag, comes from the caller.
void CCurrentOrderOption::SetOrder2( CGui*, CGraphics* pGraphics, const CExpression&, TNation* pNation )
{
    Fill( pGraphics, pNation );
}

// Meant to run once per row, since it overwrites the pointers to the parts. It also stores the
// graphics object that DeletePicture needs later.
void CCurrentOrderOption::Fill( CGraphics* pGraphics, TNation* pNation )
{
    _pGraphics = pGraphics;
    _pLocation = _pGui->CreateTextBox( CString( "CurrentOrderLocationText" ) );
    _LocationRef.Reset( _pLocation );
    if ( _pLocation )
        _pLocation->SetText( GetLocationText() );
    if ( pNation )
        _pFlag = _pGraphics->CreateObject( CString( "SmallFlag" ) + pNation->GetName(), nullptr, false );
    const TLocation* pLocation = GetUnitLocation();
    if ( pLocation )
        _pUnitIcon = _pGraphics->CreateObject( CString( pLocation->IsFleetLocation() ? "NavyIcon" : "ArmyIcon" ), nullptr,
                                               false );
    const CString Icon = GetOrderIconType();
    if ( !Icon.IsEmpty() )
        _pOrderIcon = _pGraphics->CreateObject( Icon, nullptr, false );
    // Whether a destination box exists decides between one line and two, both in the size below
    // and in SetPosition.
    if ( HasDestination() )
    {
        _pDestination = _pGui->CreateTextBox( CString( "CurrentOrderDestinationText" ) );
        _DestinationRef.Reset( _pDestination );
        if ( _pDestination )
            _pDestination->SetText( GetDestinationText() );
    }
    // The first line holds the unit's icon, flag and place, and the order's
    // icon when the order goes nowhere; an order that goes somewhere shows
    // its icon and destination on a second line under the place, so that
    // long names of both stay whole. A row is as high as its parts, so that
    // rows never overlap.
    const CShortPair Place = _pLocation ? _pLocation->GetSize() : CShortPair();
    int nWidth = Place.GetFirst(), nFirstLine = Place.GetSecond();
    for ( CGraphicalObject* pPart : { _pFlag, _pUnitIcon } )
        if ( pPart )
            nFirstLine = std::max<int>( nFirstLine, pPart->GetSize().nHeight );
    const int nIconWidth = _pOrderIcon ? _pOrderIcon->GetSize().nWidth : 0;
    // Kept for SetPosition, which starts the second line this far below the row's top.
    _nFirstLine = nFirstLine;
    if ( _pDestination )
    {
        const CShortPair Goes = _pDestination->GetSize();
        // The wider line sets the width. With a place of 80 by 12, a unit icon 20 high, an order
        // icon of 18 by 18 and a destination of 90 by 12, the row is max(80, 18 + 90) = 108 wide
        // and 20 + 18 = 38 high.
        nWidth = std::max( nWidth, nIconWidth + Goes.GetFirst() );
        const int nSecondLine = std::max<int>( Goes.GetSecond(), _pOrderIcon ? _pOrderIcon->GetSize().nHeight : 0 );
        _Size = CPoint16( int16_t( nWidth ), int16_t( nFirstLine + nSecondLine ) );
    }
    else
        _Size = CPoint16( int16_t( nWidth + nIconWidth ), int16_t( nFirstLine ) );
    Hide();
}

// The box is made with the first result and reused for later ones. It starts hidden and unplaced,
// so a new result needs SetPosition and Show after it.
void CCurrentOrderOption::SetResult( const CInternationalizedText& Result )
{
    if ( !_pResult )
    {
        _pResult = _pGui ? _pGui->CreateTextBox( CString( "CurrentOrderResultText" ) ) : nullptr;
        _ResultRef.Reset( _pResult );
        if ( !_pResult )
            return;
        _pResult->Hide();
    }
    _pResult->SetText( Result );
}

void CCurrentOrderOption::SetPosition( CPoint16 Position )
{
    _Position = Position;
    // The parts' offsets in the row come from the layout of the rows.
    const CLayout* pLayout = _pGui ? _pGui->GetTypeOf<CLayout>( CString( "CurrentOrderListLayout" ) ) : nullptr;
    // A missing layout, or a point missing from it, falls back to the default x and a y of 0.
    auto Offset = [&]( const char* pName, int nDefault ) {
        const CPositionType* pPoint = pLayout ? pLayout->GetPosition( CString( pName ) ) : nullptr;
        return pPoint ? pPoint->GetPosition() : CPoint( nDefault, 0 );
    };
    const CPoint Icon = Offset( "UnitIconOffset", UNIT_ICON_X );
    const CPoint Flag = Offset( "FlagOffset", FLAG_X );
    const CPoint Location = Offset( "LocationOffset", LOCATION_X );
    if ( _pResult )
    {
        const CPoint Result = Offset( "ResultOffset", LOCATION_X );
        _pResult->SetPosition( CShortPair( int16_t( Position.x + Result.x ), int16_t( Position.y + Result.y ) ) );
    }
    if ( _pUnitIcon )
        _pUnitIcon->SetPosition( CPoint( Position.x + Icon.x, Position.y + Icon.y ) );
    if ( _pFlag )
        _pFlag->SetPosition( CPoint( Position.x + Flag.x, Position.y + Flag.y ) );
    // From here x runs along the line: each part is placed at x and then moves it on by its own
    // width.
    int x = Position.x + Location.x;
    int y = Position.y + Location.y;
    if ( _pLocation )
    {
        _pLocation->SetPosition( CShortPair( int16_t( x ), int16_t( y ) ) );
        x += _pLocation->GetSize().GetFirst();
    }
    if ( _pDestination )
    {
        x = Position.x + Location.x;
        y = Position.y + _nFirstLine;
    }
    if ( _pOrderIcon )
    {
        _pOrderIcon->SetPosition( CPoint( x, _pDestination ? y : Position.y + Location.y ) );
        x += _pOrderIcon->GetSize().nWidth;
    }
    if ( _pDestination )
        _pDestination->SetPosition( CShortPair( int16_t( x ), int16_t( y + Location.y ) ) );
}

// Reaches only the boxes that exist now; a result box made later does not get this priority.
void CCurrentOrderOption::SetPriority( float fPriority )
{
    for ( CTextBox* pBox : { _pLocation, _pDestination, _pResult } )
        if ( pBox )
            pBox->SetPriority( fPriority );
}

void CCurrentOrderOption::Close()
{
    if ( _pUnitIcon )
        _pUnitIcon->Hide();
    // The order icon goes now, and only once.
    if ( _pOrderIcon )
        _pOrderIcon->Hide();
    DeletePicture( _pOrderIcon );
    // The loop goes over the addresses of the members so that it can null them, which keeps the
    // destructor from closing the boxes again.
    for ( CTextBox** ppBox : { &_pLocation, &_pDestination, &_pResult } )
        if ( *ppBox )
        {
            ( *ppBox )->Close();
            *ppBox = nullptr;
        }
}

// Parts a row does not have are null and skipped; a result box, once made, appears with the rest.
void CCurrentOrderOption::Show()
{
    for ( CGraphicalObject* pObject : { _pUnitIcon, _pFlag, _pOrderIcon } )
        if ( pObject )
            pObject->Show();
    for ( CTextBox* pBox : { _pLocation, _pDestination, _pResult } )
        if ( pBox )
            pBox->Show();
}

void CCurrentOrderOption::Hide()
{
    for ( CGraphicalObject* pObject : { _pUnitIcon, _pFlag, _pOrderIcon } )
        if ( pObject )
            pObject->Hide();
    for ( CTextBox* pBox : { _pLocation, _pDestination, _pResult } )
        if ( pBox )
            pBox->Hide();
}

// Each Visit allocates a row that is still empty: whoever takes it from GetItem has to fill it
// through SetOrder or SetOrder2. One factory serves one expression, as another visit would replace
// the pointer.
void COrderItemFactory::Visit( const CDisbandExpression& e )
{
    _pItem = new COrderRow<CDisbandExpression>( _pGui, e, "SmallDisbandIcon" );
}
void COrderItemFactory::Visit( const CBuildExpression& e ) { _pItem = new COrderRow<CBuildExpression>( _pGui, e, "" ); }
void COrderItemFactory::Visit( const CRetreatExpression& e )
{
    _pItem = new COrderRow<CRetreatExpression>( _pGui, e, "SmallIconMove" );
}
void COrderItemFactory::Visit( const CConvoyExpression& e )
{
    _pItem = new COrderRow<CConvoyExpression>( _pGui, e, "SmallConvoyIcon" );
}
void COrderItemFactory::Visit( const CHoldExpression& e ) { _pItem = new COrderRow<CHoldExpression>( _pGui, e, "SmallHoldIcon" ); }
void COrderItemFactory::Visit( const CDefensiveSupportExpression& e )
{
    _pItem = new COrderRow<CDefensiveSupportExpression>( _pGui, e, "SmallSupportIcon" );
}
void COrderItemFactory::Visit( const COffensiveSupportExpression& e )
{
    _pItem = new COrderRow<COffensiveSupportExpression>( _pGui, e, "SmallSupportIcon" );
}
void COrderItemFactory::Visit( const CMoveExpression& e ) { _pItem = new COrderRow<CMoveExpression>( _pGui, e, "SmallMoveIcon" ); }
// A bare unit expression carries no order, so it gets the row that knows only the unit's location.
void COrderItemFactory::Visit( const CUnitExpression& e ) { _pItem = new CUnitPresenceRow( _pGui, e ); }

// Gives rows for the orders whose province holds no unit of the nation on the board. With units in
// Paris and Brest and orders for Paris and Marseilles, only Marseilles gets a row. The rows follow
// the sequence of the orders, come back filled but hidden and unplaced, and are the caller's to
// delete.
std::vector<CCurrentOrderOption*> MakeUnitlessOrderRows( CGui* pGui, CGraphics* pGraphics, const CExpressionSet& Board,
                                                         const CExpressionSet& Orders, TNation* pNation )
{
    std::vector<CCurrentOrderOption*> Rows;
    const CArray<CUnitExpression> Units = Board.GetUnits();
    for ( const CExpression* pOrder : Orders.GetAll() )
    {
        TProvince* pProvince = pOrder->GetUnitProvince();
        if ( !pProvince )
            continue;
        bool bOnBoard = false;
        // The nation has to match as well: a foreign unit in the province does not count, and the
        // order still gets its row.
        for ( int i = 0; i < Units.GetSize() && !bOnBoard; ++i )
            bOnBoard = Units[i].GetNation() == pNation && Units[i].GetLocation() &&
                       Units[i].GetLocation()->GetProvince() == pProvince;
        if ( bOnBoard )
            continue;
        COrderItemFactory Factory( pGui );
        // Accept calls the Visit for the order's real kind, which leaves the new row in the
        // factory.
        pOrder->Accept( Factory );
        if ( CCurrentOrderOption* pRow = Factory.GetItem() )
        {
            pRow->SetOrder2( pGui, pGraphics, *pOrder, pNation );
            Rows.push_back( pRow );
        }
    }
    return Rows;
}
