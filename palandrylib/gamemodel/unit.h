#ifndef PALANDRY_GAMEMODEL_UNIT_H
#define PALANDRY_GAMEMODEL_UNIT_H

// One entry of a board: a unit (nation, location, order), or, with the null
// nation, the mark that its province is empty.

#include "gamemodel/palandryorder.h"

class TLocation;
class TNation;
class TProvince;

class TUnit
{
public:
    // With no order (NO_ORDER of the location's province).
    TUnit( TNation* pNation, TLocation* pLocation );
    TUnit( TNation* pNation, TLocation* pLocation, const TPalandryOrder& Order );

    TNation* GetNation() const { return _pNation; }
    TLocation* GetLocation() const { return _pLocation; }
    TProvince* GetProvince() const;
    const TPalandryOrder& GetOrder() const { return _Order; }
    TPalandryOrder& GetOrder() { return _Order; }
    void SetOrder( const TPalandryOrder& Order ) { _Order = Order; }
    // True when the province holds no unit.
    bool IsEmpty() const;

private:
    TLocation* _pLocation;
    TNation* _pNation;
    TPalandryOrder _Order;
};

#endif
