#ifndef PALANDRY_GAMEMODEL_ORDERSET_H
#define PALANDRY_GAMEMODEL_ORDERSET_H

// The board of one turn: one TUnit entry per province of a map (a unit with
// its order, or the mark that the province is empty) and the game time.
// Every change is announced to the board's listeners.

#include <vector>

#include "gamemodel/observable.h"
#include "gamemodel/palandryorder.h"
#include "gamemodel/palandrytime.h"
#include "gamemodel/unit.h"

class TLocation;
class TMap;
class TNation;
class TProvince;

class TOrderSetListener
{
public:
    virtual void OnChanged() = 0;
    virtual void OnReadyToResolve() = 0;
    virtual void OnReadyToResolveRetreats() = 0;
    virtual ~TOrderSetListener() {}
};

// The intermediate observable of a board.
class TObservableOrderSet : public CObservable<TOrderSetListener>
{
};

class TOrderSet : public TObservableOrderSet
{
public:
    // One empty entry per province of the map, time year 0 phase 0.
    explicit TOrderSet( TMap* pMap );
    // A copy of units, readiness markers and time, with no listeners.
    TOrderSet( const TOrderSet& Other );
    // Copies units, time and map; keeps its own listeners and readiness
    // markers; then tells its listeners that it changed.
    TOrderSet& operator=( const TOrderSet& Other );
    ~TOrderSet() override;

    // Empty entries again, time year 0 phase 0; nobody is told.
    void Reset();

    TMap* GetMap() const { return _pMap; }
    TPalandryTime GetTime() const { return _Time; }
    void SetTime( const TPalandryTime& Time ) { _Time = Time; }

    // Entry i belongs to the province whose index is i.
    const std::vector<TUnit>& GetUnitArray() const { return _Units; }
    std::vector<TUnit>& GetUnitArray() { return _Units; }
    TUnit& GetUnit( const TProvince* pProvince );
    const TUnit& GetUnit( const TProvince* pProvince ) const;
    TNation* GetUnitNation( const TProvince* pProvince ) const;
    // The province's entry holds a unit standing at exactly this location.
    bool HasUnitAt( const TLocation* pLocation ) const;
    TNation* GetUnitNationAt( const TLocation* pLocation ) const;

    // Replaces the entry of the unit's province; tells the listeners.
    void SetUnit( const TUnit& Unit );
    // Replaces the order of the entry of the order's unit province; tells
    // the listeners. A readiness order (whose subject is the null province)
    // is not stored, so it never overwrites the order of province 0; the
    // listeners are told all the same.
    void SetOrder( const TPalandryOrder& Order );
    // READY_TO_RESOLVE: a marker and OnReadyToResolve;
    // READY_TO_RESOLVE_RETREATS: OnReadyToResolveRetreats; others: nothing.
    void PostReadinessOrder( const TPalandryOrder& Order );
    // Builds a unit and its order from names (types 0 to 5).
    void SetOrderByNames( const CString& NationName, const CString& LocationName, int nOrderType,
                          const CString& ArgumentA, const CString& ArgumentB );

    std::vector<TPalandryOrder> GetMoveOrdersOfNation( const TNation* pNation ) const;
    std::vector<TPalandryOrder> GetOffensiveSupportOrdersOfNation( const TNation* pNation ) const;
    std::vector<TPalandryOrder> GetDefensiveSupportOrdersOfNation( const TNation* pNation ) const;
    std::vector<TPalandryOrder> GetConvoyOrdersOfNation( const TNation* pNation ) const;

    CString GetDebugText() const;

    // Tells the listeners that the board changed.
    void NotifyChanged();

    int GetNoOfReadinessMarkers() const { return static_cast<int>( _ReadinessMarkers.size() ); }

private:
    void BuildUnits();
    std::vector<TPalandryOrder> GetOrdersOfType( int nType, const TNation* pNation ) const;
    int EntryIndex( const TProvince* pProvince ) const;

    TMap* _pMap;
    std::vector<TUnit> _Units;
    std::vector<TNation*> _ReadinessMarkers;
    TPalandryTime _Time;
};

#endif
