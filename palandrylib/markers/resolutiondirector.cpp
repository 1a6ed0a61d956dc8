/*
 * Runs a playback against a clock kept by the caller. Steps and unit markers are laid out first;
 * each SetTime then starts the steps that have come due, and these call back into the director for
 * markers, camera, sounds and reactions. New order markers and units that have moved wait outside
 * the still picture until a camera swing or a quiet moment lets them in together. The playback
 * ends once, by running out or by being cut short, which closes its markers and calls the
 * callback.
 */
#include "markers/resolutiondirector.h"

#include <algorithm>

#include "gamemodel/location.h"
#include "markers/mapmarker.h"
#include "markers/markercontroller.h"
#include "markers/unitmarker.h"
#include "negotiation/expressions.h"
#include "system/sound.h"

CResolutionDirector::CResolutionDirector( Match* pMatch, CMarkerController* pMarkers, TDone Done, bool bFixedLength )
    : _pMatch( pMatch ), _pMarkers( pMarkers ), _Done( std::move( Done ) ), _bFixedLength( bFixedLength )
{
}

// Dropping a director before its end closes the markers too, but does not call _Done.
CResolutionDirector::~CResolutionDirector()
{
    for ( auto& Entry : _UnitMarkers )
        if ( CUnitMarker* pMarker = Entry.second.Get() )
            pMarker->Close();
    for ( auto& Entry : _OrderMarkers )
        if ( CMapMarker* pMarker = Entry.second.Get() )
            pMarker->Close();
}

void CResolutionDirector::AddStep( float fStart, std::unique_ptr<CResolutionItem> pStep )
{
    CTimedStep Step;
    Step.fStart = fStart;
    Step.pStep = std::move( pStep );
    _Steps.push_back( std::move( Step ) );
}

void CResolutionDirector::AddUnitMarker( const CExpression& Unit, const CDimension& Context )
{
    const TProvince* pProvince = Unit.GetUnitProvince();
    if ( !pProvince && dynamic_cast<const CUnitExpression*>( &Unit ) )
    {
        const TLocation* pLocation = static_cast<const CUnitExpression&>( Unit ).GetLocation();
        pProvince = pLocation ? pLocation->GetProvince() : nullptr;
    }
    // One marker per province: the first unit added keeps it. With no marker controller the
    // playback has no markers, but its steps still run.
    if ( !pProvince || FindUnitMarker( pProvince ) || !_pMarkers )
        return;
    if ( auto* pMarker = dynamic_cast<CUnitMarker*>( _pMarkers->AddMarker( Unit, Context ) ) )
    {
        pMarker->HoldAfterMotion( true );
        _UnitMarkers.emplace_back( pProvince, CWidgetRef<CUnitMarker>( pMarker ) );
    }
}

// The key is the province where the unit stood when it was added. It does not change when the unit
// slides, so a moved unit is found by its origin and not by its destination.
CUnitMarker* CResolutionDirector::FindUnitMarker( const TProvince* pProvince ) const
{
    for ( const auto& Entry : _UnitMarkers )
        if ( Entry.first == pProvince )
            return Entry.second.Get();
    return nullptr;
}

void CResolutionDirector::CreateOrderMarker( const CExpression& Order, const CDimension& Context )
{
    if ( !_pMarkers )
        return;
    CMapMarker* pMarker = _pMarkers->AddMarker( Order, Context );
    if ( pMarker )
    {
        pMarker->KeepOutOfStillPicture( true );
        _HeldOut.emplace_back( CWidgetRef<CMapMarker>( pMarker ), _nTimeSet );
    }
    // Filed even when no marker was made; FindMarker then gives null and RemoveMarker does
    // nothing.
    _OrderMarkers.emplace_back( std::unique_ptr<CExpression>( Order.Clone() ), CWidgetRef<CMapMarker>( pMarker ) );
}

CMapMarker* CResolutionDirector::FindMarker( const CExpression& Order ) const
{
    for ( const auto& Entry : _OrderMarkers )
        if ( Entry.first->Equals( Order ) )
            return Entry.second.Get();
    return nullptr;
}

void CResolutionDirector::RemoveMarker( const CExpression& Order )
{
    if ( CMapMarker* pMarker = FindMarker( Order ) )
        pMarker->Close();
}

// The latest end counts, not the last step added: a show at 3.0 lasting 1.0 ends at 4.0, but a
// slide at 3.2 lasting 0.9 makes the length 4.1. Without steps it is 0.
float CResolutionDirector::GetLength() const
{
    if ( _bFixedLength )
        return FIXED_LENGTH_SECONDS;
    float fLength = 0.0f;
    for ( const CTimedStep& Step : _Steps )
        fLength = std::max( fLength, Step.fStart + Step.pStep->GetDuration() );
    return fLength;
}

void CResolutionDirector::PlaySound( int nSound )
{
    _Sounds.push_back( nSound );
    if ( CSound* pSound = GetSound() )
        pSound->Play( nSound );
}

float CResolutionDirector::TakeSupportScale( const CString& Province )
{
    for ( auto It = _SupportOffsets.begin(); It != _SupportOffsets.end(); ++It )
        if ( It->first == Province )
        {
            // The first call for a province returns 1.3 and stores 1.6; the second returns 1.6 and
            // stores 1.9. The value is read before the erase, which invalidates It, and the loop
            // is left at once.
            const float fScale = It->second;
            _SupportOffsets.erase( It );
            _SupportOffsets.emplace_back( Province, fScale + 0.3f );
            return fScale;
        }
    _SupportOffsets.emplace_back( Province, 1.6f );
    return 1.3f;
}

void CResolutionDirector::PlaceCamera( const std::vector<TProvince*>& Provinces )
{
    _CameraPlacements.push_back( Provinces );
    // A swing makes the still picture again: what waited joins it then.
    if ( _CameraSink && _CameraSink( Provinces ) )
        LetHeldIn();
}

void CResolutionDirector::LetHeldIn()
{
    // An order marker shown by the steps just started has not settled: it
    // would make the picture again a moment later.
    const auto Settled = [this]( const std::pair<CWidgetRef<CMapMarker>, uint64_t>& Held ) {
        // A marker made during the fifth SetTime carries 5: 5 < 5 keeps it out for that call, 5 <
        // 6 lets it in from the next one on.
        return Held.second < _nTimeSet;
    };
    for ( const auto& Held : _HeldOut )
        if ( CMapMarker* pMarker = Held.first.Get(); pMarker && Settled( Held ) )
            pMarker->KeepOutOfStillPicture( false );
    _HeldOut.erase( std::remove_if( _HeldOut.begin(), _HeldOut.end(),
                                    [&]( const auto& Held ) { return !Held.first.Get() || Settled( Held ); } ),
                    _HeldOut.end() );
    for ( auto& Entry : _UnitMarkers )
        if ( CUnitMarker* pMarker = Entry.second.Get() )
            pMarker->LetIntoStillPicture();
}

std::vector<std::vector<TProvince*>> CResolutionDirector::GetComingPlacements( size_t nCount ) const
{
    std::vector<const CTimedStep*> Coming;
    for ( const CTimedStep& Step : _Steps )
        if ( !Step.bStarted )
            Coming.push_back( &Step );
    std::stable_sort( Coming.begin(), Coming.end(),
                      []( const CTimedStep* a, const CTimedStep* b ) { return a->fStart < b->fStart; } );
    std::vector<std::vector<TProvince*>> Placements;
    for ( const CTimedStep* pStep : Coming )
    {
        if ( Placements.size() >= nCount )
            break;
        // A slide moves no camera; a step with no order of its own swings
        // to the whole map.
        if ( dynamic_cast<const CAnimateMove*>( pStep->pStep.get() ) )
            continue;
        std::vector<TProvince*> Provinces = pStep->pStep->GetInvolvedProvinces();
        // Stops rather than skips, so that the result is an unbroken run of the next swings.
        if ( Provinces.empty() )
            break;
        Placements.push_back( std::move( Provinces ) );
    }
    return Placements;
}

void CResolutionDirector::ShowReactions( const TReactionTable& Reactions )
{
    _ShownReactions.push_back( Reactions );
    if ( _ReactionSink )
        _ReactionSink( Reactions );
}

void CResolutionDirector::StartStep( CTimedStep& Step )
{
    // Marked before Start runs, so that a call back into the timeline from the step cannot start
    // it again.
    Step.bStarted = true;
    _Started.push_back( Step.pStep->GetKind() );
    Step.pStep->Start( *this );
}

void CResolutionDirector::SetTime( float fSeconds )
{
    if ( _bEnded )
        return;
    // A skip takes effect at the next SetTime: the steps left are all started in this one call and
    // the playback ends.
    if ( _bSkipRequested )
    {
        EndPlayback();
        return;
    }
    // Everything of a fixed-length playback was shown when it was
    // finished: only its time can run out.
    if ( _bFixedLength )
    {
        if ( fSeconds > GetLength() )
            End();
        return;
    }
    // In order of their starts; steps with the same start keep the order
    // in which they were laid out.
    ++_nTimeSet;
    // A jump from 0.5 to 2.3 starts the steps at 1.0, 1.2 and 2.0 in that order within one call;
    // going back in time starts nothing again.
    std::vector<CTimedStep*> Due;
    for ( CTimedStep& Step : _Steps )
        if ( !Step.bStarted && Step.fStart <= fSeconds )
            Due.push_back( &Step );
    std::stable_sort( Due.begin(), Due.end(), []( const CTimedStep* a, const CTimedStep* b ) { return a->fStart < b->fStart; } );
    for ( CTimedStep* pStep : Due )
        StartStep( *pStep );
    // Tested after the due steps have started, so a late call does not lose the last ones. The
    // comparison is strict: at exactly the length the playback still runs.
    if ( fSeconds > GetLength() )
    {
        End();
        return;
    }
    // Nothing moves and nothing is about to: what waited joins the picture
    // in one making of it. While units move the picture holds only part of
    // the markers anyway (and the map's names are drawn at every frame):
    // what stopped waits there for a motion due a moment later.
    const bool bMoving = std::any_of( _UnitMarkers.begin(), _UnitMarkers.end(), []( const auto& Entry ) {
        return Entry.second.Get() && Entry.second.Get()->IsMoving();
    } );
    const bool bDue = std::any_of( _Steps.begin(), _Steps.end(), [fSeconds]( const CTimedStep& Step ) {
        return !Step.bStarted && Step.fStart <= fSeconds + HOLD_SECONDS && Step.pStep->MovesUnits();
    } );
    if ( !bMoving && !bDue )
        LetHeldIn();
}

void CResolutionDirector::Finish()
{
    // An ordinary playback is run to its end here. A fixed-length one only has its steps started,
    // in the order they were added, and goes on until SetTime passes its length; a second call
    // finds nothing left to start.
    if ( !_bFixedLength )
    {
        EndPlayback();
        return;
    }
    if ( _bEnded )
        return;
    for ( CTimedStep& Step : _Steps )
        if ( !Step.bStarted )
            StartStep( Step );
}

void CResolutionDirector::EndPlayback()
{
    if ( _bEnded )
        return;
    {
        _bFinishing = true;
        std::vector<CTimedStep*> Left;
        for ( CTimedStep& Step : _Steps )
            if ( !Step.bStarted )
                Left.push_back( &Step );
        // Order matters even with no time between the steps: a removal started before its show
        // would find no marker to close.
        std::stable_sort( Left.begin(), Left.end(),
                          []( const CTimedStep* a, const CTimedStep* b ) { return a->fStart < b->fStart; } );
        for ( CTimedStep* pStep : Left )
            StartStep( *pStep );
    }
    End();
}

void CResolutionDirector::End()
{
    if ( _bEnded )
        return;
    // Set first, so that Finish or SetTime called from the callback returns at once and _Done runs
    // only once.
    _bEnded = true;
    for ( auto& Entry : _UnitMarkers )
        if ( CUnitMarker* pMarker = Entry.second.Get() )
            pMarker->Close();
    for ( auto& Entry : _OrderMarkers )
        if ( CMapMarker* pMarker = Entry.second.Get() )
            pMarker->Close();
    if ( _Done )
        _Done();
}
