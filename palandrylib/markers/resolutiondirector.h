#ifndef PALANDRY_MARKERS_RESOLUTIONDIRECTOR_H
#define PALANDRY_MARKERS_RESOLUTIONDIRECTOR_H

// CResolutionDirector: the playback of one resolved phase. It holds a
// timeline of steps with their start times, starts each step when the
// playback's clock passes its start, can be skipped (every step not yet
// started runs at once) and, when it ends, closes its markers and tells
// its owner once that the playback is done. A fixed-length playback shows
// everything at once when it is finished and then stands for a minute (or
// until it is skipped) whatever its steps. The powers' reactions to the
// steps go to whoever listens for them (the game screen's avatar row).

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <string>

#include "gui/guiobject.h"
#include "markers/playbackreaction.h"
#include "markers/playbackstep.h"
#include "negotiation/expressionset.h"

class CMapMarker;
class CMarkerController;
class CUnitMarker;
class Match;
class TProvince;

class CResolutionDirector
{
public:
    // Told once when the playback has ended (played out or skipped).
    using TDone = std::function<void()>;
    // Told each time a step shows the powers' reactions.
    using TReactionSink = std::function<void( const TReactionTable& )>;
    // Told each time a step swings the camera to its provinces (none: the
    // map's centre); answers whether the view moved.
    using TCameraSink = std::function<bool( const std::vector<TProvince*>& )>;

    // How long a fixed-length playback stands.
    static constexpr float FIXED_LENGTH_SECONDS = 60.0f;
    // The markers that came or stopped stay out of the still picture of
    // the markers while a unit moves or a step that moves one is due within
    // this time.
    static constexpr float HOLD_SECONDS = 0.3f;

    CResolutionDirector( Match* pMatch, CMarkerController* pMarkers, TDone Done, bool bFixedLength = false );
    ~CResolutionDirector();
    CResolutionDirector( const CResolutionDirector& ) = delete;
    CResolutionDirector& operator=( const CResolutionDirector& ) = delete;

    // A step of the timeline, started at the given second.
    void AddStep( float fStart, std::unique_ptr<CResolutionItem> pStep );
    // The unit markers of the phase, by the province the unit stood in.
    void AddUnitMarker( const CExpression& Unit, const CDimension& Context );
    CUnitMarker* FindUnitMarker( const TProvince* pProvince ) const;
    // The order markers shown by the steps. A new one, like a unit that
    // stops, stays out of the still picture of the markers (it is drawn at
    // every frame) until the picture is made again anyway: when the camera
    // swings, or when no unit moves or is about to. Each would otherwise
    // make the picture again on its own.
    void CreateOrderMarker( const CExpression& Order, const CDimension& Context );
    CMapMarker* FindMarker( const CExpression& Order ) const;
    void RemoveMarker( const CExpression& Order );

    // Runs the playback up to the given second; ends it after the last step.
    void SetTime( float fSeconds );
    void RequestSkip( bool bSkip ) { _bSkipRequested = bSkip; }
    bool IsSkipRequested() const { return _bSkipRequested; }
    // A fixed-length playback starts every step now, in timeline order,
    // and stays on the map until it is ended. Any other playback ends here
    // (as EndPlayback).
    void Finish();
    // Every step not started yet runs now (without reactions); the
    // playback ends.
    void EndPlayback();
    bool IsEnded() const { return _bEnded; }
    bool IsFixedLength() const { return _bFixedLength; }
    float GetLength() const;

    void PlaySound( int nSound );

    // How much a supported unit grows with the next support into its
    // province in this playback: 1.3 for the first, then 0.3 more for each.
    float TakeSupportScale( const CString& Province );
    // The scale the next support into each province gives.
    const std::vector<std::pair<CString, float>>& GetSupportOffsets() const { return _SupportOffsets; }

    // The truth of the resolved phase, against which the reactions are
    // found.
    void SetStandingSet( const CExpressionSet& Standing ) { _Standing = Standing; }
    const CExpressionSet& GetStandingSet() const { return _Standing; }
    void SetReactionSink( TReactionSink Sink ) { _ReactionSink = std::move( Sink ); }
    void SetCameraSink( TCameraSink Sink ) { _CameraSink = std::move( Sink ); }
    void PlaceCamera( const std::vector<TProvince*>& Provinces );
    // The provinces the next steps not started yet swing the camera to, in
    // the order they start, up to the first that swings to none (the
    // map's centre) and at most nCount of them.
    std::vector<std::vector<TProvince*>> GetComingPlacements( size_t nCount ) const;
    // Every camera placement asked for, in order.
    const std::vector<std::vector<TProvince*>>& GetCameraPlacements() const { return _CameraPlacements; }
    // False while a skipped playback runs its remaining steps at once: they
    // show their outcome but nobody reacts to them.
    bool ShowsReactions() const { return !_bFinishing && !_bEnded; }
    void ShowReactions( const TReactionTable& Reactions );
    // Every table shown, in order.
    const std::vector<TReactionTable>& GetShownReactions() const { return _ShownReactions; }
    // What the playback did, in order: the kinds of the steps started and
    // the sounds played.
    const std::vector<std::string>& GetStarted() const { return _Started; }
    const std::vector<int>& GetSounds() const { return _Sounds; }
    CMarkerController* GetMarkers() const { return _pMarkers; }
    Match* GetMatch() const { return _pMatch; }

private:
    // One entry of the timeline: an item and the second it starts.
    struct CTimedStep
    {
        float fStart;
        std::unique_ptr<CResolutionItem> pStep;
        bool bStarted = false;
    };
    void StartStep( CTimedStep& Step );
    void End();
    // Lets the markers held out of the still picture in: the order markers
    // shown before the steps started last, and every unit not moving.
    void LetHeldIn();

    Match* _pMatch;
    CMarkerController* _pMarkers;
    TDone _Done;
    std::vector<CTimedStep> _Steps;
    std::vector<std::pair<const TProvince*, CWidgetRef<CUnitMarker>>> _UnitMarkers;
    std::vector<std::pair<std::unique_ptr<CExpression>, CWidgetRef<CMapMarker>>> _OrderMarkers;
    // The order markers held out of the still picture, each with the
    // number of the SetTime that showed it.
    std::vector<std::pair<CWidgetRef<CMapMarker>, uint64_t>> _HeldOut;
    uint64_t _nTimeSet = 0;
    std::vector<std::string> _Started;
    std::vector<int> _Sounds;
    CExpressionSet _Standing;
    TReactionSink _ReactionSink;
    TCameraSink _CameraSink;
    std::vector<std::pair<CString, float>> _SupportOffsets;
    std::vector<std::vector<TProvince*>> _CameraPlacements;
    std::vector<TReactionTable> _ShownReactions;
    bool _bSkipRequested = false;
    bool _bFinishing = false;
    bool _bEnded = false;
    bool _bFixedLength;
};

#endif
