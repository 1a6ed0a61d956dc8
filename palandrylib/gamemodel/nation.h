#ifndef PALANDRY_GAMEMODEL_NATION_H
#define PALANDRY_GAMEMODEL_NATION_H

// Nations: the powers of a map. TNation is the interface; TStandardNation the
// nation read from a map definition; TNation::Null() the one null nation,
// which stands for the absence of a nation everywhere.

#include <cstdint>
#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"
#include "gamemodel/mapset.h"

class CInternationalizedText;
class TMap;
class TProvince;

// A nation's small persistent index: 0 for the null nation, 1 to 7 for the
// nations of a map in map order. Every per-nation table is indexed by it.
class TNumericId : public CPersistent
{
public:
    TNumericId() : _nId( 0 ) {}
    explicit TNumericId( int nId ) : _nId( static_cast<uint8_t>( nId ) ) {}
    TNumericId( const TNumericId& Other ) : CPersistent(), _nId( Other._nId ) {}
    TNumericId& operator=( const TNumericId& Other ) { _nId = Other._nId; return *this; }
    ~TNumericId() override {}

    int GetId() const { return _nId; }
    void SetId( int nId ) { _nId = static_cast<uint8_t>( nId ); }
    bool operator==( const TNumericId& Other ) const { return _nId == Other._nId; }
    bool operator!=( const TNumericId& Other ) const { return _nId != Other._nId; }

    // numericid = <id>
    void Write( CWriter& Writer ) const override;
    // Reads the value of any key as an unsigned number; a value above 255 is
    // malformed and leaves the id unchanged.
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    uint8_t _nId;
};

// The provinces at one distance from a nation's home provinces.
struct TDistanceGroup
{
    int _nDistance = 0;
    std::vector<TProvince*> _Provinces;
};

class TNation : public CPersistent
{
public:
    ~TNation() override {}

    // The single null nation.
    static TNation* Null();

    virtual CInternationalizedText GetScreenName() const = 0;
    virtual const CString& GetName() const = 0;
    virtual TNumericId GetNumericId() const = 0;
    virtual const std::vector<TProvince*>& GetHomeProvinces() const = 0;
    // Farthest group first; provinces in name order inside a group.
    virtual const std::vector<TDistanceGroup>& GetProvincesByDistance() const = 0;
    virtual bool HasRequestedDraw() const = 0;
    virtual TMap* GetMap() const = 0;
};

class TStandardNation : public TNation
{
public:
    TStandardNation();
    ~TStandardNation() override;

    CInternationalizedText GetScreenName() const override;
    const CString& GetName() const override { return _Name; }
    TNumericId GetNumericId() const override { return _NumericId; }
    const std::vector<TProvince*>& GetHomeProvinces() const override { return _HomeProvinces; }
    const std::vector<TDistanceGroup>& GetProvincesByDistance() const override { return _DistanceGroups; }
    bool HasRequestedDraw() const override { return _bRequestedDraw; }
    TMap* GetMap() const override { return _pMap; }

    const std::vector<CString>& GetProvinceNames() const { return _ProvinceNames; }

    void SetNumericId( const TNumericId& Id ) { _NumericId = Id; }
    // Keeps the map and resolves the home province names through it.
    void LinkToMap( TMap* pMap );
    // Groups every province of the map by its distance from home.
    void ComputeDistances();

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    TNumericId _NumericId;
    CString _Name;
    std::vector<CString> _ProvinceNames;
    std::vector<TProvince*> _HomeProvinces;
    std::vector<TDistanceGroup> _DistanceGroups;
    TMap* _pMap;
    bool _bRequestedDraw;
};

class TNullNation : public TNation
{
public:
    CInternationalizedText GetScreenName() const override;
    const CString& GetName() const override;
    TNumericId GetNumericId() const override { return TNumericId(); }
    const std::vector<TProvince*>& GetHomeProvinces() const override;
    const std::vector<TDistanceGroup>& GetProvincesByDistance() const override;
    bool HasRequestedDraw() const override { return false; }
    TMap* GetMap() const override { return nullptr; }
};

#endif
