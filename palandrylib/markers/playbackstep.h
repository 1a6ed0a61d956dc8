#ifndef PALANDRY_MARKERS_PLAYBACKSTEP_H
#define PALANDRY_MARKERS_PLAYBACKSTEP_H

// The steps of a turn's playback. Each stands for one fact of the resolved
// phase and does its whole visible work when started: it puts an order on
// the map, slides a unit, takes a failed order away or marks a support,
// plays its sound and lets the powers' avatars react.

#include <memory>
#include <vector>

#include "negotiation/language.h"

class CExpression;
class CResolutionDirector;
class TNation;
class TProvince;

// Sounds of the playback.
enum EPlaybackSound
{
    SOUND_PLAYBACK_FAILED = 60,
    SOUND_PLAYBACK_CONVOY = 61,
    SOUND_PLAYBACK_FLEET_MOVE = 68,
    SOUND_PLAYBACK_ARMY_MOVE = 69,
    SOUND_PLAYBACK_SUPPORT = 70,
    SOUND_PLAYBACK_RETREAT = 71
};

// What the playback's timeline runs: started once when its time comes, it
// lasts its duration and stands for its expression (an order, or none).
class CResolutionItem
{
public:
    virtual ~CResolutionItem() = default;
    virtual void Start( CResolutionDirector& Director ) = 0;
    virtual float GetDuration() const = 0;
    virtual const CExpression* GetExpression() const = 0;
    // The provinces the camera swings to when the item starts.
    virtual std::vector<TProvince*> GetInvolvedProvinces() const = 0;
    // The kind, for the order of the timeline and the tests.
    virtual const char* GetKind() const = 0;
    // Whether the item may set a unit sliding (or growing) when it starts.
    virtual bool MovesUnits() const { return false; }
};

// A step of the resolved phase, with its own copy of its order.
class CResolutionStep : public CResolutionItem
{
public:
    CResolutionStep( const CExpression& Order, const CDimension& Context, float fDuration );
    // A step without an order of its own.
    CResolutionStep( const CDimension& Context, float fDuration );
    virtual ~CResolutionStep();
    CResolutionStep( const CResolutionStep& ) = delete;
    CResolutionStep& operator=( const CResolutionStep& ) = delete;

    float GetDuration() const override { return _fDuration; }
    // The order shown, or null.
    const CExpression* GetExpression() const override { return _pOrder.get(); }
    const CDimension& GetContext() const { return _Context; }
    // The nation whose order or reaction it is: the one of the context.
    TNation* GetNation() const;
    // The provinces the camera swings to when the step starts: a move's
    // two, the province of any other order's unit, none without an order.
    std::vector<TProvince*> GetInvolvedProvinces() const override;

protected:
    // The camera swings to the step's provinces, and the avatars react to
    // the step's order given by the nation; the null nation clears their
    // reactions. A playback that stands whole (fixed length) or is being
    // skipped does neither.
    void React( CResolutionDirector& Director, TNation* pNation ) const;

    std::unique_ptr<CExpression> _pOrder;
    CDimension _Context;
    float _fDuration;
};

// The order appears on the map.
class CShowOrder : public CResolutionStep
{
public:
    CShowOrder( const CExpression& Order, const CDimension& Context ) : CResolutionStep( Order, Context, 1.0f ) {}
    void Start( CResolutionDirector& Director ) override;
    const char* GetKind() const override { return "show"; }
};

// A moving or retreating unit slides to its destination.
class CAnimateMove : public CResolutionStep
{
public:
    static constexpr float SLIDE_SECONDS = 0.8f;
    CAnimateMove( const CExpression& Order, const CDimension& Context ) : CResolutionStep( Order, Context, 0.9f ) {}
    void Start( CResolutionDirector& Director ) override;
    // The slide itself never moves the camera.
    std::vector<TProvince*> GetInvolvedProvinces() const override { return {}; }
    const char* GetKind() const override { return "move"; }
    bool MovesUnits() const override { return true; }
};

// A failed order leaves the map (a bounce, a cut support, a dislodged
// convoy); the unit of a failed move goes back.
class CRemoveOrder : public CResolutionStep
{
public:
    CRemoveOrder( const CExpression& Order, const CDimension& Context ) : CResolutionStep( Order, Context, 1.0f ) {}
    void Start( CResolutionDirector& Director ) override;
    const char* GetKind() const override { return "remove"; }
    bool MovesUnits() const override { return true; }
};

// A successful support or a build is marked.
class CAnimateSupport : public CResolutionStep
{
public:
    CAnimateSupport( const CExpression& Order, const CDimension& Context ) : CResolutionStep( Order, Context, 1.0f ) {}
    void Start( CResolutionDirector& Director ) override;
    const char* GetKind() const override { return "support"; }
    bool MovesUnits() const override { return true; }
};

// A strongly supported attack: its nation's avatar rejoices.
class CNationReaction : public CResolutionStep
{
public:
    explicit CNationReaction( const CDimension& Context ) : CResolutionStep( Context, 1.0f ) {}
    void Start( CResolutionDirector& Director ) override;
    const char* GetKind() const override { return "reaction"; }
};

#endif
