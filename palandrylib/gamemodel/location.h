#ifndef PALANDRY_GAMEMODEL_LOCATION_H
#define PALANDRY_GAMEMODEL_LOCATION_H

// A location is a place where a unit can stand: an army location or a fleet
// location (one per coast). The map creates, links and owns them; after the
// map has finished reading they do not change.

#include <cstdint>
#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"
#include "gamemodel/mapset.h"

class CInternationalizedText;
class TMap;
class TProvince;

class TLocation : public CPersistent
{
public:
    ~TLocation() override {}

    virtual const CString& GetName() const = 0;
    virtual uint16_t GetId() const = 0;
    virtual TProvince* GetProvince() const = 0;
    virtual bool IsFleetLocation() const = 0;
    // In definition order.
    virtual const std::vector<TLocation*>& GetNeighbours() const = 0;
    // The provinces of the neighbours.
    virtual const TProvinceSet& GetNeighbourProvinces() const = 0;
    // The neighbours as a set.
    virtual const TLocationSet& GetNeighbourLocations() const = 0;
    // The provinces of the neighbours' neighbours, less the neighbour provinces.
    virtual const TProvinceSet& GetSecondRingProvinces() const = 0;
    // Every location of every neighbour's province.
    virtual const TLocationSet& GetNeighbourProvinceLocations() const = 0;
    virtual bool IsNeighbour( const TLocation* pLocation ) const = 0;
    virtual bool HasNeighbourInProvince( const TProvince* pProvince ) const = 0;
    virtual CInternationalizedText GetScreenName() const = 0;

    // Other names of the questions above.
    bool HasNeighbourWithId( const TProvince* pProvince ) const { return HasNeighbourInProvince( pProvince ); }
    const TProvinceSet& GetReachableProvinces() const { return GetNeighbourProvinces(); }
    const TLocationSet& GetNeighbourSet() const { return GetNeighbourLocations(); }
    const TLocationSet& GetSurroundingLocations() const { return GetNeighbourProvinceLocations(); }
};

class TStandardLocation : public TLocation
{
public:
    TStandardLocation();
    ~TStandardLocation() override;

    const CString& GetName() const override { return _Name; }
    uint16_t GetId() const override { return _nIndex; }
    TProvince* GetProvince() const override { return _pProvince; }
    bool IsFleetLocation() const override { return _bFleet; }
    const std::vector<TLocation*>& GetNeighbours() const override { return _Neighbours; }
    const TProvinceSet& GetNeighbourProvinces() const override { return _NeighbourProvinces; }
    const TLocationSet& GetNeighbourLocations() const override { return _NeighbourLocations; }
    const TProvinceSet& GetSecondRingProvinces() const override { return _SecondRingProvinces; }
    const TLocationSet& GetNeighbourProvinceLocations() const override { return _NeighbourProvinceLocations; }
    bool IsNeighbour( const TLocation* pLocation ) const override;
    bool HasNeighbourInProvince( const TProvince* pProvince ) const override;
    CInternationalizedText GetScreenName() const override;

    const CString& GetScreenNameKey() const { return _ScreenName; }
    CString GetProvinceName() const { return _ProvinceName; }
    const std::vector<CString>& GetNeighbourNames() const { return _NeighbourNames; }

    void SetId( uint16_t nIndex ) { _nIndex = nIndex; }
    // Resolves the province and the neighbours through the map. With a
    // restriction list only neighbours in listed provinces are kept.
    void Link( TMap* pMap, const TProvinceNameList* pRestriction );
    // Fills the neighbour sets. Runs after every location has been linked.
    void ComputeNeighbourSets();
    // Fills the second ring. Runs after ComputeNeighbourSets has run for
    // every location, so the result does not depend on the list order.
    void ComputeSecondRing();
    // Both steps at once, for a location whose neighbours are complete.
    void ComputeSets();

    void ReadToken( CParser& Parser, int nKey ) override;

private:
    uint16_t _nIndex;
    bool _bFleet;
    CString _Name;
    CString _ProvinceName;
    TProvince* _pProvince;
    std::vector<CString> _NeighbourNames;
    std::vector<TLocation*> _Neighbours;
    TProvinceSet _NeighbourProvinces;
    TLocationSet _NeighbourLocations;
    TProvinceSet _SecondRingProvinces;
    TLocationSet _NeighbourProvinceLocations;
    CString _ScreenName;
};

#endif
