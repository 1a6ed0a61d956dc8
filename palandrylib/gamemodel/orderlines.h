#ifndef PALANDRY_GAMEMODEL_ORDERLINES_H
#define PALANDRY_GAMEMODEL_ORDERLINES_H

// Boards written as short order lines, for tools, benchmarks and tests that
// drive the adjudication without a match.
//
// An order line is "<Nation> <A|F> <place> [order]", where the order is
//   (nothing) or "H"             hold
//   "- <place> [via]"            move ("via": carried by convoy)
//   "S <A|F> <place>"            support to hold
//   "S <A|F> <place> - <place>"  support of a move
//   "C A <place> - <place>"      convoy
// and a place is a location name: a province code ("lon"), for a fleet the
// code of a sea or of a one-coast province ("lon" stands for the coast
// "lon_c"), or a coast ("spa_nc"). Units are shown the same way: "England F
// lon", "France F spa_nc".

#include <string>
#include <vector>

class TLocation;
class TMap;
class TNation;
class TOrderSet;
class TUnit;

// The location or nation of exactly that name, or null (never an exception).
TLocation* FindLocationNamed( const TMap* pMap, const std::string& Name );
TNation* FindNationNamed( const TMap* pMap, const std::string& Name );
// The location a unit of that type means by the place, or null.
TLocation* FindPlace( const TMap* pMap, bool bFleet, const std::string& Place );

// The unit and order of one line; false (the unit untouched) when a name is
// unknown or the line does not read.
bool ParseOrderLine( const TMap* pMap, const std::string& Line, TUnit& Unit );
// Places each line's unit with its order on the board, in order; false at
// the first line that does not read (the lines before it stay placed).
bool AddOrderLines( TOrderSet& Board, const std::vector<std::string>& Lines );

// "lon" for the coast "lon_c"; other locations by their names.
std::string ShowLocation( const TLocation* pLocation );
// "England F lon": the unit as an order line shows it.
std::string ShowUnit( const TNation* pNation, const TLocation* pLocation );

#endif
