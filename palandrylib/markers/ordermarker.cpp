/*
 * Shows one order or board fact as a 3D object and lets builds and disbands be withdrawn by
 * dragging. CreateObject checks IsValid, looks up named frames on the graphical map and hands them
 * to MakeArrow or MakeMesh, with GetObjectTypeName choosing the model. An arrow may also get a
 * dark edge, which this class owns and has to keep in step with the arrow when it is shown,
 * hidden, closed or highlighted. For a drag, GetOrderLocation decides which kinds take part, and
 * GetDropCommands yields the removal command.
 */
#include "markers/ordermarker.h"

#include <cmath>

#include "gamecommands/commands.h"
#include "gamemodel/location.h"
#include "gamemodel/nation.h"
#include "gamemodel/palandrytime.h"
#include "gamemodel/province.h"
#include "gameworld/gameworld.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "map3d/graphicalmap.h"
#include "negotiation/expressions.h"

namespace
{
// Compares exactly, with no tolerance: it is meant to recognise an untouched default matrix, not
// one that comes close to it. AttackFrame takes such a matrix as a sign that no frame was found.
bool IsIdentity( const CMatrix& m )
{
    const CMatrix Identity;
    for ( int i = 0; i < 4; ++i )
        for ( int j = 0; j < 4; ++j )
            if ( m.m[i][j] != Identity.m[i][j] )
                return false;
    return true;
}

CMatrix Middle( const CMatrix& a, const CMatrix& b )
{
    // Orientation and scale come from a alone; just the translation, held in row 3, is averaged.
    // With a at x = 2 and b at x = 6 the result lies at x = 4.
    CMatrix m = a;
    for ( int j = 0; j < 3; ++j )
        m.m[3][j] = ( a.m[3][j] + b.m[3][j] ) * 0.5f;
    return m;
}

TProvince* ProvinceOf( const TLocation* pLocation )
{
    return pLocation ? pLocation->GetProvince() : nullptr;
}
}

COrderMarker::COrderMarker( CGui* pOwner, const CExpression& Expression )
    : CMapMarker( pOwner ), _pExpression( Expression.Clone() )
{
}

COrderMarker::~COrderMarker()
{
    // The edge is deleted from the scene it was created in, which is why _pEdgeScene is stored
    // beside it.
    if ( _pEdge && _pGraphics )
        _pGraphics->DeleteSceneObject( _pEdge, _pEdgeScene );
}

CMatrix COrderMarker::FrameOf( const TLocation* pLocation ) const
{
    // Frames are looked up by the location's name. With no map or no location the default matrix
    // is returned, so callers need no null test.
    return _pGraphicalMap && pLocation ? _pGraphicalMap->GetFrameMatrix( pLocation->GetName() ) : CMatrix();
}

CMatrix COrderMarker::CentreOf( const TProvince* pProvince ) const
{
    // The centre has a frame of its own, named after the province with "_center" added; a province
    // X uses "X_center".
    return _pGraphicalMap && pProvince ? _pGraphicalMap->GetFrameMatrix( pProvince->GetName() + CString( "_center" ) )
                                       : CMatrix();
}

CMatrix COrderMarker::AttackFrame( const TProvince* pFrom, const TLocation* pTo, bool bCentreFallback ) const
{
    if ( !_pGraphicalMap || !pFrom || !pTo )
        return CMatrix();
    // The frame belongs to a pair: the source province and the target location, so going from X to
    // Y looks up "X_Y". Different neighbours can therefore reach the same target at different
    // points.
    const CMatrix Frame = _pGraphicalMap->GetFrameMatrix( pFrom->GetName() + CString( "_" ) + pTo->GetName() );
    // Where a pair has no frame of its own, a caller that allows it gets the centre of the
    // target's province, so the arrow still ends in the right province.
    if ( IsIdentity( Frame ) && bCentreFallback )
        return CentreOf( pTo->GetProvince() );
    return Frame;
}

bool COrderMarker::IsValid() const
{
    // Moves are tested ahead of the general order branch, because they need a destination and
    // would be judged by unit and nation alone if that branch took them first.
    if ( const auto* pMove = dynamic_cast<const CMoveExpression*>( _pExpression.get() ) )
        return pMove->GetUnit().GetLocation() && pMove->GetDestination();
    if ( const auto* pOrder = dynamic_cast<const COrderExpression*>( _pExpression.get() ) )
        return pOrder->GetUnit().GetLocation() && pOrder->GetUnit().GetNation();
    if ( const auto* pRetreat = dynamic_cast<const CRetreatExpression*>( _pExpression.get() ) )
        return pRetreat->GetDislodgedUnit().GetLocation() && pRetreat->GetDestination();
    if ( const auto* pBuild = dynamic_cast<const CBuildExpression*>( _pExpression.get() ) )
        return pBuild->GetUnit().GetLocation() && pBuild->GetUnit().GetNation();
    if ( const auto* pDisband = dynamic_cast<const CDisbandExpression*>( _pExpression.get() ) )
        return pDisband->GetUnit().GetLocation() && pDisband->GetUnit().GetNation();
    if ( const auto* pBounce = dynamic_cast<const CBounceExpression*>( _pExpression.get() ) )
        return pBounce->GetProvince();
    if ( const auto* pZone = dynamic_cast<const CDemilitarizedExpression*>( _pExpression.get() ) )
        return pZone->GetProvince();
    if ( const auto* pOwner = dynamic_cast<const CSupplyCenterOwnershipExpression*>( _pExpression.get() ) )
        return pOwner->GetProvince() && pOwner->GetNation();
    return false;
}

CString COrderMarker::GetObjectTypeName() const
{
    // The name serves twice: it is the type of the object to create and, with "Edge" added, the
    // type of the edge under an arrow. A new arrow kind therefore needs an entry here as well as
    // in CreateObject.
    const CExpression* p = _pExpression.get();
    if ( dynamic_cast<const CMoveExpression*>( p ) || dynamic_cast<const CRetreatExpression*>( p ) )
        return CString( "moveArrow" );
    if ( dynamic_cast<const COffensiveSupportExpression*>( p ) )
        return CString( "offensiveSupportArrow" );
    if ( dynamic_cast<const CDefensiveSupportExpression*>( p ) )
        return CString( "defensiveSupportArrow" );
    if ( dynamic_cast<const CConvoyExpression*>( p ) )
        return CString( "convoyArrow" );
    if ( dynamic_cast<const CHoldExpression*>( p ) )
        return CString( "holdOrder" );
    if ( const auto* pBuild = dynamic_cast<const CBuildExpression*>( p ) )
    {
        // A build's model depends on where the unit will stand: a fleet location gives the navy
        // model, anything else, a missing location included, gives the army model.
        const TLocation* pLocation = pBuild->GetUnit().GetLocation();
        return CString( pLocation && pLocation->IsFleetLocation() ? "buildNavyOrder" : "buildArmyOrder" );
    }
    if ( dynamic_cast<const CDisbandExpression*>( p ) )
        return CString( "disbandOrder" );
    if ( dynamic_cast<const CBounceExpression*>( p ) )
        return CString( "Bounce" );
    if ( dynamic_cast<const CDemilitarizedExpression*>( p ) )
        return CString( "demilitarized" );
    // An ownership marker uses the owner's name as its object type, so each nation can have its
    // own model.
    if ( const auto* pOwner = dynamic_cast<const CSupplyCenterOwnershipExpression*>( p ) )
        return pOwner->GetNation() ? pOwner->GetNation()->GetName() : CString();
    return CString();
}

void COrderMarker::ClearOfUnit( CMatrix& Start, CMatrix& End )
{
    // Works in the ground plane: just x and z are measured and changed, and both heights stay as
    // they are.
    const float dx = End.m[3][0] - Start.m[3][0], dz = End.m[3][2] - Start.m[3][2];
    const float fLength = std::hypot( dx, dz );
    // The negated comparison also catches NaN. Ends that coincide have no direction, and dividing
    // by their zero length would spoil both matrices, so they are left unchanged.
    if ( !( fLength > 0.0f ) || !std::isfinite( fLength ) )
        return;
    // The length of the first row is taken as the scale of the unit's place, so the footprint and
    // least length grow with it. A zero scale counts as 1.
    const float fScale = std::hypot( Start.m[0][0], Start.m[0][1], Start.m[0][2] );
    const float fUnit = ( fScale > 0.0f ? fScale : 1.0f );
    const float ux = dx / fLength, uz = dz / fLength;
    Start.m[3][0] += ux * CGraphicalMap::UNIT_RADIUS * fUnit;
    Start.m[3][2] += uz * CGraphicalMap::UNIT_RADIUS * fUnit;
    // Tests what is left once the footprint is taken off. With scale 1, radius R and a distance of
    // R + 0.2, the remaining 0.2 is below 0.5, so the end moves to 0.5 beyond the new start. If
    // the distance is less than R the start has passed the old end, and this step puts the end in
    // front of it again.
    if ( fLength - CGraphicalMap::UNIT_RADIUS * fUnit < LEAST_LENGTH * fUnit )
    {
        End.m[3][0] = Start.m[3][0] + ux * LEAST_LENGTH * fUnit;
        End.m[3][2] = Start.m[3][2] + uz * LEAST_LENGTH * fUnit;
    }
}

CGraphicalObject* COrderMarker::MakeArrow( CScene* pScene, const CMatrix& UnitPlace, const CMatrix& Target )
{
    // Every arrow leaves a unit: it starts at the unit's edge, not under it.
    CMatrix Start = UnitPlace, End = Target;
    // Must come before either object is made, since the edge and the arrow are both built from the
    // shortened pair.
    ClearOfUnit( Start, End );
    // On the map (not in its reflection) a dark edge runs just under the
    // arrow: the arrow reads on sea and land of its own colour.
    if ( !_pEdge && _pController && pScene == _pController->GetSceneLayer() &&
         _pGraphics->FindObjectType( GetObjectTypeName() + CString( "Edge" ) ) )
    {
        // Copies are lowered, not Start and End themselves, because the arrow below still needs
        // the original height.
        CMatrix Low = Start, LowEnd = End;
        Low.m[3][1] -= EDGE_DROP;
        LowEnd.m[3][1] -= EDGE_DROP;
        _pEdge = _pGraphics->CreateArrow( GetObjectTypeName() + CString( "Edge" ), pScene, Low, LowEnd );
        if ( _pEdge )
        {
            _pEdgeScene = pScene;
            _pEdge->SetLocalMatrix( Low );
            _pEdge->Show();
        }
    }
    // The edge is optional, the arrow is the result: a missing edge type or a failed edge does not
    // stop the arrow from being made.
    CGraphicalObject* pArrow = _pGraphics->CreateArrow( GetObjectTypeName(), pScene, Start, End );
    if ( pArrow )
    {
        pArrow->Show();
        pArrow->SetLocalMatrix( Start );
    }
    return pArrow;
}

CGraphicalObject* COrderMarker::MakeMesh( CScene* pScene, const CString& Type, const CMatrix& Frame, float fRise ) const
{
    CGraphicalObject* pMesh = _pGraphics->Create3dObjectIn( Type, pScene );
    if ( !pMesh )
        return nullptr;
    // Takes the position but not the rotation of the frame, so meshes stand the same way in every
    // province. They are scaled to 0.2, shifted by 0.1 in x and raised by fRise: a frame at (5, 1,
    // 3) with a rise of 0.3 puts the mesh at (4.9, 1.3, 3).
    CMatrix m;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 0.2f;
    m.m[3][0] = Frame.m[3][0] - 0.1f;
    m.m[3][1] = Frame.m[3][1] + fRise;
    m.m[3][2] = Frame.m[3][2];
    pMesh->SetLocalMatrix( m );
    pMesh->Show();
    return pMesh;
}

CGraphicalObject* COrderMarker::CreateObject( CScene* pScene )
{
    // MakeArrow and MakeMesh use _pGraphics without testing it, so this check protects them too.
    if ( !pScene || !_pGraphics || !IsValid() )
        return nullptr;
    const CExpression* p = _pExpression.get();
    if ( const auto* pMove = dynamic_cast<const CMoveExpression*>( p ) )
    {
        const TLocation* pFrom = pMove->GetUnit().GetLocation();
        return MakeArrow( pScene, FrameOf( pFrom ), AttackFrame( ProvinceOf( pFrom ), pMove->GetDestination(), true ) );
    }
    if ( const auto* pRetreat = dynamic_cast<const CRetreatExpression*>( p ) )
    {
        const TLocation* pFrom = pRetreat->GetDislodgedUnit().GetLocation();
        return MakeArrow( pScene, FrameOf( pFrom ), AttackFrame( ProvinceOf( pFrom ), pRetreat->GetDestination(), false ) );
    }
    // Gives the point halfway along another unit's move. Offensive supports and convoys aim there,
    // so their arrows meet the move's arrow instead of its target: for a move from x = 0 to x = 4
    // they point to x = 2.
    const auto MoveMiddle = [this]( const CMoveExpression& Move ) {
        const TLocation* pFrom = Move.GetUnit().GetLocation();
        return Middle( FrameOf( pFrom ), AttackFrame( ProvinceOf( pFrom ), Move.GetDestination(), true ) );
    };
    if ( const auto* pSupport = dynamic_cast<const COffensiveSupportExpression*>( p ) )
        return MakeArrow( pScene, FrameOf( pSupport->GetUnit().GetLocation() ), MoveMiddle( pSupport->GetMove() ) );
    if ( const auto* pConvoy = dynamic_cast<const CConvoyExpression*>( p ) )
        return MakeArrow( pScene, FrameOf( pConvoy->GetUnit().GetLocation() ), MoveMiddle( pConvoy->GetMove() ) );
    // A defensive support has no move to join, so its arrow runs to the place of the supported
    // unit.
    if ( const auto* pSupport = dynamic_cast<const CDefensiveSupportExpression*>( p ) )
        return MakeArrow( pScene, FrameOf( pSupport->GetUnit().GetLocation() ),
                          FrameOf( pSupport->GetSupported().GetLocation() ) );
    if ( const auto* pHold = dynamic_cast<const CHoldExpression*>( p ) )
        return MakeMesh( pScene, GetObjectTypeName(), FrameOf( pHold->GetUnit().GetLocation() ), 1.0f );
    if ( const auto* pBuild = dynamic_cast<const CBuildExpression*>( p ) )
        return MakeMesh( pScene, GetObjectTypeName(), FrameOf( pBuild->GetUnit().GetLocation() ), 0.3f );
    if ( const auto* pDisband = dynamic_cast<const CDisbandExpression*>( p ) )
        return MakeMesh( pScene, GetObjectTypeName(), FrameOf( pDisband->GetUnit().GetLocation() ), 1.0f );
    if ( const auto* pBounce = dynamic_cast<const CBounceExpression*>( p ) )
        return MakeMesh( pScene, GetObjectTypeName(), CentreOf( pBounce->GetProvince() ), 0.3f );
    if ( const auto* pZone = dynamic_cast<const CDemilitarizedExpression*>( p ) )
        return MakeMesh( pScene, GetObjectTypeName(), CentreOf( pZone->GetProvince() ), 0.3f );
    if ( const auto* pOwner = dynamic_cast<const CSupplyCenterOwnershipExpression*>( p ) )
        return MakeMesh( pScene, GetObjectTypeName(), CentreOf( pOwner->GetProvince() ), 0.1f );
    return nullptr;
}

TLocation* COrderMarker::GetOrderLocation() const
{
    // The single test of which kinds can be withdrawn: a null result makes IsWithdrawable false,
    // and through it the marker cannot be dragged and has no drag icon.
    if ( const auto* pBuild = dynamic_cast<const CBuildExpression*>( _pExpression.get() ) )
        return pBuild->GetUnit().GetLocation();
    if ( const auto* pDisband = dynamic_cast<const CDisbandExpression*>( _pExpression.get() ) )
        return pDisband->GetUnit().GetLocation();
    return nullptr;
}

bool COrderMarker::IsWithdrawable() const
{
    return GetOrderLocation() != nullptr;
}

bool COrderMarker::IsDraggable()
{
    return IsWithdrawable() && IsValid() && _pGameWorld && _pGameWorld->GetTurn().IsBuildPhase();
}

TCommandList COrderMarker::GetDropCommands( TProvince* pProvince )
{
    TCommandList Commands;
    // IsDraggable also guarantees a game world and a valid order, so the code below can use both
    // without further tests. A release over another province gives no command.
    if ( !IsDraggable() || ProvinceOf( GetOrderLocation() ) != pProvince )
        return Commands;
    TNation* pNation = nullptr;
    if ( const auto* pBuild = dynamic_cast<const CBuildExpression*>( _pExpression.get() ) )
        pNation = pBuild->GetUnit().GetNation();
    else if ( const auto* pDisband = dynamic_cast<const CDisbandExpression*>( _pExpression.get() ) )
        pNation = pDisband->GetUnit().GetNation();
    // The command names the expression by turn, stage, recipients and content. The recipient is
    // the unit's nation alone, and the clone leaves the marker with its own expression.
    Commands.push_back( std::make_unique<CRemoveExpressionCommand>( _pGameWorld, _pGameWorld->GetTurn(),
                                                                    CStage( TRUTH, nullptr ), CNationSet( pNation ),
                                                                    _pExpression->Clone() ) );
    return Commands;
}

void COrderMarker::HighlightTargets( CGraphicalMap* pMap )
{
    if ( pMap && GetOrderLocation() )
        pMap->HighlightProvince( ProvinceOf( GetOrderLocation() ), 0xFF7F7F7Fu );
}

CGraphicalObject* COrderMarker::CreateDragIcon()
{
    if ( !IsWithdrawable() )
        return nullptr;
    return _pGraphics->CreateObject( CString( "DragIconPanelExpression" ), nullptr, false );
}

void COrderMarker::SetHighlight( bool bOn )
{
    // The base class goes first, so that the alpha read below is the one that belongs to the new
    // highlight state. The edge copies just that alpha; its ink colour is not shaded.
    CMapMarker::SetHighlight( bOn );
    if ( _pEdge )
    {
        CColor Edge = EdgeColor();
        Edge.SetAlpha( GetShownColor().a );
        _pEdge->SetColor( Edge, true );
    }
}

void COrderMarker::Show()
{
    CMapMarker::Show();
    if ( _pEdge )
        _pEdge->Show();
}

void COrderMarker::Hide()
{
    CMapMarker::Hide();
    if ( _pEdge )
        _pEdge->Hide();
}

void COrderMarker::Close()
{
    // The edge is merely hidden here; it is deleted in the destructor.
    if ( _pEdge )
        _pEdge->Hide();
    CMapMarker::Close();
}

CColor COrderMarker::GetColor() const
{
    // Keeps the base class's colour and overrides just the alpha, and that for the TRUTH stage
    // alone.
    CColor Color = CMapMarker::GetColor();
    if ( _Context.GetStage().IsStage( CStage::TRUTH ) )
        Color.SetAlpha( 1.0f );
    return Color;
}
