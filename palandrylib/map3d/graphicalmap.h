#ifndef PALANDRY_MAP3D_GRAPHICALMAP_H
#define PALANDRY_MAP3D_GRAPHICALMAP_H

// CGraphicalMap: the three-dimensional view of the game's map. Built once
// from a map folder below "gfx/map" and the map definition: the named frames
// of "positions.x" and "arrow_positions_land.x", one mesh and one label per
// province, one marker per supply centre, and the colours of "colors.txt".
// Afterwards it answers where a frame or a location lies, which province is
// under a screen point, the colours of nations and statement contexts and
// the boxes of the map, and it highlights and recolours province meshes.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/string.h"
#include "foundation/ternary.h"
#include "platform/render/graphicstypes.h"

class CDimension;
class CDisplayWindow;
class CGraphicalObject;
class CGrammar;
class CGraphics;
class CNationSet;
class CScene;
class Match;
class TLocation;
class TMap;
class TNation;
class TProvince;

class CGraphicalMap
{
public:
    // Loads everything (see the file comment). MeshTypeNames are the object
    // types registered for this map's province meshes; the map scene gets
    // the meshes and labels, the marker scene the supply-centre markers.
    // A missing or broken "colors.txt" is logged and leaves the colours
    // empty; the map still shows.
    CGraphicalMap( CGraphics* pGraphics, CScene* pMapScene, CScene* pMarkerScene, TMap* pMap,
                   const CString& Folder, const std::vector<CString>& MeshTypeNames, TNation* pLocalNation );
    ~CGraphicalMap();
    CGraphicalMap( const CGraphicalMap& ) = delete;
    CGraphicalMap& operator=( const CGraphicalMap& ) = delete;

    // The nations the game screen speaks to, asked by GetContextColor. The
    // game screen sets it after construction; without it the set is empty.
    void SetSpeakToNationsQuery( std::function<CNationSet()> Query );

    // The matrix of the named frame (letter case ignored); identity when no
    // frame has that name.
    CMatrix GetFrameMatrix( const CString& Name ) const;
    // The frame named like the location; identity (and the assertion
    // "pMatrix" unless it is the null location) when there is none.
    CMatrix GetObjectMatrix( const TLocation* pLocation ) const;
    // Whether a piece standing at the location may show its reflection in
    // the water: at sea or in a province with a coast. Inland the land all
    // around covers the water under the piece, so its reflection never
    // shows and is not drawn.
    static bool MayShowReflection( const TLocation* pLocation );

    // A unit's footprint on the map: the disc of this radius about its
    // place, in units of its place's scale (as the map's generator lays
    // units out).
    static constexpr float UNIT_RADIUS = 0.42f;
    // How far a unit's figure leans north of its place, and the radius of a
    // supply centre's star, in the same units.
    static constexpr float UNIT_LEAN = 0.3f, CENTRE_RADIUS = 0.15f;

    // Where a second piece stands against the location's unit (a dislodged
    // unit beside the one that took its place), as an offset from the
    // unit's place (the place's matrix times this one): a unit's width
    // away at the unit's scale, on the first side (west, east, south-west,
    // south-east, south, north-west, north-east, north) where it covers
    // neither its province's name as drawn now nor its supply centre, else
    // on the side where it covers least; a little above the map.
    CMatrix GetBesideMatrix( const TLocation* pLocation ) const;

    // The province of the first mesh (in list order) under the screen point,
    // else the null province.
    TProvince* PickProvince( float x, float y, CDisplayWindow* pWindow ) const;

    // Where the letters of a label are drawn through the view's camera: the
    // screen rectangle (in the interface's units) about the four corners of
    // their box; false when a corner lies behind the eye or the label has
    // no letters.
    static bool GetLabelScreenRect( CGraphicalObject* pLabel, CDisplayWindow* pView, CRect16& Rect );
    // Hides each name whose letters would be drawn under one of the
    // rectangles (what the screen's windows and panels cover) and shows the
    // others again; a name cut by a panel's edge reads wrongly. Called once
    // a frame, before the map is drawn.
    void HideLabelsUnder( const std::vector<CRect16>& Covered, CDisplayWindow* pView );

    void HighlightProvince( const TProvince* pProvince, uint32_t nColor );
    void ClearHighlights();
    // Colours each land province by its holder, or else by the nation whose
    // home it is; seas keep their water.
    void ShowTerritorialColors( Match& TheMatch );
    // Gives every supply centre's marker the colour of the nation that holds
    // the centre (a pale neutral colour while nobody does).
    void ShowSupplyCenterOwners( Match& TheMatch );
    void ResetProvinceColors();

    CColor GetNationColor( const TNation* pNation ) const;
    CColor GetContextColor( const CDimension& Context ) const;

    CScene* GetSeaScene() const { return _pSeaScene; }
    CScene* GetLandScene() const { return _pLandScene; }
    CScene* GetLabelScene() const { return _pLabelScene; }

    CVector4 GetMinCorner() const { return _MinCorner; }
    CVector4 GetMaxCorner() const { return _MaxCorner; }
    CVector4 GetProvincesMinCorner( const std::vector<TProvince*>& Provinces ) const;
    CVector4 GetProvincesMaxCorner( const std::vector<TProvince*>& Provinces ) const;

    std::vector<CString> GetMeshTypeNames() const { return _MeshTypeNames; }

    // What the map holds, for the screen's own checks and the tests.
    const std::vector<TProvince*>& GetProvinces() const { return _Provinces; }
    const std::vector<CGraphicalObject*>& GetMeshes() const { return _Meshes; }
    const std::vector<CGraphicalObject*>& GetLabels() const { return _Labels; }
    // The provinces' names written again in the language.
    void RenameLabels( const CGrammar& Language );
    const std::vector<CGraphicalObject*>& GetSupplyCenterMarkers() const { return _SupplyCenterMarkers; }
    int GetFrameCount() const { return _Frames.GetCount(); }
    size_t GetExtraColorCount() const { return _ExtraColors.size(); }

    // The key of the arrow frame from location L to its neighbour N: the name
    // of L up to its last "_" (the whole name when it has none), "_", the
    // name of N.
    static CString GetArrowKey( const TLocation* pLocation, const TLocation* pNeighbour );

    // Reads a colours file for the nations of the map: the colour of every
    // nation it names and its extra colours, in file order, each a new
    // colour the caller owns. A nation the map lacks, one named twice and
    // any other fault is logged; what was read before a fault is kept.
    static void ReadColorFile( const CString& FileName, const TMap& Map,
                               std::vector<std::pair<TNation*, CColor*>>& NationColors,
                               std::vector<CColor*>& ExtraColors );

private:
    class CFrameTable : public CTernaryTree<CMatrix*>
    {
    public:
        ~CFrameTable() override;
    };

    void ReadFrames( const CString& FileName );
    void CheckArrows( bool bCoordinates ) const;
    void BuildScenes();
    void CreateSupplyCenterMarkers();
    void ReadColors( const CString& FileName );
    void ColorMesh( CGraphicalObject* pMesh, const TNation* pNation ) const;
    CGraphicalObject* FindMesh( const TProvince* pProvince ) const;
    void GetProvincesBox( const std::vector<TProvince*>& Provinces, CVector4& Min, CVector4& Max ) const;

    std::vector<std::pair<TNation*, CColor*>> _NationColors;
    std::vector<CColor*> _ExtraColors;
    CGraphics* _pGraphics;
    TMap* _pMap;
    CFrameTable _Frames;
    std::vector<TProvince*> _Provinces;
    std::vector<CGraphicalObject*> _Meshes;
    std::vector<CGraphicalObject*> _Labels;
    std::vector<CString> _MeshTypeNames;
    CVector4 _MinCorner;
    CVector4 _MaxCorner;
    CScene* _pSeaScene;
    CScene* _pLandScene;
    CScene* _pLabelScene;
    CScene* _pMarkerScene;
    std::vector<CGraphicalObject*> _SupplyCenterMarkers;
    std::vector<const TProvince*> _SupplyCenterProvinces; // parallel to the markers
    TNation* _pLocalNation;
    std::function<CNationSet()> _SpeakToNations;
};

#endif
