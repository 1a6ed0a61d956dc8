/*
 * Shows a unit on the map as a piece that can be dragged, and turns a drop on a province into the
 * commands the player may choose from. The commands depend on the phase, on whose unit it is, on
 * the nations spoken to and on whether the game is a sandbox; they are built here but not run. The
 * marker also slides its piece between two placements, driven by Update, and stays out of the
 * map's still picture meanwhile. The dislodged variant has its own rules for dragging and
 * dropping, stands beside its place and owns an extra mark on the map. Both rest on IsValid, which
 * ties the marker to an expression still stated in the match.
 */
#include "markers/unitmarker.h"

#include "adjudication/match.h"
#include "foundation/internationalizedtext.h"
#include "gamecommands/commands.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/palandrytime.h"
#include "gamemodel/province.h"
#include "gameworld/gameworld.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "map3d/graphicalmap.h"
#include "negotiation/expressiongenerator.h"
#include "negotiation/expressionset.h"
#include "system/clock.h"

namespace
{
// No nation comes in two forms, a null pointer and the TNation::Null() object, and both must be
// caught.
bool IsNullNation( const TNation* pNation )
{
    return !pNation || pNation == TNation::Null();
}

CStage Stage( int nStage, TNation* pInitiator = nullptr )
{
    return CStage( nStage, pInitiator );
}

// Appends a create command for every expression of the set, in kind order.
void AppendCreates( TCommandList& Commands, CGameWorld* pWorld, const TPalandryTime& Turn, const CStage& TheStage,
                    const CNationSet& Recipients, const CExpressionSet& Set )
{
    // Each command gets a clone of its own, so it does not depend on how long the set lives.
    for ( const CExpression* pExpression : Set.GetAll() )
        Commands.push_back(
            std::make_unique<CCreateExpressionCommand>( pWorld, Turn, TheStage, Recipients, pExpression->Clone() ) );
}

// Toggles the imagined statements of a nation: what it imagines already is
// withdrawn, the rest is added.
void AppendToggles( TCommandList& Commands, CGameWorld* pWorld, Match& TheMatch, const TPalandryTime& Turn,
                    TNation* pNation, const CExpressionSet& Set )
{
    const CStage Imagination = Stage( IMAGINATION );
    const CNationSet Recipients( pNation );
    // The loop only builds commands, so every expression is compared with what is imagined now. If
    // the set holds A and B and the nation imagines A, the result is a removal of A and a creation
    // of B.
    const CExpressionSet& Imagined = TheMatch.GetConversations().GetExpressionSet( Turn, Imagination, Recipients );
    for ( const CExpression* pExpression : Set.GetAll() )
    {
        if ( Imagined.Contains( *pExpression ) )
            Commands.push_back( std::make_unique<CRemoveExpressionCommand>( pWorld, Turn, Imagination, Recipients,
                                                                            pExpression->Clone() ) );
        else
            Commands.push_back( std::make_unique<CCreateExpressionCommand>( pWorld, Turn, Imagination, Recipients,
                                                                            pExpression->Clone() ) );
    }
}
}

CUnitMarker::CUnitMarker( CGui* pOwner, const CUnitExpression& Unit ) : CMapMarker( pOwner ), _Unit( Unit ) {}

// A marker that fails here gives no drop commands, cannot be dragged, highlights nothing and
// creates no object. Before it is attached to a game world only its location, nation and province
// are checked.
bool CUnitMarker::IsValid() const
{
    if ( !GetLocation() || IsNullNation( GetNation() ) || !GetLocation()->GetProvince() )
        return false;
    // Once attached, the unit must still be stated where the marker shows
    // it: on the board or in the marker's own conversation.
    if ( !_pGameWorld )
        return true;
    Match& TheMatch = *_pGameWorld->GetMatch();
    const TPalandryTime Turn = TheMatch.GetTurn();
    const CExpression& Shown = GetShownExpression();
    return TheMatch.GetTruth().Contains( Shown ) ||
           TheMatch.GetConversations().GetExpressionSet( Turn, _Context.GetStage(), _Context.GetRecipients() ).Contains( Shown );
}

void CUnitMarker::Update( CInputDevice& Mouse )
{
    CDraggableItem::Update( Mouse );
    // The clock was reset by StartMotion, so its time is the age of the slide.
    if ( _bSliding )
        Slide( static_cast<float>( _pClock->GetTime() ) );
}

// In movement and build phases the unit of any nation can be dragged, since a drop may also yield
// an imagined move or a proposal; GetDropCommands sorts out which. In the phases left after these
// tests only a sandbox allows it.
bool CUnitMarker::IsDraggable()
{
    if ( !_pGameWorld || !IsValid() )
        return false;
    const TPalandryTime& Turn = _pGameWorld->GetTurn();
    if ( Turn.IsResolutionPhase() )
        return false;
    if ( Turn.IsMovementPhase() || Turn.IsBuildPhase() )
        return true;
    return _pGameWorld->IsSandbox();
}

// Collects the commands in the order the blocks below add them; an empty list means the drop
// offers nothing. Outside a sandbox, with France as the local nation and one nation spoken to, a
// French unit gets orders and a German unit gets imagined moves to toggle. With France and Germany
// both spoken to, either unit gets draft proposals.
TCommandList CUnitMarker::GetDropCommands( TProvince* pProvince )
{
    TCommandList Commands;
    if ( !_pGameWorld || !pProvince || !IsValid() )
        return Commands;
    Match& TheMatch = *_pGameWorld->GetMatch();
    TMap& Map = *_pGameWorld->GetMap();
    const TPalandryTime Turn = TheMatch.GetTurn();
    const CExpressionGenerator Generator( &Map, _Context );
    // Without a controller nobody is spoken to, and only the sandbox blocks can add commands.
    const CNationSet SpeakTo = _pController ? _pController->GetSpeakToNations() : CNationSet();
    TNation* pLocal = _pGameWorld->GetFirstLocalNation();
    TNation* pNation = GetNation();
    TLocation* pLocation = GetLocation();
    const bool bSandbox = _pGameWorld->IsSandbox();
    const CStage Truth = Stage( TRUTH );
    const CStage Imagination = Stage( IMAGINATION );

    // The world as this machine knows it.
    CExpressionSet World = TheMatch.GetConversations().GetExpressionSet( Turn, Truth, CNationSet( Map ) );
    if ( !IsNullNation( pLocal ) )
    {
        // World is a copy, so adding sets to it leaves the conversations as they are. The local
        // nation's own truth and imagination join what is stated to all.
        World.AddSet( TheMatch.GetConversations().GetExpressionSet( Turn, Truth, CNationSet( pLocal ) ) );
        World.AddSet( TheMatch.GetConversations().GetExpressionSet( Turn, Imagination, CNationSet( pLocal ) ) );
    }
    else
        for ( TNation* pOther : Map.GetNations() )
        {
            // With no local nation, the statements of every nation on the map are taken in.
            World.AddSet( TheMatch.GetConversations().GetExpressionSet( Turn, Truth, CNationSet( pOther ) ) );
            World.AddSet( TheMatch.GetConversations().GetExpressionSet( Turn, Imagination, CNationSet( pOther ) ) );
        }

    // Free placement in the sandbox.
    if ( bSandbox && !World.HasUnitInProvince( pProvince ) )
        for ( TLocation* pTo : pLocation->IsFleetLocation() ? pProvince->GetFleetLocations() : pProvince->GetArmyLocations() )
            Commands.push_back( std::make_unique<CMoveImmediatly>( _pGameWorld, pLocation, pTo ) );

    // The unit's own orders.
    if ( ( SpeakTo.GetSize() == 1 && pNation == pLocal ) || bSandbox )
        AppendCreates( Commands, _pGameWorld, Turn, Truth, CNationSet( pNation ),
                       Generator.GenerateOrders( _Unit, pProvince, World ) );

    // Imagined moves of somebody else's unit.
    if ( SpeakTo.GetSize() == 1 )
    {
        // The unit's own nation is passed over in both branches, as it gives orders instead of
        // imagining them.
        const CExpressionSet Moves = Generator.GenerateForUnit( _Unit, pProvince, World );
        if ( !IsNullNation( pLocal ) && pNation != pLocal )
            AppendToggles( Commands, _pGameWorld, TheMatch, Turn, pLocal, Moves );
        else if ( IsNullNation( pLocal ) )
            for ( const CNationRef& Ref : SpeakTo.GetNations() )
                if ( Ref.Get() != pNation )
                    AppendToggles( Commands, _pGameWorld, TheMatch, Turn, Ref.Get(), Moves );
    }

    // Draft proposals to the conversation.
    if ( SpeakTo.GetSize() > 1 && SpeakTo.Contains( pNation ) && !IsNullNation( pLocal ) )
    {
        const CStage Draft = Stage( DRAFT, pLocal );
        // The drafts already in this conversation join World only now, so that they affect the new
        // proposals but not the orders and imagined moves generated above.
        World.AddSet( TheMatch.GetConversations().GetExpressionSet( Turn, Draft, SpeakTo ) );
        AppendCreates( Commands, _pGameWorld, Turn, Draft, SpeakTo, Generator.GenerateOrders( _Unit, pProvince, World ) );
    }
    return Commands;
}

bool CUnitMarker::MayShowReflection() const
{
    return CGraphicalMap::MayShowReflection( GetLocation() );
}

// Sets up the slide; Update carries it out frame by frame.
void CUnitMarker::StartMotion( SMotion Motion )
{
    // Where it goes, or grown where it stands, its reflection may show.
    AddReflection();
    _pClock->Reset();
    _pClock->Start();
    // Starting from the present matrix lets a new motion take over from an unfinished one without
    // a jump. Without a scene object there is no such matrix and the given start is used.
    _Start = Motion.bFromCurrent && _pSceneObject ? _pSceneObject->GetLocalMatrix() : Motion.Start;
    _End = Motion.End;
    _fDuration = Motion.fDuration;
    _bSliding = true;
    // The awaited motion has come; from here _bSliding tells that the unit is under way.
    _bExpecting = false;
}

// Takes the unit out of the still picture before its motion starts, so that the start itself need
// not change the picture.
void CUnitMarker::ExpectMotion()
{
    _bExpecting = true;
    KeepOutOfStillPicture( true );
}

void CUnitMarker::LetIntoStillPicture()
{
    // A unit under way stays out; Slide lets it in at its end unless _bHoldAfterMotion is set, and
    // then this method has to be called again.
    if ( !IsMoving() )
        KeepOutOfStillPicture( false );
}

void CUnitMarker::Slide( float fSeconds )
{
    if ( !_bSliding )
        return;
    // Testing the end first also catches a duration of zero, which would otherwise be divided by
    // below. The unit lands on _End itself and not on a rounded blend.
    if ( fSeconds >= _fDuration )
    {
        // Still again, where the slide ends: it may join the picture.
        SetPlacement( _End );
        _bSliding = false;
        if ( !_bHoldAfterMotion )
            KeepOutOfStillPicture( false );
        return;
    }
    // After 0.5 of 2 seconds b is 0.25 and a is 0.75, so an entry going from 10 to 30 stands at
    // 15.
    const float b = fSeconds / _fDuration;
    const float a = 1.0f - b;
    CMatrix m;
    // Blending every entry lets one formula serve a change of place and a change of size.
    for ( int i = 0; i < 4; ++i )
        for ( int j = 0; j < 4; ++j )
            m.m[i][j] = a * _Start.m[i][j] + b * _End.m[i][j];
    SetPlacement( m );
}

void CUnitMarker::HighlightTargets( CGraphicalMap* pMap )
{
    if ( !pMap || !IsValid() )
        return;
    // A neighbour is lit only if a drop there would give at least one command, so the highlight
    // agrees with the drop. The call is virtual, which gives a dislodged unit its own rules. The
    // unit's own province is marked in another colour without that test.
    for ( TLocation* pNeighbour : GetLocation()->GetNeighbours() )
        if ( !GetDropCommands( pNeighbour->GetProvince() ).empty() )
            pMap->HighlightProvince( pNeighbour->GetProvince(), 0xFFFFFFFFu );
    pMap->HighlightProvince( GetLocation()->GetProvince(), 0xFF7F7F7Fu );
}

CGraphicalObject* CUnitMarker::CreateDragIcon()
{
    const bool bFleet = GetLocation() && GetLocation()->IsFleetLocation();
    return _pGraphics->CreateObject( CString( bFleet ? "DragIconNavy" : "DragIconArmy" ), nullptr, false );
}

// "Army of France in Paris", with what the player may do with it.
CString CUnitMarker::GetTooltipText() const
{
    const bool bFleet = GetLocation() && GetLocation()->IsFleetLocation();
    const bool bDislodged = dynamic_cast<const CDislodgedUnitMarker*>( this ) != nullptr;
    // The English sentence is itself the key for the translation; the names between dollar signs
    // are filled in below.
    const char* pKey = bDislodged ? ( bFleet ? "Dislodged fleet of $nation$ in $place$." : "Dislodged army of $nation$ in $place$." )
                                  : ( bFleet ? "Fleet of $nation$ in $place$." : "Army of $nation$ in $place$." );
    CInternationalizedText Text = CString( "markers\\unitmarker.cpp" ).Localise( CString( pKey ) );
    if ( GetNation() )
        Text.SetTextArgument( CString( "nation" ), GetNation()->GetScreenName() );
    if ( GetLocation() && GetLocation()->GetProvince() )
        Text.SetTextArgument( CString( "place" ), GetLocation()->GetProvince()->GetScreenName() );
    CString Shown = Text.GetText( GetScreenLanguage() );
    // IsDraggable is not const, hence the cast; neither version of it here changes the marker. The
    // hint is added only while a drag would be accepted.
    if ( const_cast<CUnitMarker*>( this )->IsDraggable() )
        Shown = Shown + CString( " " ) +
                CString( "markers\\unitmarker.cpp" )
                    .Localise( CString( bDislodged ? "Drag it to a free neighbour to retreat, or onto its place to disband it."
                                                   : "Drag it onto a province to give it an order." ) )
                    .GetText( GetScreenLanguage() );
    return Shown;
}

// The name picks the 3D object by kind and nation: an army of a nation named France asks for
// "armyUnitFrance".
CString CUnitMarker::GetObjectTypeName() const
{
    const bool bFleet = GetLocation() && GetLocation()->IsFleetLocation();
    return CString( bFleet ? "navyUnit" : "armyUnit" ) + ( GetNation() ? GetNation()->GetName() : CString() );
}

// Gives null for an invalid marker, a missing scene or an object that could not be created. The
// piece is placed before it is shown, so it does not appear elsewhere first.
CGraphicalObject* CUnitMarker::CreateObject( CScene* pScene )
{
    if ( !IsValid() || !pScene )
        return nullptr;
    CGraphicalObject* pObject = _pGraphics->Create3dObject( GetObjectTypeName(), pScene );
    if ( !pObject )
        return nullptr;
    if ( _pGraphicalMap )
        pObject->SetLocalMatrix( _pGraphicalMap->GetObjectMatrix( GetLocation() ) );
    pObject->Show();
    return pObject;
}

CColor CUnitMarker::GetColor() const
{
    return _pGraphicalMap ? _pGraphicalMap->GetNationColor( GetNation() ) : CColor();
}

// The base works with a plain unit of the same place and nation, while _Dislodged keeps the form
// the generator needs for the retreat.
CDislodgedUnitMarker::CDislodgedUnitMarker( CGui* pOwner, const CDislodgedUnitExpression& Unit )
    : CUnitMarker( pOwner, CUnitExpression( Unit.GetLocation(), Unit.GetNation() ) ), _Dislodged( Unit )
{
}

// The mark was created apart from the piece that CreateObject returns, so it is deleted here, from
// the scene it was put in.
CDislodgedUnitMarker::~CDislodgedUnitMarker()
{
    if ( _pMark && _pGraphics )
        _pGraphics->DeleteSceneObject( _pMark, _pMarkScene );
}

void CDislodgedUnitMarker::Show()
{
    CUnitMarker::Show();
    if ( _pMark )
        _pMark->Show();
}

void CDislodgedUnitMarker::Hide()
{
    CUnitMarker::Hide();
    if ( _pMark )
        _pMark->Hide();
}

// The mark is only hidden; it stays allocated until the destructor.
void CDislodgedUnitMarker::Close()
{
    if ( _pMark )
        _pMark->Hide();
    CUnitMarker::Close();
}

bool CDislodgedUnitMarker::IsDraggable()
{
    if ( !_pGameWorld || !IsValid() || _pGameWorld->GetTurn().IsResolutionPhase() )
        return false;
    // Stricter than for a standing unit: the drop yields real orders for the unit's nation and
    // neither imagined moves nor proposals, so only a local nation or a sandbox may drag it.
    return _pGameWorld->IsNationLocal( GetNation() ) || _pGameWorld->IsSandbox();
}

TCommandList CDislodgedUnitMarker::GetDropCommands( TProvince* pProvince )
{
    TCommandList Commands;
    if ( !_pGameWorld || !pProvince || !IsValid() )
        return Commands;
    Match& TheMatch = *_pGameWorld->GetMatch();
    const TPalandryTime Turn = TheMatch.GetTurn();
    const CStage Truth( TRUTH, nullptr );
    // Only what is stated to all nations counts here, not the local nation's own orders or
    // imagination.
    const CExpressionSet World = TheMatch.GetConversations().GetExpressionSet( Turn, Truth, CNationSet( *_pGameWorld->GetMap() ) );
    const CExpressionGenerator Generator( _pGameWorld->GetMap(), _Context );
    AppendCreates( Commands, _pGameWorld, Turn, Truth, CNationSet( GetNation() ),
                   Generator.GenerateForDislodgedUnit( _Dislodged, pProvince, World ) );
    if ( Commands.empty() )
        PlayInterfaceSound( SOUND_ITEM_DROPPED );
    return Commands;
}

CGraphicalObject* CDislodgedUnitMarker::CreateObject( CScene* pScene )
{
    if ( !IsValid() || !pScene )
        return nullptr;
    // The piece upright, as every unit stands, beside its place (beside the
    // unit that took the province, clear of the province's name).
    CGraphicalObject* pObject = _pGraphics->Create3dObject( GetObjectTypeName(), pScene );
    if ( !pObject )
        return nullptr;
    // Declared outside the block because the piece and its mark share it, so both stand at the
    // same spot.
    CMatrix Placement;
    if ( _pGraphicalMap )
    {
        Placement = _pGraphicalMap->GetObjectMatrix( GetLocation() ) * _pGraphicalMap->GetBesideMatrix( GetLocation() );
        pObject->SetLocalMatrix( Placement );
    }
    pObject->Show();
    // Its mark on the map; the reflection shows the piece alone.
    if ( !_pMark && _pController && pScene == _pController->GetSceneLayer() )
    {
        _pMark = _pGraphics->Create3dObject( CString( "DislodgedMark" ), pScene );
        if ( _pMark )
        {
            // The destructor needs this scene to delete the mark.
            _pMarkScene = pScene;
            _pMark->SetLocalMatrix( Placement );
            _pMark->Show();
        }
    }
    return pObject;
}
