#ifndef MORVANE_FOUNDATION_POINT_H
#define MORVANE_FOUNDATION_POINT_H

// CPoint: a pair of signed 32-bit values, written as a block with the keys
// x and y ("size = { x = 1024 y = 768 }").

#include "foundation/persistent.h"

class CPoint : public CPersistent
{
public:
    CPoint() : x( 0 ), y( 0 ) {}
    CPoint( int nX, int nY ) : x( nX ), y( nY ) {}
    CPoint( const CPoint& Other ) = default;
    CPoint& operator=( const CPoint& Other ) = default;

    bool operator==( const CPoint& Other ) const { return x == Other.x && y == Other.y; }
    bool operator!=( const CPoint& Other ) const { return !( *this == Other ); }

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

    int x;
    int y;
};

#endif
