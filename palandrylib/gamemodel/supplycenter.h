/*
 * Pairs a small numeric id with the province it marks; both are set in the constructor and can
 * only be read afterwards.
 */
#ifndef PALANDRY_GAMEMODEL_SUPPLYCENTER_H
#define PALANDRY_GAMEMODEL_SUPPLYCENTER_H

// A supply centre marks a province that counts for builds.

#include <cstdint>

#include "foundation/persistent.h"

class TProvince;

class TSupplyCenter : public CPersistent
{
public:
    ~TSupplyCenter() override {}

    virtual uint8_t GetId() const = 0;
    virtual TProvince* GetProvince() const = 0;
};

class TStandardSupplyCenter : public TSupplyCenter
{
public:
    TStandardSupplyCenter( uint8_t nIndex, TProvince* pProvince ) : _nIndex( nIndex ), _pProvince( pProvince ) {}
    ~TStandardSupplyCenter() override {}

    uint8_t GetId() const override { return _nIndex; }
    TProvince* GetProvince() const override { return _pProvince; }

private:
    uint8_t _nIndex;
    // Not owned: the destructor leaves it alone, so the province must outlive its use here.
    TProvince* _pProvince;
};

#endif
