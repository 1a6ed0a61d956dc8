/*
 * Turns a folder of map data into the pictured board and lays the state of a match on it. The
 * constructor reads the placement frames first, because labels, markers and the arrow checks look
 * their matrices up by name; it then makes the meshes and labels, sorts them into a sea, a land
 * and a label scene, and reads the colours last. Meshes, provinces and labels are three parallel
 * lists: one index means the same province in each, and picking, highlighting, colouring and
 * renaming rely on it. Supply centre markers keep a second such pair of lists. The colouring
 * methods may be called again whenever the match changes, as they read owners from the match and
 * colours from the tables loaded here.
 */
#include "map3d/graphicalmap.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "adjudication/match.h"
#include "clientbase/gamesettings.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/filepath.h"
#include "foundation/keywordids.h"
#include "foundation/lexer.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapset.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"
#include "gamemodel/supplycenter.h"
#include "gameworld/gameworld.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "graphics/placement.h"
#include "graphics/scene.h"
#include "graphicstypes/gfxtypebase.h"
#include "graphicstypes/maptext.h"
#include "map3d/xdataobjects.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"
#include "system/systemconfig.h"

namespace
{
// The box starts inside out, its minimum at 10000 and its maximum at -10000, so that the first
// mesh widened in replaces both. This holds as long as the map's coordinates stay within those
// bounds.
const float CORNER_START = 10000.0f;
const float GROUP_CORNER_START = 99999.0f;
// A supply centre that no nation holds.
const CColor UNHELD_CENTRE( 0.93f, 0.90f, 0.80f, 1.0f );

// The corners of the mesh's type (zero when it has none).
void GetMeshBox( const CGraphicalObject* pMesh, CVector4& Min, CVector4& Max )
{
    // Cleared before the casts, so a null mesh or one without a 3D type gives a box of zero size
    // at the origin and not the caller's old values.
    Min = CVector4();
    Max = CVector4();
    const CMeshObject* pObject = dynamic_cast<const CMeshObject*>( pMesh );
    const C3dObjectType* pType = pObject ? dynamic_cast<const C3dObjectType*>( pObject->GetType() ) : nullptr;
    if ( !pType )
        return;
    Min = pType->GetBoundingBoxMin();
    Max = pType->GetBoundingBoxMax();
}

// Grows the box in x, y and z to take in the mesh; w is left as it was.
void Widen( CVector4& Min, CVector4& Max, const CVector4& MeshMin, const CVector4& MeshMax )
{
    Min.x = std::min( Min.x, MeshMin.x );
    Min.y = std::min( Min.y, MeshMin.y );
    Min.z = std::min( Min.z, MeshMin.z );
    Max.x = std::max( Max.x, MeshMax.x );
    Max.y = std::max( Max.y, MeshMax.y );
    Max.z = std::max( Max.z, MeshMax.z );
}

// One location that is not for fleets is enough, so a coastal province with both kinds counts as
// land. A province without locations gives false.
bool HasArmyLocation( const TProvince* pProvince )
{
    for ( const TLocation* pLocation : pProvince->GetLocations() )
        if ( !pLocation->IsFleetLocation() )
            return true;
    return false;
}

// Each channel c becomes 1 - (1 - c) / f above 1, c * f below.
CColor Shade( const CColor& Color, float fFactor )
{
    if ( fFactor == 1.0f )
        return Color;
    // Above 1 the distance to white is divided, so a channel up to 1 cannot pass 1: 0.4 at factor
    // 1.5 gives 1 - 0.6 / 1.5 = 0.6. Below 1 the channel is scaled towards black: 0.8 at 0.25
    // gives 0.2. Alpha is kept.
    auto Channel = [fFactor]( float c ) { return fFactor > 1.0f ? 1.0f - ( 1.0f - c ) / fFactor : c * fFactor; };
    return CColor( Channel( Color.r ), Channel( Color.g ), Channel( Color.b ), Color.a );
}
} // namespace

// The table owns the matrices that ReadFrames allocates, so a pointer from Find must not outlive
// the map.
CGraphicalMap::CFrameTable::~CFrameTable()
{
    ForEach( []( CMatrix* pMatrix ) { delete pMatrix; } );
}

// The sea, land and label scenes are made here and deleted by the destructor. The marker scene is
// the caller's and may be null, in which case no markers are made.
CGraphicalMap::CGraphicalMap( CGraphics* pGraphics, CScene* pMapScene, CScene* pMarkerScene, TMap* pMap,
                              const CString& Folder, const std::vector<CString>& MeshTypeNames,
                              TNation* pLocalNation )
    : _pGraphics( pGraphics ), _pMap( pMap ), _MeshTypeNames( MeshTypeNames ),
      _MinCorner( CORNER_START, CORNER_START, CORNER_START, CORNER_START ),
      _MaxCorner( -CORNER_START, -CORNER_START, -CORNER_START, -CORNER_START ), _pSeaScene( new CScene ),
      _pLandScene( new CScene ), _pLabelScene( new CScene ), _pMarkerScene( pMarkerScene ),
      _pLocalNation( pLocalNation )
{
    // A working copy: each province that gets its mesh strikes its name out, and the names left
    // over are the types without a province.
    std::vector<CString> LeftTypes = MeshTypeNames;

    ReadFrames( Folder + CString( "\\positions.x" ) );
    ReadFrames( Folder + CString( "\\arrow_positions_land.x" ) );
    // No mesh exists yet, so this pass can only tell whether each arrow has a frame; the places
    // are checked in a second pass, once the meshes are made.
    CheckArrows( false );

    const CGrammar Language = GetSettings()->GetLanguage();
    for ( TProvince* pProvince : _pMap->GetProvinces() )
    {
        CGraphicalObject* pMesh = _pGraphics->Create3dObject( pProvince->GetName(), pMapScene );
        // Skipped before anything is appended, so the three lists stay in step. Such a province
        // has no mesh for FindMesh to find.
        if ( !pMesh )
        {
            MORVANE_ASSERT( NULL );
            continue;
        }
        pMesh->Show();
        CVector4 MeshMin, MeshMax;
        GetMeshBox( pMesh, MeshMin, MeshMax );
        Widen( _MinCorner, _MaxCorner, MeshMin, MeshMax );
        _Meshes.push_back( pMesh );
        _Provinces.push_back( pProvince );

        // A province without a label frame gets the default matrix that GetFrameMatrix returns for
        // a missing name.
        const CMatrix Placement = GetFrameMatrix( pProvince->GetName() + CString( "_label" ) );
        const CString Text = pProvince->GetLocalisedText().GetText( Language );
        CGraphicalObject* pLabel = _pGraphics->CreateMapText( CString( "MapText" ), pMapScene, Placement, Text );
        if ( pLabel )
        {
            // Kept as its own placement too, so that updates of the scene's
            // world matrices leave it where it belongs.
            pLabel->SetLocalMatrix( Placement );
            pLabel->Show();
        }
        else
            pLabel = GetNullGraphicalObject();
        // Appended even when no label could be made: the null object fills the slot, so that label
        // i still belongs to mesh i.
        _Labels.push_back( pLabel );

        auto Left = std::find( LeftTypes.begin(), LeftTypes.end(), pProvince->GetName() );
        if ( Left != LeftTypes.end() )
            LeftTypes.erase( Left );
    }

    // Generated types that match no province: shown, never picked or
    // coloured. They go to the land scene, which deletes them with the map
    // (the map scene never deletes its objects). The decoration mesh is made
    // once, below, not twice.
    const bool bDecoration =
        GetSystemConfig()->FileExists( Folder + CString( "\\province_" ) + CString( "Misc" ) + CString( ".x" ) );
    for ( const CString& Name : LeftTypes )
    {
        if ( bDecoration && Name == CString( "Misc" ) )
            continue;
        CGraphicalObject* pObject = _pGraphics->Create3dObject( Name, pMapScene );
        if ( !pObject )
        {
            MORVANE_ASSERT( NULL );
            continue;
        }
        pObject->Show();
        pObject->SetHighlightColor( 0 );
        _pLandScene->AddObject( pObject );
    }

    if ( bDecoration )
    {
        CGraphicalObject* pMisc = _pGraphics->Create3dObject( CString( "Misc" ), pMapScene );
        if ( pMisc )
        {
            pMisc->Show();
            _Meshes.push_back( pMisc );
            // The decoration has no province of its own. With the null province in its slot, a
            // pick that meets it first gives the same answer as a pick that meets nothing.
            _Provinces.push_back( TMap::GetNullProvince() );
            _Labels.push_back( GetNullGraphicalObject() );
        }
    }

    // The scenes are built once the lists are complete and the corners are known, since both
    // decide what goes where. The second arrow check needs the meshes for their boxes.
    BuildScenes();
    CreateSupplyCenterMarkers();
    CheckArrows( true );
    ReadColors( Folder + CString( "\\colors.txt" ) );
}

CGraphicalMap::~CGraphicalMap()
{
    // The nation and extra colours are held by plain pointers that ReadColorFile hands over, so
    // they are freed here.
    for ( auto& Entry : _NationColors )
        delete Entry.second;
    for ( CColor* pColor : _ExtraColors )
        delete pColor;
    _NationColors.clear();
    _ExtraColors.clear();
    // The scenes delete the meshes and labels they hold.
    delete _pSeaScene;
    delete _pLandScene;
    delete _pLabelScene;
    _Meshes.clear();
    _Labels.clear();
    _Provinces.clear();
    // The markers are only forgotten: they were made in the marker scene, which this map does not
    // delete.
    _SupplyCenterMarkers.clear();
    _SupplyCenterProvinces.clear();
}

void CGraphicalMap::RenameLabels( const CGrammar& Language )
{
    // An entry whose label is not a map text fails the cast and is passed over.
    for ( size_t i = 0; i < _Labels.size() && i < _Provinces.size(); ++i )
        if ( auto* pLabel = dynamic_cast<CMapTextObject*>( _Labels[i] ) )
            pLabel->SetText( _Provinces[i]->GetLocalisedText().GetText( Language ) );
    // A new text changes no label's visibility, so the scene has to be told; otherwise its kept
    // picture could go on showing the old language.
    if ( _pLabelScene )
        _pLabelScene->NoteLookChanged();
}

void CGraphicalMap::SetSpeakToNationsQuery( std::function<CNationSet()> Query )
{
    _SpeakToNations = std::move( Query );
}

// Walks each object tree depth first with one pending name. A frame A that holds an unnamed matrix
// sets the name to A, and the child then finds it and is stored under A. Frames add up over calls,
// and the first one stored under a name stays, so the file read first wins.
void CGraphicalMap::ReadFrames( const CString& FileName )
{
    // A frame's transform is the first unnamed object after its name: the
    // pending name carries over to the children of the named object.
    std::function<void( const SXDataObject&, CString& )> VisitObject = [&]( const SXDataObject& Object,
                                                                            CString& Pending ) {
        // A named object inside a named one replaces the pending name, so a matrix goes to the
        // name met last before it.
        if ( !Object.Name.empty() )
            Pending = FromSystemPath( Object.Name );
        else if ( !( Pending == CString() ) )
        {
            // A matrix is sixteen floats: shorter data is refused.
            if ( Object.GetDataSize() < 16 * sizeof( float ) )
                MORVANE_LOG( LOG_KERNEL_FINE ) << "The frame " << Pending << " of " << FileName
                                               << " has no matrix" << std::endl;
            else if ( !_Frames.Find( Pending ) )
            {
                CMatrix* pMatrix = new CMatrix;
                std::copy( Object.Data.begin(), Object.Data.begin() + 16, pMatrix->Data() );
                _Frames.Insert( Pending, pMatrix );
            }
            // Cleared whether or not a matrix was stored. Later unnamed objects are then ignored,
            // and a frame with short data does not take the matrix of some other object.
            Pending = CString();
        }
        for ( const SXDataObject& Child : Object.Children )
            VisitObject( Child, Pending );
    };
    std::string Error;
    if ( !ReadXDataFile( ResolvePath( FileName ), [&]( const SXDataObject& Object ) {
             // Each top-level object starts with no name, so a frame left without a matrix cannot
             // claim one from the next tree.
             CString Pending;
             VisitObject( Object, Pending );
         }, Error ) )
        MORVANE_LOG( LOG_KERNEL_FINE ) << "Reading the frames of " << FileName << ": " << Error << std::endl;
}

// Joins the location's name, cut at its last underscore, to the neighbour's full name: from X_a to
// Y_a the key is X_Y_a. A name without an underscore is used whole. The key has a direction, so
// the way back has a frame of its own.
CString CGraphicalMap::GetArrowKey( const TLocation* pLocation, const TLocation* pNeighbour )
{
    const CString& Name = pLocation->GetName();
    const int nUnderscore = Name.ReverseFind( u'_' );
    const CString Stem = nUnderscore >= 0 ? Name.SubString( 0, nUnderscore ) : Name;
    return Stem + CString( "_" ) + pNeighbour->GetName();
}

// Reports faults in the arrow frames and changes nothing. Each province's army locations are gone
// through before its fleet locations, which sets the order of the log.
void CGraphicalMap::CheckArrows( bool bCoordinates ) const
{
    for ( const TProvince* pProvince : _pMap->GetProvinces() )
    {
        for ( bool bFleet : { false, true } )
        {
            for ( const TLocation* pLocation : pProvince->GetLocations() )
            {
                if ( pLocation->IsFleetLocation() != bFleet )
                    continue;
                for ( const TLocation* pNeighbour : pLocation->GetNeighbours() )
                {
                    const CString Key = GetArrowKey( pLocation, pNeighbour );
                    const CMatrix* pMatrix = _Frames.Find( Key );
                    if ( !pMatrix )
                    {
                        MORVANE_ASSERT( NULL );
                        MORVANE_LOG( LOG_KERNEL_FINE ) << "The arrow position: " << Key << " does not exists"
                                                       << std::endl;
                        continue;
                    }
                    if ( !bCoordinates )
                        continue;
                    // The arrow is judged against the mesh of the province it points to, not the
                    // one it leaves.
                    const CGraphicalObject* pMesh = FindMesh( pNeighbour->GetProvince() );
                    if ( !pMesh )
                        continue;
                    CVector4 Min, Max;
                    GetMeshBox( pMesh, Min, Max );
                    // The fourth row of the matrix holds the translation. Height is not checked,
                    // and a place exactly on the edge of the box counts as outside.
                    const float x = pMatrix->m[3][0];
                    const float z = pMatrix->m[3][2];
                    if ( !( Min.x < x && x < Max.x && Min.z < z && z < Max.z ) )
                        MORVANE_LOG( LOG_KERNEL_FINE ) << "The arrow position: " << Key << " has wrong coordinates"
                                                       << std::endl;
                }
            }
        }
    }
}

void CGraphicalMap::BuildScenes()
{
    // The sea and the land change only with the camera, an owner or a
    // highlight: their picture is kept between frames.
    _pSeaScene->KeepPicture( true );
    _pLandScene->KeepPicture( true );
    // Both lie flat, the map's sheet at the top of its box: while the
    // camera moves, their picture is laid there and seen through it.
    const float fSheet = _MinCorner.y <= _MaxCorner.y ? _MaxCorner.y : 0.0f;
    // The height is 0 when no mesh was widened in, for the corners then still stand inside out,
    // with the minimum above the maximum.
    _pSeaScene->KeepPictureOnPlane( fSheet );
    _pLandScene->KeepPictureOnPlane( fSheet );
    // The names join that picture while they and the markers hold still:
    // they draw themselves, and change only with what the picture sees
    // (their visibility) or a new language, which RenameLabels tells.
    _pLabelScene->KeepPictureWhenStill( true );
    _pLabelScene->HoldSelfDrawnWhenStill( true );
    for ( size_t i = 0; i < _Meshes.size(); ++i )
    {
        const bool bLast = i + 1 == _Meshes.size();
        // The last entry goes to the land without a look at its locations. When there is a
        // decoration mesh it is the last one, and its province is the null one.
        if ( bLast || HasArmyLocation( _Provinces[i] ) )
            _pLandScene->AddObject( _Meshes[i] );
        else
            _pSeaScene->AddObject( _Meshes[i] );
    }
    // The null label is one shared object that may fill several slots. A scene deletes what it
    // holds, so it must not be given to one.
    for ( CGraphicalObject* pLabel : _Labels )
        if ( pLabel != GetNullGraphicalObject() )
            _pLabelScene->AddObject( pLabel );
}

// Projects the four corners of the label's ink box and returns the upright rectangle around them.
// Gives false, with the rectangle untouched, when the label is no map text, there is no view, or a
// corner is not in front of the camera.
bool CGraphicalMap::GetLabelScreenRect( CGraphicalObject* pLabel, CDisplayWindow* pView, CRect16& Rect )
{
    const auto* pText = dynamic_cast<const CMapTextObject*>( pLabel );
    if ( !pText || !pView )
        return false;
    CVector3 Min, Max;
    pText->GetInkBox( Min, Max );
    CCamera* pCamera = pView->GetCamera();
    // Points are multiplied from the left as rows, so the matrices apply in reading order: label
    // to world, world to camera, camera to projection.
    const CMatrix ToScreen = pLabel->GetWorldMatrix() * pCamera->GetViewMatrix() * pCamera->GetProjectionMatrix();
    // The view draws in the window's pixels; the rectangle is given in the
    // interface's units, as the windows that may cover it are.
    const render::SViewport Viewport = pView->GetViewport();
    const float fScale = pView->GetScale();
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for ( int i = 0; i < 4; ++i )
    {
        // The two bits of i choose the corner: 0 is least x and least z, 1 is greatest x, 2 is
        // greatest z, 3 is both greatest. The text lies in the plane y = 0 of its own frame.
        const CVector4 p = ToScreen.Transform( i & 1 ? Max.x : Min.x, 0.0f, i & 2 ? Max.z : Min.z, 1.0f );
        // At or behind the camera the division by w would fail or mirror the point, so one such
        // corner gives up the whole label.
        if ( p.w <= 1e-6f )
            return false;
        // Projected x runs from -1 to 1 across the viewport: 0 in a viewport 800 wide starting at
        // 0, at scale 2, gives 0.5 * 800 / 2 = 200. For y the sign is turned, as the screen counts
        // downwards.
        const float x = ( float( Viewport.X ) + ( p.x / p.w + 1.0f ) * 0.5f * float( Viewport.Width ) ) / fScale;
        const float y = ( float( Viewport.Y ) + ( 1.0f - p.y / p.w ) * 0.5f * float( Viewport.Height ) ) / fScale;
        x0 = i ? std::min( x0, x ) : x;
        x1 = i ? std::max( x1, x ) : x;
        y0 = i ? std::min( y0, y ) : y;
        y1 = i ? std::max( y1, y ) : y;
    }
    // Kept within what 16 bits hold: a name far off the screen meets nothing.
    const auto Clamp = []( float f ) { return int16_t( std::clamp( std::floor( f ), -16000.0f, 16000.0f ) ); };
    // Rounded outwards: edges at 10.4 and 20.2 become 10 and 21, a width of 11. With both edges
    // held within 16000 of zero the size is at most 32000, which still fits 16 bits.
    Rect = CRect16( CPoint16( Clamp( x0 ), Clamp( y0 ) ),
                    CPoint16( int16_t( Clamp( std::ceil( x1 ) ) - Clamp( x0 ) ), int16_t( Clamp( std::ceil( y1 ) ) - Clamp( y0 ) ) ) );
    return true;
}

void CGraphicalMap::HideLabelsUnder( const std::vector<CRect16>& Covered, CDisplayWindow* pView )
{
    for ( CGraphicalObject* pLabel : _Labels )
    {
        CRect16 Rect;
        // A label without a screen rectangle keeps the visibility it had.
        if ( pLabel == GetNullGraphicalObject() || !GetLabelScreenRect( pLabel, pView, Rect ) )
            continue;
        const bool bUnder = std::any_of( Covered.begin(), Covered.end(), [&]( const CRect16& Cover ) {
            // Two rectangles overlap when each starts before the other ends, on both axes. The
            // comparisons are strict, so rectangles that merely share an edge do not hide a label.
            return Rect._Position.x < Cover._Position.x + Cover._Size.x && Cover._Position.x < Rect._Position.x + Rect._Size.x &&
                   Rect._Position.y < Cover._Position.y + Cover._Size.y && Cover._Position.y < Rect._Position.y + Rect._Size.y;
        } );
        // Only a change is passed on: the kept picture of the map is made
        // again when a name comes or goes, not at every frame.
        if ( bUnder && pLabel->IsVisible() )
            pLabel->Hide();
        else if ( !bUnder && !pLabel->IsVisible() )
            pLabel->Show();
    }
}

void CGraphicalMap::CreateSupplyCenterMarkers()
{
    if ( !_pMarkerScene )
        return;
    for ( const TSupplyCenter* pCenter : _pMap->GetSupplyCenters() )
    {
        const CMatrix Placement = GetFrameMatrix( pCenter->GetProvince()->GetName() + CString( "_center" ) );
        CGraphicalObject* pMarker = _pGraphics->Create3dObject( CString( "SupplyCenter" ), _pMarkerScene );
        // Left out of both marker lists, so that marker i keeps matching province i.
        if ( !pMarker )
            continue;
        pMarker->Show();
        pMarker->SetLocalMatrix( Placement );
        // Shown as unheld until ShowSupplyCenterOwners is called with a match.
        pMarker->SetColor( UNHELD_CENTRE, true );
        _SupplyCenterMarkers.push_back( pMarker );
        _SupplyCenterProvinces.push_back( pCenter->GetProvince() );
    }
}

void CGraphicalMap::ReadColors( const CString& FileName )
{
    ReadColorFile( FileName, *_pMap, _NationColors, _ExtraColors );
}

// Reads an optional block of nation colours followed by the block of extra colours, and appends to
// the caller's lists. The colours are allocated here and pass to the caller, who must delete them.
// No CException or standard exception leaves this method.
void CGraphicalMap::ReadColorFile( const CString& FileName, const TMap& Map,
                                   std::vector<std::pair<TNation*, CColor*>>& NationColors,
                                   std::vector<CColor*>& ExtraColors )
{
    // Whatever is wrong with the file is logged, and the map shows with the
    // colours read before the fault.
    try
    {
        CParser Parser( new CTextLexer( new CDiscFile( FileName, FILE_MODE_TEXT, false ) ),
                        CString( "UNNAMED_SESSION" ) );
        Parser.Advance();
        if ( Parser.HasEntry() && Parser.GetKey() == KW_nationcolors )
        {
            if ( Parser.TakeValueBlock() && Parser.EnterBlock() )
            {
                while ( !Parser.AtBlockEnd() )
                {
                    Parser.Advance();
                    if ( !Parser.HasEntry() )
                        continue;
                    CString Name;
                    Parser.GetKeyToken().GetString( Name );
                    // Held by the smart pointer until it is listed, so that the colour is freed if
                    // reading it throws, if the nation is unknown or if the nation is given twice.
                    std::unique_ptr<CColor> pColor( new CColor );
                    Parser.ReadObject( *pColor );
                    // A nation the map does not have ends the reading; one
                    // given again is an error of the file (the first colour
                    // stays).
                    TNation* pNation = Map.FindNationByName( Name );
                    if ( !pNation )
                        throw CException( __LINE__, CString( __FILE__ ), CString( "Unknown nation: " ) + Name );
                    const bool bKnown = std::any_of( NationColors.begin(), NationColors.end(),
                                                     [pNation]( const auto& Entry ) { return Entry.first == pNation; } );
                    if ( bKnown )
                        Parser.AddError( CString( "A nation given twice" ), Name );
                    else
                        NationColors.emplace_back( pNation, pColor.release() );
                }
                // The loop stops at the block's end without taking it, so the parser is moved on
                // before the block is left.
                Parser.NextToken();
                Parser.LeaveBlock();
            }
            else
                Parser.Malformed();
            // Brings up the entry after the nation colours for the test below. A file that starts
            // with the extra colours has not been advanced again and meets that test with its
            // first entry.
            Parser.Advance();
        }
        if ( Parser.HasEntry() && Parser.GetKey() == KW_extracolors )
        {
            if ( Parser.TakeValueBlock() && Parser.EnterBlock() )
            {
                while ( !Parser.AtBlockEnd() )
                {
                    Parser.Advance();
                    if ( !Parser.HasEntry() )
                        continue;
                    std::unique_ptr<CColor> pColor( new CColor );
                    Parser.ReadObject( *pColor );
                    // The order in the file matters and repeats are kept: GetContextColor picks
                    // from this list by position.
                    ExtraColors.push_back( pColor.release() );
                }
                Parser.NextToken();
                Parser.LeaveBlock();
            }
            else
                Parser.Malformed();
        }
        else
            Parser.Unexpected();
        // Errors that the parser only gathered are thrown here, so that they reach the same log
        // line as the others. The colours already listed stay.
        if ( !( Parser.GetErrorText() == CString() ) )
            throw CException( __LINE__, CString( __FILE__ ), Parser.GetErrorText() );
    }
    catch ( const CException& Exception )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "The map colours of " << FileName
                                          << " are not all read: " << Exception.GetDescription() << std::endl;
    }
    catch ( const std::exception& Exception )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "The map colours of " << FileName
                                          << " are not all read: " << Exception.what() << std::endl;
    }
}

// A missing frame is passed over in silence, unlike in GetObjectMatrix.
CMatrix CGraphicalMap::GetFrameMatrix( const CString& Name ) const
{
    const CMatrix* pMatrix = _Frames.Find( Name );
    return pMatrix ? *pMatrix : CMatrix();
}

CMatrix CGraphicalMap::GetObjectMatrix( const TLocation* pLocation ) const
{
    const CMatrix* pMatrix = pLocation ? _Frames.Find( pLocation->GetName() ) : nullptr;
    if ( pMatrix )
        return *pMatrix;
    // The null location may lack a frame; another location without one is reported. Both get the
    // default matrix.
    if ( pLocation != TMap::GetNullLocation() )
        OnAssertionFailed( "pMatrix", __FILE__, __LINE__ );
    return CMatrix();
}

// False just for a province that is not sea and has no sea beside it. Without a location or a
// province the answer is true.
bool CGraphicalMap::MayShowReflection( const TLocation* pLocation )
{
    const TProvince* pProvince = pLocation ? pLocation->GetProvince() : nullptr;
    return !pProvince || pProvince->IsSea() || !pProvince->GetAdjacentSeaProvinces().empty();
}

// Finds a place next to the unit's own for a second one. Eight sides are scored by how far a unit
// there would cover the province's name and its supply centre marker, and the side with the least
// cover is taken. The result is an offset from the location's placement, not a placement in the
// world.
CMatrix CGraphicalMap::GetBesideMatrix( const TLocation* pLocation ) const
{
    // A unit reaches 0.42 about its place and leans 0.3 north (in its
    // frame): these places stand a unit's width off.
    static constexpr float Sides[][2] = { { -0.84f, -0.05f }, { 0.84f, -0.05f }, { -0.6f, -0.6f }, { 0.6f, -0.6f },
                                          { 0.0f, -0.86f },   { -0.6f, 0.6f },   { 0.6f, 0.6f },    { 0.0f, 1.16f } };
    const CMatrix Place = GetObjectMatrix( pLocation );
    // The length of the matrix's first row is the scale of the placement: a row of (0, 0, 2) gives
    // 2, however the place is turned.
    const float fScale = std::hypot( Place.m[0][0], Place.m[0][1], Place.m[0][2] );
    // The letters of the province's name on the map, and its star.
    bool bName = false, bCentre = false;
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0, cx = 0, cz = 0;
    TProvince* pProvince = pLocation ? pLocation->GetProvince() : nullptr;
    for ( size_t i = 0; pProvince && i < _Provinces.size() && i < _Labels.size(); ++i )
        if ( _Provinces[i] == pProvince )
            if ( const auto* pText = dynamic_cast<const CMapTextObject*>( _Labels[i] ) )
            {
                CVector3 Min, Max;
                pText->GetInkBox( Min, Max );
                // A text without ink has no width and covers nothing, so the name is left out of
                // the scoring.
                if ( !( Min.x < Max.x ) )
                    break;
                const CMatrix& World = _Labels[i]->GetWorldMatrix();
                for ( int c = 0; c < 4; ++c )
                {
                    // The corners are taken into the world and boxed upright again, so a slanted
                    // name is judged by a box larger than its letters.
                    const CVector4 p = World.Transform( c & 1 ? Max.x : Min.x, 0.0f, c & 2 ? Max.z : Min.z, 1.0f );
                    x0 = c ? std::min( x0, p.x ) : p.x;
                    x1 = c ? std::max( x1, p.x ) : p.x;
                    z0 = c ? std::min( z0, p.z ) : p.z;
                    z1 = c ? std::max( z1, p.z ) : p.z;
                }
                bName = true;
            }
    if ( pProvince && pProvince->IsSupplyCenter() )
    {
        const CMatrix Centre = GetFrameMatrix( pProvince->GetName() + CString( "_center" ) );
        cx = Centre.m[3][0];
        cz = Centre.m[3][2];
        bCentre = true;
    }
    // The -1 makes the loop accept the first side whatever its score, so the index is valid when
    // it is used below.
    int nBest = -1;
    float fLeast = 0.0f;
    for ( int s = 0; s < int( std::size( Sides ) ); ++s )
    {
        const float x = Place.m[3][0] + Sides[s][0] * fScale, z = Place.m[3][2] + Sides[s][1] * fScale;
        float fCovers = 0.0f;
        for ( const float t : { 0.0f, 0.5f, 1.0f } )
        {
            // The leaning unit is judged as three circles, at its foot, halfway and at its top,
            // each shifted further along z.
            const float dz = z + UNIT_LEAN * t * fScale, r = UNIT_RADIUS * fScale;
            if ( bName )
            {
                // The clamp gives the point of the name's box nearest to the circle's centre. The
                // depth of overlap counts tenfold for the name: with a radius of 0.42 and a
                // distance of 0.12 it adds 3, where the same depth over the star adds 0.3.
                const float nx = std::clamp( x, x0, x1 ), nz = std::clamp( dz, z0, z1 );
                fCovers += std::max( 0.0f, r - std::hypot( nx - x, nz - dz ) ) * 10.0f;
            }
            if ( bCentre )
                fCovers += std::max( 0.0f, r + CENTRE_RADIUS - std::hypot( cx - x, cz - dz ) );
        }
        // Strictly less, so among equal scores the side listed first wins; the order of the table
        // is an order of preference.
        if ( nBest < 0 || fCovers < fLeast )
        {
            nBest = s;
            fLeast = fCovers;
        }
        // A side that covers nothing cannot be bettered, so the rest are not tried.
        if ( fLeast <= 0.0f )
            break;
    }
    // The offset goes onto the place's own, unscaled: the side as judged.
    CMatrix Beside;
    Beside.m[3][0] = Sides[nBest][0] * fScale;
    Beside.m[3][1] = 0.02f;
    Beside.m[3][2] = Sides[nBest][1] * fScale;
    return Beside;
}

TProvince* CGraphicalMap::PickProvince( float x, float y, CDisplayWindow* pWindow ) const
{
    // The nearest province the ray meets: a turned camera looks over land
    // onto the sea or the land behind it, which the ray meets too.
    TProvince* pNearest = TMap::GetNullProvince();
    float fNearest = -1.0f;
    for ( size_t i = 0; i < _Meshes.size(); ++i )
    {
        const float fDistance = _pGraphics->IntersectObject( _Meshes[i], x, y, pWindow );
        // A distance of 0 or less counts as a miss, and -1 in fNearest means nothing was hit yet.
        // Distances of 7, 0 and 5 pick the third mesh.
        if ( fDistance > 0.0f && ( fNearest < 0.0f || fDistance < fNearest ) )
        {
            pNearest = _Provinces[i];
            fNearest = fDistance;
        }
    }
    return pNearest;
}

// Reaches the meshes in the parallel lists; the leftover types that went straight to the land
// scene are not among them.
void CGraphicalMap::HighlightProvince( const TProvince* pProvince, uint32_t nColor )
{
    for ( size_t i = 0; i < _Meshes.size(); ++i )
        if ( _Provinces[i] == pProvince )
            _Meshes[i]->SetHighlightColor( nColor );
}

void CGraphicalMap::ClearHighlights()
{
    for ( CGraphicalObject* pMesh : _Meshes )
        pMesh->SetHighlightColor( 0 );
}

// ShowTerritorialColors leaves a mesh as it is when the province has no holder and is no nation's
// home. An old tint there goes away only through a reset like this one.
void CGraphicalMap::ResetProvinceColors()
{
    for ( CGraphicalObject* pMesh : _Meshes )
        pMesh->SetColor( CColor( 1.0f, 1.0f, 1.0f, 1.0f ), true );
}

void CGraphicalMap::ColorMesh( CGraphicalObject* pMesh, const TNation* pNation ) const
{
    CColor Color = GetNationColor( pNation );
    // A colour light in each channel would hardly show on the land, so it is darkened: 0.8 becomes
    // 0.2. A channel of exactly 0.5 fails both this test and the next, so the neutral grey of an
    // unlisted nation takes the last branch and becomes 0.667.
    if ( Color.r > 0.5f && Color.g > 0.5f && Color.b > 0.5f )
        pMesh->SetColor( Shade( Color, 0.25f ), false );
    else if ( Color.r < 0.5f && Color.g < 0.5f && Color.b < 0.5f )
        // A colour dark in every channel (Germany's grey): laid on as the
        // others, the land would take nearly the shade of the nation's own
        // units; a lighter tint keeps the units standing out from it.
        pMesh->SetColor( Shade( Color, 2.5f ), true );
    else
        pMesh->SetColor( Shade( Color, 1.5f ), true );
}

void CGraphicalMap::ShowTerritorialColors( Match& TheMatch )
{
    const TProvinceArray<TNation*>& Holders = TheMatch.GetProvinceArray();
    for ( size_t m = 0; m < _Meshes.size(); ++m )
    {
        const TProvince* pProvince = _Provinces[m];
        const int nIndex = pProvince->GetId();
        // The id indexes the array of holders, so it is checked before the access and the mesh is
        // skipped when it lies outside.
        if ( !( ( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_PROVINCES ) ) )
        {
            OnAssertionFailed( "( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_PROVINCES )", __FILE__, __LINE__ );
            continue;
        }
        const TNation* pHolder = Holders[nIndex];
        if ( pHolder && pHolder != TNation::Null() )
        {
            // A sea keeps its water: a tint laid over blue changes its hue
            // (Turkey's yellow over the Black Sea reads as Italy's green),
            // and the fleet in it already shows whose it is.
            if ( pProvince != TMap::GetNullProvince() && !pProvince->IsSea() )
                ColorMesh( _Meshes[m], pHolder );
            // A held province is done with here, even a sea that got no tint: home colours are for
            // provinces without a holder.
            continue;
        }
        // An unheld province takes the colour of the nation that has it as a home. If several
        // nations list it, the last one in the map's order is the one that shows.
        for ( const TNation* pNation : _pMap->GetNations() )
        {
            const std::vector<TProvince*>& Homes = pNation->GetHomeProvinces();
            if ( std::find( Homes.begin(), Homes.end(), pProvince ) != Homes.end() )
                ColorMesh( _Meshes[m], pNation );
        }
    }
}

void CGraphicalMap::ShowSupplyCenterOwners( Match& TheMatch )
{
    const CArray<CSupplyCenterOwnershipExpression>& Owners = TheMatch.GetTruth().GetSupplyCenterOwnerships();
    for ( size_t i = 0; i < _SupplyCenterMarkers.size(); ++i )
    {
        // Each marker starts from the unheld colour at each call, so a centre that lost its owner
        // goes back to it without a reset.
        CColor Color = UNHELD_CENTRE;
        for ( const CSupplyCenterOwnershipExpression& Owner : Owners )
            if ( Owner.GetProvince() == _SupplyCenterProvinces[i] && Owner.GetNation() )
                Color = GetNationColor( Owner.GetNation() );
        _SupplyCenterMarkers[i]->SetColor( Color, true );
    }
}

CColor CGraphicalMap::GetNationColor( const TNation* pNation ) const
{
    // No nation gives a pale red, which sets it apart from the grey of a nation that has no
    // colour.
    if ( !pNation || pNation == TNation::Null() )
        return CColor( 1.0f, 0.8f, 0.8f, 1.0f );
    for ( const auto& Entry : _NationColors )
        if ( Entry.first == pNation )
            return *Entry.second;
    // A nation that "colors.txt" does not list: neutral grey.
    return CColor( 0.5f, 0.5f, 0.5f, 1.0f );
}

// Gives a negotiation its colour by its recipients: up to two take the colour of the local
// nation's counterpart, larger groups one of the extra colours. Alpha then tells drafts and
// inactive negotiations apart from the rest.
CColor CGraphicalMap::GetContextColor( const CDimension& Context ) const
{
    const CNationSet& Recipients = Context.GetRecipients();
    float fFactor = 1.0f;
    if ( GetSettings()->GetInterfaceSettings().GetShowInactiveNegotiationsTransparent() )
    {
        // Asked anew at each call, so the answer follows the current choice. Without a query the
        // set is empty, and recipients that differ from it are dimmed.
        const CNationSet SpeakTo = _SpeakToNations ? _SpeakToNations() : CNationSet();
        if ( !Recipients.Equals( SpeakTo ) )
            fFactor = 0.4f;
    }
    CColor Color( 0.5f, 0.5f, 0.5f, 1.0f );
    const int n = Recipients.GetSize();
    if ( n <= 2 )
    {
        // Without a counterpart the colour stays the grey set above.
        if ( TNation* pOther = Recipients.GetCounterpart( _pLocalNation ) )
            Color = GetNationColor( pOther );
    }
    else if ( !_ExtraColors.empty() )
    {
        // A sum does not depend on the order of the nations, so the same group gets the same
        // colour each time. Three nations with low id bytes 0, 1 and 2 give 79 * 3 + 23 * 3 = 306,
        // and with 8 extra colours that is number 2. Different groups may share a colour.
        int h = 79 * n;
        for ( const CNationRef& Ref : Recipients.GetNations() )
            if ( const TNation* pNation = Ref.Get() )
                h += 23 * ( pNation->GetNumericId().GetId() & 0xFF );
        Color = *_ExtraColors[size_t( h ) % _ExtraColors.size()];
    }
    // With no extra colour at all, a group of three or more stays grey.
    if ( Context.GetStage().IsStage( CStage::DRAFT ) || Context.GetStage().IsStage( CStage::IMAGINATION ) )
        Color.SetAlpha( 0.4f );
    // Multiplied, not set, so that both kinds of fading add up: an inactive draft ends at 0.4 *
    // 0.4 = 0.16.
    Color.SetAlpha( Color.a * fFactor );
    return Color;
}

// Null for a province whose mesh could not be made, so callers have to test the result.
CGraphicalObject* CGraphicalMap::FindMesh( const TProvince* pProvince ) const
{
    for ( size_t i = 0; i < _Provinces.size(); ++i )
        if ( _Provinces[i] == pProvince )
            return _Meshes[i];
    return nullptr;
}

// Provinces without a mesh are passed over. If none has one, the box stays inside out, with the
// minimum at 99999 and the maximum at -99999, and a caller can tell it by the minimum lying above
// the maximum.
void CGraphicalMap::GetProvincesBox( const std::vector<TProvince*>& Provinces, CVector4& Min, CVector4& Max ) const
{
    Min = CVector4( GROUP_CORNER_START, GROUP_CORNER_START, GROUP_CORNER_START, 0.0f );
    Max = CVector4( -GROUP_CORNER_START, -GROUP_CORNER_START, -GROUP_CORNER_START, 0.0f );
    for ( const TProvince* pProvince : Provinces )
        if ( const CGraphicalObject* pMesh = FindMesh( pProvince ) )
        {
            CVector4 MeshMin, MeshMax;
            GetMeshBox( pMesh, MeshMin, MeshMax );
            Widen( Min, Max, MeshMin, MeshMax );
        }
}

// Computes the whole box and returns one corner of it; an empty list gives the inside-out value
// described above.
CVector4 CGraphicalMap::GetProvincesMinCorner( const std::vector<TProvince*>& Provinces ) const
{
    CVector4 Min, Max;
    GetProvincesBox( Provinces, Min, Max );
    return Min;
}

CVector4 CGraphicalMap::GetProvincesMaxCorner( const std::vector<TProvince*>& Provinces ) const
{
    CVector4 Min, Max;
    GetProvincesBox( Provinces, Min, Max );
    return Max;
}
