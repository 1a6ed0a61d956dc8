#ifndef PALANDRY_GAMEMODEL_PROVINCE_H
#define PALANDRY_GAMEMODEL_PROVINCE_H

// A province is the unit of occupation and ownership. It has one or more
// locations; a province without an army location is a sea province.

#include <cstdint>
#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"
#include "gamemodel/mapset.h"

class CInternationalizedText;
class TLocation;
class TNation;
class TProvince;

// The province's English name (its screen name rendered in English; the
// name itself while no text table is loaded).
CString GetEnglishName( const TProvince* pProvince );

class TProvince : public CPersistent
{
public:
    ~TProvince() override {}

    virtual uint8_t GetId() const = 0;
    virtual const CString& GetName() const = 0;
    // Localised text whose key is the province's name.
    virtual CInternationalizedText GetScreenName() const = 0;
    virtual bool IsSea() const = 0;
    virtual bool IsAdjacentTo( const TProvince* pProvince ) const = 0;
    virtual bool IsSupplyCenter() const = 0;
    virtual TNation* GetHomeNation() const = 0;
    // Without repetitions, in first-seen order.
    virtual const std::vector<TProvince*>& GetAdjacentProvinces() const = 0;
    virtual const std::vector<TProvince*>& GetAdjacentSeaProvinces() const = 0;
    virtual const TProvinceSet& GetAdjacentProvinceSet() const = 0;
    // Provinces reached from its fleet locations / its army locations.
    virtual const TProvinceSet& GetFleetAdjacentProvinceSet() const = 0;
    virtual const TProvinceSet& GetArmyAdjacentProvinceSet() const = 0;
    // Every location that neighbours one of its locations.
    virtual const TLocationSet& GetAdjacentLocationSet() const = 0;
    // In definition order.
    virtual const std::vector<TLocation*>& GetLocations() const = 0;
    virtual const std::vector<TLocation*>& GetArmyLocations() const = 0;
    virtual const std::vector<TLocation*>& GetFleetLocations() const = 0;
    // Localised text whose key is the province's screen name.
    virtual CInternationalizedText GetLocalisedText() const = 0;

    // Other names of the questions above.
    bool IsSecondListEmpty() const { return IsSea(); }
    const TProvinceSet& GetFleetAdjacentProvinces() const { return GetFleetAdjacentProvinceSet(); }
    const TProvinceSet& GetArmyAdjacentProvinces() const { return GetArmyAdjacentProvinceSet(); }
    const TLocationSet& GetBorderLocations() const { return GetAdjacentLocationSet(); }
    // What a convoy path follows: from a sea province every adjacent
    // province (further seas and the shores where it may end), from a land
    // province only the adjacent seas.
    const std::vector<TProvince*>& GetSeaPathNeighbours() const { return GetAdjacentProvinces(); }
    const std::vector<TProvince*>& GetLandPathNeighbours() const { return GetAdjacentSeaProvinces(); }
};

class TStandardProvince : public TProvince
{
public:
    TStandardProvince();
    ~TStandardProvince() override;

    uint8_t GetId() const override { return _nIndex; }
    const CString& GetName() const override { return _Name; }
    CInternationalizedText GetScreenName() const override;
    bool IsSea() const override { return _ArmyLocations.empty(); }
    bool IsAdjacentTo( const TProvince* pProvince ) const override;
    bool IsSupplyCenter() const override { return _bSupplyCenter; }
    TNation* GetHomeNation() const override { return _pHomeNation; }
    const std::vector<TProvince*>& GetAdjacentProvinces() const override { return _AdjacentProvinces; }
    const std::vector<TProvince*>& GetAdjacentSeaProvinces() const override { return _AdjacentSeaProvinces; }
    const TProvinceSet& GetAdjacentProvinceSet() const override { return _AdjacentProvinceSet; }
    const TProvinceSet& GetFleetAdjacentProvinceSet() const override { return _FleetAdjacentProvinces; }
    const TProvinceSet& GetArmyAdjacentProvinceSet() const override { return _ArmyAdjacentProvinces; }
    const TLocationSet& GetAdjacentLocationSet() const override { return _AdjacentLocations; }
    const std::vector<TLocation*>& GetLocations() const override { return _Locations; }
    const std::vector<TLocation*>& GetArmyLocations() const override { return _ArmyLocations; }
    const std::vector<TLocation*>& GetFleetLocations() const override { return _FleetLocations; }
    CInternationalizedText GetLocalisedText() const override;

    const CString& GetScreenNameKey() const { return _ScreenName; }

    void SetId( uint8_t nIndex ) { _nIndex = nIndex; }
    void AddLocation( TLocation* pLocation );
    // Fills the adjacency arrays and sets from the linked locations.
    void ComputeAdjacency();
    void SetSupplyCenter() { _bSupplyCenter = true; }
    void SetHomeNation( TNation* pNation ) { _pHomeNation = pNation; }

    void ReadToken( CParser& Parser, int nKey ) override;

private:
    uint8_t _nIndex;
    CString _Name;
    CString _ScreenName;
    std::vector<TLocation*> _Locations;
    std::vector<TLocation*> _FleetLocations;
    std::vector<TLocation*> _ArmyLocations;
    std::vector<TProvince*> _AdjacentProvinces;
    std::vector<TProvince*> _AdjacentSeaProvinces;
    bool _bSupplyCenter;
    TNation* _pHomeNation;
    TProvinceSet _ArmyAdjacentProvinces;
    TProvinceSet _FleetAdjacentProvinces;
    TProvinceSet _AdjacentProvinceSet;
    TLocationSet _AdjacentLocations;
};

#endif
