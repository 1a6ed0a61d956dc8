#ifndef PALANDRY_PANELS_YEARRECORD_H
#define PALANDRY_PANELS_YEARRECORD_H

// The statistics of the powers for each completed year: units and supply
// centres at the start of the next year, their change against the year
// before, and the powers each one attacked and supported during the year.
// The game screen computes a year once, when it is over, and keeps it.

#include <memory>
#include <vector>

#include "foundation/string.h"

class CExpressionSet;
class CGameWorld;
class Match;
class TMap;
class TNation;
class TPalandryTime;

// The GUI button types of a nation's flag in the dialog and its rows.
CString GetNationFlagName( const TNation* pNation );
CString GetEndOfYearFlagName( const TNation* pNation );

class CNationYearRecord
{
public:
    CNationYearRecord( TNation* pNation, const CString& FlagName, int nArmies, int nArmyGrowth, int nFleets,
                       int nFleetGrowth, int nSupplyCenters, int nSupplyCenterGrowth, std::vector<CString> Attacks,
                       std::vector<CString> Supports, bool bHighlight );

    TNation* GetNation() const { return _pNation; }
    CString GetFlagName() const { return _FlagName; }
    int GetRank() const { return _nRank; }
    void SetRank( int nRank ) { _nRank = nRank; }
    int GetArmies() const { return _nArmies; }
    int GetArmyGrowth() const { return _nArmyGrowth; }
    int GetFleets() const { return _nFleets; }
    int GetFleetGrowth() const { return _nFleetGrowth; }
    int GetSupplyCenters() const { return _nSupplyCenters; }
    int GetSupplyCenterGrowth() const { return _nSupplyCenterGrowth; }
    const std::vector<CString>& GetAttacks() const { return _Attacks; }
    const std::vector<CString>& GetSupports() const { return _Supports; }
    bool IsHighlighted() const { return _bHighlight; }

private:
    TNation* _pNation;
    CString _FlagName;
    int _nRank = 0;
    int _nArmies, _nArmyGrowth, _nFleets, _nFleetGrowth, _nSupplyCenters, _nSupplyCenterGrowth;
    std::vector<CString> _Attacks;
    std::vector<CString> _Supports;
    bool _bHighlight;
};

class CYearRecord
{
public:
    explicit CYearRecord( int nYear ) : _nYear( nYear ) {}
    int GetYear() const { return _nYear; }
    void AddNation( std::unique_ptr<CNationYearRecord> pRecord ) { _Nations.push_back( std::move( pRecord ) ); }
    CNationYearRecord* FindNation( const TNation* pNation ) const;
    // Most supply centres first; equal counts keep their map order.
    void SortByRank();
    std::vector<CNationYearRecord*> GetNations() const;

private:
    int _nYear;
    std::vector<std::unique_ptr<CNationYearRecord>> _Nations;
};

typedef std::vector<std::unique_ptr<CYearRecord>> TYearRecords;

CYearRecord* FindYearRecord( const TYearRecords& Records, int nYear );
// The powers a nation's orders of one phase attacked (each named once in the
// list, however often) and helped (once per support or convoy of another
// power's unit), as the flag names of the end-of-year dialog.
void CollectAttackedNations( std::vector<CString>& Attacked, const CExpressionSet& Orders, const CExpressionSet& World,
                             TNation* pNation, const TMap& Map );
void CollectHelpedNations( std::vector<CString>& Helped, const CExpressionSet& Orders, TNation* pNation );
// Both, for the nation's orders and the world state of one phase.
void CollectYearRelations( std::vector<CString>& Attacked, std::vector<CString>& Helped, TNation* pNation,
                           const TPalandryTime& Time, Match& Game );
// The record of one nation for a completed year index: its relations over
// the year's four order phases, its units and centres at the next spring
// and their change against the previous record (the first year's against
// the spring it started in).
std::unique_ptr<CNationYearRecord> MakeNationYearRecord( CGameWorld& World, TNation* pNation, int nYear,
                                                         const CYearRecord* pPrevious );
// Adds the records of every completed year that has none, oldest first.
void BuildMissingYearRecords( TYearRecords& Records, CGameWorld& World );

#endif
