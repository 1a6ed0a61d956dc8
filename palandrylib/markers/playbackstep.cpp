/*
 * Does the map work of the playback's steps, all of it through the director that starts them. A
 * step keeps only a copy of its order and its context; markers, camera, sounds and avatar
 * reactions are reached through the director. One step makes an order's marker and a later one
 * finds it again through an equal order, so showing must come before removing. Units are looked up
 * by the province they set out from, even after they have slid away.
 */
#include "markers/playbackstep.h"

#include "gamemodel/location.h"
#include "graphics/graphicalobject.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"
#include "map3d/graphicalmap.h"
#include "markers/playbackreaction.h"
#include "markers/resolutiondirector.h"
#include "markers/draggableitem.h"
#include "markers/unitmarker.h"
#include "negotiation/expressions.h"

namespace
{
// Where the unit of a move or retreat starts and where it goes.
bool GetJourney( const CExpression& Order, const TLocation*& pFrom, const TLocation*& pTo )
{
    // On false the two pointers may be half set, so callers read them only after a true result.
    if ( const auto* pMove = dynamic_cast<const CMoveExpression*>( &Order ) )
    {
        pFrom = pMove->GetUnit().GetLocation();
        pTo = pMove->GetDestination();
        return pFrom && pTo;
    }
    if ( const auto* pRetreat = dynamic_cast<const CRetreatExpression*>( &Order ) )
    {
        pFrom = pRetreat->GetDislodgedUnit().GetLocation();
        pTo = pRetreat->GetDestination();
        return pFrom && pTo;
    }
    return false;
}
}

CResolutionStep::CResolutionStep( const CExpression& Order, const CDimension& Context, float fDuration )
    : _pOrder( Order.Clone() ), _Context( Context ), _fDuration( fDuration )
{
}

// _pOrder stays null here, so a class built this way must not use *_pOrder in its Start, as the
// order steps do without a test.
CResolutionStep::CResolutionStep( const CDimension& Context, float fDuration ) : _Context( Context ), _fDuration( fDuration )
{
}

CResolutionStep::~CResolutionStep() = default;

// A context with no recipient, or with several, names no single nation and gives null, for which
// FindReactions returns an empty table.
TNation* CResolutionStep::GetNation() const
{
    const auto& Nations = _Context.GetRecipients().GetNations();
    return Nations.GetSize() == 1 ? Nations[0].Get() : nullptr;
}

std::vector<TProvince*> CResolutionStep::GetInvolvedProvinces() const
{
    std::vector<TProvince*> Provinces;
    if ( !_pOrder )
        return Provinces;
    // Agreements and dislodged units stand nowhere the camera would go.
    if ( dynamic_cast<const CDislodgedUnitExpression*>( _pOrder.get() ) || dynamic_cast<const CNonAggressionPactExpression*>( _pOrder.get() ) ||
         dynamic_cast<const CAllianceExpression*>( _pOrder.get() ) || dynamic_cast<const COffensiveAllianceExpression*>( _pOrder.get() ) ||
         dynamic_cast<const CInDebtExpression*>( _pOrder.get() ) )
        return Provinces;
    // A move is the one order with two provinces, its start first and its destination second; an
    // end without a province is left out.
    if ( const auto* pMove = dynamic_cast<const CMoveExpression*>( _pOrder.get() ) )
    {
        for ( const TLocation* pLocation : { pMove->GetUnit().GetLocation(), pMove->GetDestination() } )
            if ( pLocation && pLocation->GetProvince() )
                Provinces.push_back( pLocation->GetProvince() );
        return Provinces;
    }
    if ( TProvince* pProvince = _pOrder->GetUnitProvince() )
        Provinces.push_back( pProvince );
    return Provinces;
}

// The camera is placed before the reactions are shown. Without an order or a match an empty table
// is still sent, so that the previous step's reactions do not linger.
void CResolutionStep::React( CResolutionDirector& Director, TNation* pNation ) const
{
    if ( !Director.ShowsReactions() || Director.IsFixedLength() )
        return;
    Director.PlaceCamera( GetInvolvedProvinces() );
    Match* pGame = Director.GetMatch();
    if ( !_pOrder || !pGame )
        Director.ShowReactions( {} );
    else
        Director.ShowReactions( FindReactions( *_pOrder, pNation, *pGame, Director.GetStandingSet(), _Context.GetTurn() ) );
}

void CShowOrder::Start( CResolutionDirector& Director )
{
    // Made before React, whose camera swing can let waiting markers into the still picture; this
    // one carries the current time stamp and so keeps waiting.
    Director.CreateOrderMarker( *_pOrder, _Context );
    // A moving unit slides a moment later: it leaves the picture of the
    // still markers now, with the camera's move that makes it again anyway.
    const TLocation* pFrom = nullptr;
    const TLocation* pTo = nullptr;
    if ( GetJourney( *_pOrder, pFrom, pTo ) )
        if ( CUnitMarker* pUnit = Director.FindUnitMarker( pFrom->GetProvince() ) )
            pUnit->ExpectMotion();
    React( Director, GetNation() );
}

void CNationReaction::Start( CResolutionDirector& Director )
{
    if ( !Director.ShowsReactions() || Director.IsFixedLength() )
        return;
    // The whole map: the camera swings to its centre.
    Director.PlaceCamera( {} );
    Director.ShowReactions( StrongAttackReaction( GetNation() ) );
}

void CAnimateMove::Start( CResolutionDirector& Director )
{
    const TLocation* pFrom = nullptr;
    const TLocation* pTo = nullptr;
    if ( !GetJourney( *_pOrder, pFrom, pTo ) )
        return;
    const bool bRetreat = dynamic_cast<const CRetreatExpression*>( _pOrder.get() ) != nullptr;
    if ( CUnitMarker* pUnit = Director.FindUnitMarker( pFrom->GetProvince() ) )
    {
        SMotion Motion;
        Motion.End = pUnit->GetSceneObject() ? pUnit->GetSceneObject()->GetLocalMatrix() : CMatrix();
        if ( CGraphicalMap* pMap = pUnit->GetMap() )
            Motion.End = pMap->GetObjectMatrix( pTo );
        // The slide takes 0.8 s and the step 0.9 s, so the slide is due to end 0.1 s before the
        // step is over.
        Motion.fDuration = SLIDE_SECONDS;
        Motion.bFromCurrent = true;
        pUnit->StartMotion( Motion );
    }
    // A unit without a marker is not animated; the sound still plays.
    Director.PlaySound( bRetreat ? SOUND_PLAYBACK_RETREAT
                                 : pFrom->IsFleetLocation() ? SOUND_PLAYBACK_FLEET_MOVE : SOUND_PLAYBACK_ARMY_MOVE );
}

void CRemoveOrder::Start( CResolutionDirector& Director )
{
    // A failure: whatever the avatars showed is over.
    React( Director, nullptr );
    Director.RemoveMarker( *_pOrder );
    // A failed move takes its unit back where it stood.
    const TLocation* pFrom = nullptr;
    const TLocation* pTo = nullptr;
    // A support or convoy has no journey, so only its marker goes. The unit is still filed under
    // its starting province, which is why pFrom finds it after the slide.
    if ( GetJourney( *_pOrder, pFrom, pTo ) )
        if ( CUnitMarker* pUnit = Director.FindUnitMarker( pFrom->GetProvince() ) )
            if ( CGraphicalMap* pMap = pUnit->GetMap() )
            {
                SMotion Motion;
                Motion.End = pMap->GetObjectMatrix( pFrom );
                Motion.fDuration = CAnimateMove::SLIDE_SECONDS;
                Motion.bFromCurrent = true;
                pUnit->StartMotion( Motion );
            }
    Director.PlaySound( SOUND_PLAYBACK_FAILED );
}

void CAnimateSupport::Start( CResolutionDirector& Director )
{
    React( Director, GetNation() );
    // The supported unit grows where it stands, more with every support
    // into its province.
    const CUnitExpression* pSupported = nullptr;
    // Any other order, such as a convoy, leaves pSupported null: no unit grows, and only the
    // reactions and the sound mark it.
    if ( const auto* pAttack = dynamic_cast<const COffensiveSupportExpression*>( _pOrder.get() ) )
        pSupported = &pAttack->GetMove().GetUnit();
    else if ( const auto* pDefence = dynamic_cast<const CDefensiveSupportExpression*>( _pOrder.get() ) )
        pSupported = &pDefence->GetSupported();
    if ( pSupported && pSupported->GetLocation() )
        if ( CUnitMarker* pUnit = Director.FindUnitMarker( pSupported->GetLocation()->GetProvince() ) )
            if ( CGraphicalObject* pObject = pUnit->GetSceneObject() )
            {
                // Taken only once a marker with a scene object is found, since each call raises
                // the province's next factor: 1.3, then 1.6, then 1.9. The province cannot be null
                // here, because AddUnitMarker files no marker without one.
                const float fScale = Director.TakeSupportScale( pSupported->GetLocation()->GetProvince()->GetName() );
                SMotion Motion;
                Motion.End = pObject->GetLocalMatrix();
                if ( CGraphicalMap* pMap = pUnit->GetMap() )
                    Motion.End = pMap->GetObjectMatrix( pSupported->GetLocation() );
                // Only the 3 by 3 part is scaled; the other entries stay as they are. With a map
                // the matrix was just fetched anew, so a second support gives 1.6 times that size
                // and not 1.3 times 1.6, which is 2.08.
                for ( int nRow = 0; nRow < 3; ++nRow )
                    for ( int nColumn = 0; nColumn < 3; ++nColumn )
                        Motion.End.m[nRow][nColumn] *= fScale;
                Motion.fDuration = CAnimateMove::SLIDE_SECONDS;
                Motion.bFromCurrent = true;
                pUnit->StartMotion( Motion );
            }
    Director.PlaySound( dynamic_cast<const CConvoyExpression*>( _pOrder.get() ) ? SOUND_PLAYBACK_CONVOY
                                                                                  : SOUND_PLAYBACK_SUPPORT );
}
