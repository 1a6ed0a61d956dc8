#ifndef PALANDRY_GAMEMODEL_MAPSETUP_H
#define PALANDRY_GAMEMODEL_MAPSETUP_H

// The initial position of a map, read from one of its variant files: which
// nation has a unit where (presences) and which nation owns which supply
// centre (owners). The units are placed into an order set on the map.

#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"
#include "gamemodel/mapset.h"
#include "gamemodel/orderset.h"

class TMap;

class TMapPresence : public CPersistent
{
public:
    TMapPresence();
    const CString& GetLocationName() const { return _LocationName; }
    const CString& GetNationName() const { return _NationName; }
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    CString _LocationName;
    CString _NationName;
};

class TMapOwner : public CPersistent
{
public:
    TMapOwner();
    const CString& GetSupplyCenterName() const { return _SupplyCenterName; }
    const CString& GetNationName() const { return _NationName; }
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    CString _SupplyCenterName;
    CString _NationName;
};

class TMapSetup : public CPersistent, public CCreator
{
public:
    // An empty setup over the map; the restriction list (or none) is the one
    // the map was built with and only changes how names are resolved.
    TMapSetup( TMap* pMap, const TProvinceNameList* pRestriction );
    // A setup whose order set is a copy of the given one.
    TMapSetup( TMap* pMap, const TOrderSet& OrderSet );
    ~TMapSetup() override;

    TMapSetup( const TMapSetup& ) = delete;
    TMapSetup& operator=( const TMapSetup& ) = delete;

    TOrderSet& GetOrderSet() { return _OrderSet; }
    const TOrderSet& GetOrderSet() const { return _OrderSet; }
    const std::vector<TMapPresence*>& GetPresences() const { return _Presences; }
    const std::vector<TMapOwner*>& GetOwners() const { return _Owners; }

    void ReadToken( CParser& Parser, int nKey ) override;
    // Places the units of the presences.
    void OnEnd() override;
    CPersistent* Create( CParser& Parser, int nKey ) override;

private:
    TMap* _pMap;
    std::vector<TMapPresence*> _Presences;
    std::vector<TMapOwner*> _Owners;
    TOrderSet _OrderSet;
    const TProvinceNameList* _pRestriction;
};

#endif
