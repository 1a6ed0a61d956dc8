#ifndef PALANDRY_MAP3D_MAPLIGHTRIG_H
#define PALANDRY_MAP3D_MAPLIGHTRIG_H

// CMapLightRig: the one directional light of the map, whose colour and
// direction follow the calendar. Each pair of phases (an order phase and its
// resolution) has a light set of three colours read from
// "interface\lights.txt"; within it the light sweeps like a sun across the
// map while the phase's time runs.

#include "foundation/persistent.h"
#include "foundation/string.h"
#include "platform/render/graphicstypes.h"

class CCamera;
class CClock;
class CGameWorld;
class CLight;
class CParser;

class CMapLightRig : public CPersistent
{
public:
    static constexpr int SET_COUNT = 5;

    // Places the light at (15, 10, 0), switches it on and makes the clock.
    CMapLightRig( CGameWorld* pGameWorld, CLight* pLight );
    ~CMapLightRig() override;
    CMapLightRig( const CMapLightRig& ) = delete;
    CMapLightRig& operator=( const CMapLightRig& ) = delete;

    // Five blocks seasonInfo = { name = "..." start = { r g b } middle = {...}
    // end = {...} }; errors are recorded as "Malformed" and reading goes on.
    void Read( CParser& Parser ) override;
    // Opens the named lights file ("interface\\lights.txt") and reads it.
    // A file that cannot be opened or has errors is logged; the sets not read
    // keep their defaults and nothing is thrown. False on any fault.
    bool ReadFile( const CString& FileName );

    // Sets the light for the current phase and the time spent in it.
    void SelectForSeason( CCamera* pCamera );

    // The light set and height of a phase (0 to 9); false outside.
    static bool GetSetOfPhase( int nPhase, int& nSet, float& fHeight );

    int GetSelectedSet() const { return _nSelectedSet; }
    float GetPhaseFraction() const { return _fPhaseFraction; }
    const CColor& GetResultColor() const { return _ResultColor; }
    const CColor& GetSetColor( int nSet, int nWhich ) const { return _Sets[nSet].Colors[nWhich]; }
    const CString& GetSetName( int nSet ) const { return _Sets[nSet].Name; }
    const CVector3& GetDirection() const { return _Direction; }

private:
    struct SLightSet
    {
        CColor Colors[3];
        CString Name;
    };

    CLight* _pLight;
    int _nSelectedSet;
    int _nAppliedSet;
    float _fPhaseFraction;
    float _fPhaseLength;
    SLightSet _Sets[SET_COUNT];
    CColor _ResultColor;
    CColor _Working[3];
    float _fHeight;
    CGameWorld* _pGameWorld;
    CVector3 _Direction;
};

#endif
