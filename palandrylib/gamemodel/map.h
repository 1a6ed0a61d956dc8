#ifndef PALANDRY_GAMEMODEL_MAP_H
#define PALANDRY_GAMEMODEL_MAP_H

// The map: locations, provinces, nations and supply centres read from a map
// definition, linked and numbered once, with precomputed sets for the
// adjacency questions that play asks often. A restricted map keeps only the
// provinces of a list (with their locations and supply centres) and no
// nations.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"
#include "gamemodel/location.h"
#include "gamemodel/mapset.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"
#include "gamemodel/supplycenter.h"

class TMap : public CPersistent
{
public:
    ~TMap() override {}

    // The null objects: absence of a location and of a province. Their index
    // is 0 like the first real ones; tell them apart by identity.
    static TLocation* GetNullLocation();
    static TProvince* GetNullProvince();

    // In index order.
    virtual const std::vector<TProvince*>& GetProvinces() const = 0;
    // In list order (index order for an unrestricted map).
    virtual const std::vector<TLocation*>& GetLocations() const = 0;
    // TNation::Null() followed by the real nations.
    virtual const std::vector<TNation*>& GetNationsWithNull() const = 0;
    virtual const std::vector<TNation*>& GetNations() const = 0;
    virtual const std::vector<TSupplyCenter*>& GetSupplyCenters() const = 0;
    virtual const TProvinceSet& GetSupplyCenterProvinces() const = 0;
    virtual const TLocationSet& GetSupplyCenterLocations() const = 0;
    // By name: the last object with exactly that name; an unknown name raises
    // CException ("Unknown location: " and the name, and so on).
    virtual TLocation* GetLocation( const CString& Name ) const = 0;
    // By index: the location with that index; an index the map does not hold
    // (none of its kept locations has it) is reported through the assertion
    // and raises CException ("Unknown location: #" and the index).
    virtual TLocation* GetLocation( uint16_t nIndex ) const = 0;
    virtual TProvince* GetProvince( const CString& Name ) const = 0;
    // By index; an index at or beyond the number of provinces is reported
    // through the assertion and raises CException.
    virtual TProvince* GetProvince( uint8_t nIndex ) const = 0;
    virtual TNation* GetNation( const CString& Name ) const = 0;
    // By numeric id (0 is the null nation); an id the map does not hold
    // raises CException ("Unknown nation: " and the id).
    virtual TNation* GetNation( const TNumericId& Id ) const = 0;
    virtual TSupplyCenter* GetSupplyCenter( const CString& Name ) const = 0;
    // Union of the fleet- / army-adjacent province sets of the members.
    virtual TProvinceSet GetFleetAdjacentProvinces( const TProvinceSet& Provinces ) const = 0;
    virtual TProvinceSet GetArmyAdjacentProvinces( const TProvinceSet& Provinces ) const = 0;
    virtual const TLocationSet& GetArmyLocations() const = 0;
    virtual const TLocationSet& GetFleetLocations() const = 0;
    virtual TProvinceSet GetProvincesOfLocations( const TLocationSet& Locations ) const = 0;
    virtual const TProvinceSet& GetSeaProvinces() const = 0;
    virtual const TLocationSet& GetSeaLocations() const = 0;

    // Other names of the questions above.
    TProvinceSet GetFleetReach( const TProvinceSet& Provinces ) const { return GetFleetAdjacentProvinces( Provinces ); }
    TProvinceSet GetArmyReach( const TProvinceSet& Provinces ) const { return GetArmyAdjacentProvinces( Provinces ); }
    TProvinceSet GetProvincesOf( const TLocationSet& Locations ) const { return GetProvincesOfLocations( Locations ); }

    // By name without raising: the last object with exactly that name (letter
    // case counts), or null. Once the map is finished these answer from hash
    // indexes; before that they search the lists.
    TLocation* FindLocationByName( const CString& Name ) const;
    TProvince* FindProvinceByName( const CString& Name ) const;
    // The null nation included, as in GetNationsWithNull.
    TNation* FindNationByName( const CString& Name ) const;

protected:
    // Indexes the current lists by name (a later object shadows an earlier
    // one of the same name). The lists must not change afterwards unless the
    // indexes are built again or dropped.
    void BuildNameIndexes();
    void DropNameIndexes();

private:
    std::unordered_map<CString, TLocation*> _LocationsByName;
    std::unordered_map<CString, TProvince*> _ProvincesByName;
    std::unordered_map<CString, TNation*> _NationsByName;
    bool _bNameIndexesBuilt = false;
};

class TStandardMap : public TMap, public CCreator
{
public:
    TStandardMap();
    // Restricted to the listed provinces; the list is copied.
    explicit TStandardMap( const TProvinceNameList& Restriction );
    ~TStandardMap() override;

    TStandardMap( const TStandardMap& ) = delete;
    TStandardMap& operator=( const TStandardMap& ) = delete;

    const std::vector<TProvince*>& GetProvinces() const override { return _Provinces; }
    const std::vector<TLocation*>& GetLocations() const override { return _Locations; }
    const std::vector<TNation*>& GetNationsWithNull() const override { return _Nations; }
    const std::vector<TNation*>& GetNations() const override { return _RealNations; }
    const std::vector<TSupplyCenter*>& GetSupplyCenters() const override { return _SupplyCenters; }
    const TProvinceSet& GetSupplyCenterProvinces() const override { return _SupplyCenterProvinces; }
    const TLocationSet& GetSupplyCenterLocations() const override { return _SupplyCenterLocations; }
    TLocation* GetLocation( const CString& Name ) const override;
    TLocation* GetLocation( uint16_t nIndex ) const override;
    TProvince* GetProvince( const CString& Name ) const override;
    TProvince* GetProvince( uint8_t nIndex ) const override;
    TNation* GetNation( const CString& Name ) const override;
    TNation* GetNation( const TNumericId& Id ) const override;
    TSupplyCenter* GetSupplyCenter( const CString& Name ) const override;
    TProvinceSet GetFleetAdjacentProvinces( const TProvinceSet& Provinces ) const override;
    TProvinceSet GetArmyAdjacentProvinces( const TProvinceSet& Provinces ) const override;
    const TLocationSet& GetArmyLocations() const override { return _ArmyLocations; }
    const TLocationSet& GetFleetLocations() const override { return _FleetLocations; }
    TProvinceSet GetProvincesOfLocations( const TLocationSet& Locations ) const override;
    const TProvinceSet& GetSeaProvinces() const override { return _SeaProvinces; }
    const TLocationSet& GetSeaLocations() const override { return _SeaLocations; }

    bool IsRestricted() const { return _bRestricted; }
    const TProvinceNameList* GetRestrictionList() const { return _bRestricted ? &_Restriction : nullptr; }
    // True once the map has been linked and numbered without error.
    bool IsFinished() const { return _bFinished; }

    void ReadToken( CParser& Parser, int nKey ) override;
    // Links and numbers the map; raises CException on an unknown name, on
    // neighbours that are not mutual and on more objects than the sets hold.
    void OnEnd() override;
    CPersistent* Create( CParser& Parser, int nKey ) override;
    CPersistent* CreateByKey( CParser& Parser, int nKey ) { return Create( Parser, nKey ); }

private:
    // Reads one block of elements that must all be of the given kind.
    // More than nLimit elements raise CException as soon as the next one
    // begins.
    template <class T>
    void ReadElements( CParser& Parser, int nElementKey, std::vector<T*>& Target, size_t nLimit );
    // A declared count above its limit is recorded as malformed.
    static void ReadDeclaredCount( CParser& Parser, uint32_t& nCount, int nLimit );

    uint32_t _nNoOfNations;
    uint32_t _nNoOfSupplyCenters;
    uint32_t _nNoOfProvinces;
    uint32_t _nNoOfLocations;
    std::vector<TLocation*> _Locations;
    std::vector<TProvince*> _Provinces;
    std::vector<TNation*> _Nations;
    std::vector<TNation*> _RealNations;
    std::vector<CString> _SupplyCenterNames;
    std::vector<TSupplyCenter*> _SupplyCenters;
    TProvinceSet _SupplyCenterProvinces;
    TLocationSet _SupplyCenterLocations;
    TProvinceSet _SeaProvinces;
    TLocationSet _SeaLocations;
    TLocationSet _ArmyLocations;
    TLocationSet _FleetLocations;
    std::vector<TLocation*> _LocationsLookup;
    TProvinceNameList _Restriction;
    bool _bRestricted;
    bool _bFinished;
};

// The shared empty map, for places that need a map before a real one is
// known. Never read into; lives until exit.
TMap* GetMap();

#endif
