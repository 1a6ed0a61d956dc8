#ifndef MORVANE_GRAPHICS_GRAPHICS_H
#define MORVANE_GRAPHICS_GRAPHICS_H

// The graphics object: the one owner of the rendering device, the resource
// caches, the registries of graphics types read from definition files, the
// two screen-space layers, the display windows and lights, and the lists
// that tie drawn objects to the widgets picked through them. Screens drive
// each frame through its operations; it has no frame loop of its own.

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <deque>
#include <vector>

#include "foundation/list.h"
#include "foundation/persistent.h"
#include "foundation/string.h"
#include "graphics/animationhandler.h"
#include "graphics/effecthandler.h"
#include "graphics/gfxtype.h"
#include "graphics/scene.h"
#include "graphics/texturehandler.h"

class CClock;
class CGraphicsSettings;

// What a picked object activates (the GUI widgets derive from it).
class CPickTarget
{
public:
    virtual ~CPickTarget() {}
    virtual void Activate() = 0;
};

// The render context handed to render blocks: the normalised direction of
// the first light.
class CRenderContext
{
public:
    CVector3 _LightDirection = CVector3( 0, -1, 0 );
    // The first light's diffuse colour, white without a light.
    CVector4 _LightColor = CVector4( 1, 1, 1, 1 );
};

// Per-render queue of render-block draws grouped by texture index: one
// bucket per loaded texture plus bucket 0 for blocks without texture.
class CRenderQueue
{
public:
    typedef std::pair<CGraphicalObjectInterface*, uint16_t> TEntry;
    void Reset( uint16_t nTextures );
    void Add( uint16_t nTexture, CGraphicalObjectInterface* pObject, uint16_t nBlock );
    const std::vector<TEntry>& GetBucket( uint16_t nTexture ) const { return _Buckets[nTexture]; }
    size_t GetBucketCount() const { return _nBuckets; }

private:
    std::vector<std::vector<TEntry>> _Buckets; // kept between renders: no allocation per frame
    size_t _nBuckets = 0;
};

// A strip of vertices in a vertex buffer, drawn by the graphics types.
class CTriangleStripPrimitive
{
public:
    CTriangleStripPrimitive( render::IRenderDevice* pDevice, render::IVertexBuffer* pVB, uint16_t nSizeOfFVF,
                             uint16_t nVertices, uint32_t nFVF, const CMatrix& Transform )
        : _pDevice( pDevice ), _pVB( pVB ), _nSizeOfFVF( nSizeOfFVF ), _nNrOfParameters( nVertices ), _FVF( nFVF ),
          _Transform( Transform )
    {
    }
    virtual ~CTriangleStripPrimitive();
    CTriangleStripPrimitive( const CTriangleStripPrimitive& ) = delete;
    CTriangleStripPrimitive& operator=( const CTriangleStripPrimitive& ) = delete;

    render::IRenderDevice* _pDevice;
    render::IVertexBuffer* _pVB;
    uint16_t _nSizeOfFVF;
    uint16_t _nNrOfParameters;
    uint32_t _FVF;
    CMatrix _Transform;
};

class CTexturedStripPrimitive : public CTriangleStripPrimitive
{
public:
    CTexturedStripPrimitive( render::IRenderDevice* pDevice, render::IVertexBuffer* pVB, uint16_t nSizeOfFVF,
                             uint16_t nVertices, uint32_t nFVF, const CMatrix& Transform, const CString& Texture1,
                             const CString& Texture2 )
        : CTriangleStripPrimitive( pDevice, pVB, nSizeOfFVF, nVertices, nFVF, Transform ), _Texture1( Texture1 ),
          _Texture2( Texture2 )
    {
    }
    CString _Texture1;
    CString _Texture2;
};

struct STexCoord
{
    float u = 0, v = 0;
};

class CLayerPicture;
class CScenePicture;
struct SScenePictureDeleter
{
    void operator()( CScenePicture* pPicture ) const;
};
class CGraphics : public CCreator, public CPersistent
{
public:
    typedef std::vector<std::pair<CString, CGfxType*>> TRegistry;
    typedef std::pair<CPickTarget*, CGraphicalObjectInterface*> TWidgetPair;

    // Takes the device (null throws a CD3DException pointer: nothing can be
    // drawn without one) and reads the game's graphics settings, which stay
    // the caller's; the display modes the device offers are recorded in them.
    CGraphics( render::IRenderDevice* pDevice, CGraphicsSettings* pSettings );
    ~CGraphics() override;
    CGraphics( const CGraphics& ) = delete;
    CGraphics& operator=( const CGraphics& ) = delete;

    // The factory of the type objects of definition files (set by the
    // graphics types at start-up).
    static void SetTypeFactory( TGfxTypeFactory pFactory ) { _pTypeFactory = pFactory; }

    // Device and lifetime.
    void ShowLoadingScreen( const CString& FileName, int nMargin, int nBottom, int nHeight, uint32_t nBarColor );
    CGraphicsSettings* GetGraphicsSettings() const { return _pSettings; }
    // The size the interface is laid out in: the picture's size in units
    // of the interface scale. Widgets, layouts, display windows' rectangles
    // and pointer positions are in these units.
    CPoint GetScreenSize() const { return _ScreenSize; }
    // The picture's own size in pixels.
    CPoint GetPixelSize() const { return _PixelSize; }
    // Pixels per unit of the interface (1 at 768 lines and below).
    float GetInterfaceScale() const { return _fInterfaceScale; }
    uint16_t GetMaxActiveLights() const { return uint16_t( _Caps.nMaxActiveLights ); }
    void SetupTextureStages( uint32_t nColor, bool bModulate, bool bTextured );
    void ResetTextureStages();
    render::IRenderDevice* GetDevice() const { return _pDevice; }
    CTextureHandler& GetTextureHandler() { return _TextureHandler; }
    CEffectHandler& GetEffectHandler() { return _EffectHandler; }
    CAnimationHandler& GetAnimationHandler() { return _AnimationHandler; }
    render::IEffectPool* GetEffectPool() const { return _pEffectPool; }

    // Reading definition files. Normally every sprite and object type read
    // is loaded (pictures, meshes) when the file ends, under the loading
    // screen's bar. With loading on first use, a type read from a file is
    // loaded the first time it is looked up instead (a broken one is
    // reported then), so that a start shows its first screen without
    // loading what only later screens draw.
    void SetLoadOnFirstUse( bool bOn ) { _bLoadOnFirstUse = bOn; }
    bool IsLoadOnFirstUse() const { return _bLoadOnFirstUse; }
    // How many sprite and object types wait for their first lookup.
    size_t GetUnloadedTypeCount() const { return _Unloaded.size(); }
    // Loads every type still waiting.
    void LoadAllTypes();
    // A mark of the types loaded so far; UnloadTypesSince gives back what
    // the sprite and object types loaded after the mark hold, so that a
    // screen's pictures go when it is left. They wait for their next
    // lookup again; an object type's render blocks leave the list. Every
    // object type lets go of what its draws derived.
    size_t MarkLoadedTypes() const { return _LoadOrder.size(); }
    void UnloadTypesSince( size_t nMark );
    // The device's programs for drawing states that no draw of the last
    // nPresents presents used go (made again when drawn); how many went.
    size_t ReleaseUnusedPrograms( uint32_t nPresents );
    CPersistent* Create( CParser& Parser, int nKey ) override;
    CGfxType* CreateChild( CParser& Parser, int nKey );
    void WriteBlock( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void OnEnd() override;

    // Registries.
    std::vector<CString> AddObjectTypes( CParser& Parser );
    void AddSpriteTypes( CParser& Parser );
    void RemoveObjectTypes( const std::vector<CString>& Names );
    void RemoveSpriteTypes( const std::vector<CString>& Names );
    bool HasObjectTypes() const { return !_3dObjectTypes.empty(); }
    void CreateSpriteType( const CString& Name, const CString& TextureFile );
    bool HasSpriteType( const CString& Name ) const;
    CGfxType* GetFont( const CString& Name ) const;
    // The type of the name (loaded first if it waits for its first use), or
    // null.
    CGfxType* FindSpriteType( const CString& Name ) { return Ready( Find( _SpriteTypes, Name ), false ); }
    CGfxType* FindObjectType( const CString& Name ) { return Ready( Find( _3dObjectTypes, Name ), true ); }
    void ReleaseAll();

    // Live objects. A type name that is not registered is reported and an
    // inert object comes back, which the caller owns and deletes as usual.
    CGraphicalObject* CreateObject( const CString& TypeName, CGraphicalObjectInterface* pParent, bool bOverlay );
    CGraphicalObject* CreateTextObject( const CString& TypeName, CGraphicalObjectInterface* pParent,
                                        const STextArguments& Arguments );
    CGraphicalObject* Create3dObject( const CString& TypeName, CScene* pScene );
    CGraphicalObject* Create3dObjectIn( const CString& TypeName, CScene* pScene )
    {
        return Create3dObject( TypeName, pScene );
    }
    // A type of another class under the name makes no object: reported,
    // and an inert one comes back.
    CGraphicalObject* CreateMapText( const CString& TypeName, CScene* pScene, const CMatrix& Placement,
                                     const CString& Text );
    CGraphicalObject* CreateArrow( const CString& TypeName, CScene* pScene, CMatrix Start, CMatrix End );
    CLight* CreateLight( const CString& TypeName, CScene* pScene );
    CDisplayWindow* CreateDisplayWindow( const CRect16& Rect, const CVector3& Eye, const CVector3& LookAt,
                                         const CVector3& Up, bool bOrthographic, float a, float b, float fNear,
                                         float fFar, bool bPickable );
    void DeleteObject( CGraphicalObject* pObject );
    void DeleteSceneObject( CGraphicalObject* pObject, CScene* pScene );
    void DeleteLights();

    // Scene renderer and frames.
    void RenderScene( CDisplayWindow* pWindow, CScene* pScene );
    void BeginScene( bool bClear );
    void EndScene();
    void Clear();
    void ClearZBuffer();
    void Present();
    void RenderDisplayWindow( CDisplayWindow* pWindow, CScene* pScene );
    void RenderAndPresent( CDisplayWindow* pWindow );
    // Every display window's scenes over one another, then the sprite
    // layer, and presents. The first run of kept scenes of a window
    // (CScene::KeepPicture) is drawn from a picture kept between frames,
    // made again only when what shows in it changed.
    void RenderAllDisplayWindows();
    // How often a kept picture was made (for measurements and tests).
    int GetKeptPicturesMade() const { return _nKeptPicturesMade; }
    // How many of those were a picture of still objects mended only where
    // objects joined or left it (for measurements and tests).
    int GetStillPicturesMended() const { return _nStillPicturesMended; }
    // An animated scene laid from its picture drawn at its own rate
    // (scenepicture.h): false when it must be drawn straight. The picture
    // is drawn anew after a frame that did not lay it; its target is kept
    // until ReleaseScenePicture (when the screen that showed it closes).
    bool DrawScenePicture( CDisplayWindow* pWindow, CScene* pScene, bool bLay = true );
    void MakeDueScenePictures();
    void ForgetUnusedScenePicture();
    void ReleaseScenePicture();
    int GetScenePicturesMade() const;
    int GetScenePictureTargetsMade() const;
    void RenderSpriteLayer() { RenderLayer( _SpriteLayer ); }
    // The sprite layer as the frame draws it: laid from a picture kept
    // while nothing in it changes (layerpicture.h), or drawn straight when
    // keeping is off or the device cannot keep it.
    void RenderSpriteLayerKept();
    void SetLayerPictureKept( bool bKept ) { _bLayerPictureKept = bKept; }
    // How often the layer's picture was drawn (for measurements and tests).
    int GetLayerPicturesMade() const;
    // Lets go of the layer's picture and what it holds (a screen that
    // goes): the next kept frame draws it again.
    void ReleaseLayerPicture();
    void RenderOverlayLayer() { RenderLayer( _OverlayLayer ); }
    void Render2dTree( const CMatrix& Parent, CGraphicalObjectInterface* pFirst, float fDepth, float fStep );
    void HideAllSprites();
    void RemoveObject( CGraphicalObject* pObject );
    void RegisterWidget( CGraphicalObjectInterface* pObject, CPickTarget* pWidget );
    void UnregisterWidget( CGraphicalObjectInterface* pObject, CPickTarget* pWidget );
    void Register3dWidget( CGraphicalObjectInterface* pObject, CPickTarget* pWidget );
    void Unregister3dWidget( CGraphicalObjectInterface* pObject, CPickTarget* pWidget );
    void ClearWidgets();
    void Clear3dWidgets();
    // Writes the back buffer as a picture (".png" names PNG, else BMP).
    bool SaveScreenshot( const CString& FileName );
    void PlotPixel( int x, int y, const CColor& Color );
    void SetZWrite( bool bOn );
    void SetZEnable( bool bOn );
    void SetWorldTransform( const CMatrix& m );
    float GetFramesPerSecond() const { return _FramesPerSecond; }
    // The clock that tells camera steps a moment apart from steps each on
    // their own (not owned; null, the default: the system's monotonic clock).
    void SetClock( CClock* pClock ) { _pClock = pClock; }
    bool IsDeviceReady() const { return _bDeviceReady; }
    CDisplayWindow* GetDisplayWindowAt( float x, float y ) const;
    void RenderToTexture( const CString& TextureName, CDisplayWindow* pWindow, CScene* pScene );

    // Device check, gamma and wireframe.
    bool CheckDevice();
    void SetGamma( float fGamma );
    void SetWireframe( bool bOn );
    bool IsWireframe() const { return _bWireframe; }
    // The ramp SetGamma makes for a value (clamped to 0.1 .. 1.9).
    static void MakeGammaRamp( float fGamma, render::SGammaRamp& Ramp );

    // Shadows.
    void CreateShadowResources();
    void ReleaseShadowResources();
    bool AreShadowsAvailable() const { return _bShadowsAvailable; }
    void RenderShadowMap( CDisplayWindow* pWindow, CScene* pScene );
    void ApplyShadowMap( CDisplayWindow* pWindow, CScene* pScene );
    void DrawSceneGeometry( CScene* pScene, const CMatrix& View, const CMatrix& Projection );

    // Picking, buffers and textures.
    void PickAt( float x, float y );
    float IntersectObject( CGraphicalObjectInterface* pObject, float x, float y, CDisplayWindow* pWindow );
    CTriangleStripPrimitive* CreateTexturedVertexBuffer( const std::vector<CVector3>& Positions,
                                                         const std::vector<STexCoord>& TexCoords,
                                                         CMatrix Transform );
    CTexturedStripPrimitive* CreateVertexBuffer( const std::vector<CVector3>& Positions,
                                                 const std::vector<CVector3>& Normals, CMatrix Transform,
                                                 uint32_t nColor, const CString& Texture1, const CString& Texture2,
                                                 const std::vector<std::vector<STexCoord>>& TexCoords );
    // A strip of coloured vertices kept under the key (the graphics object
    // owns it; nothing draws it); null when refused. The second argument is
    // not used.
    CTriangleStripPrimitive* CreateLineBuffer( const std::vector<CVector3>& Positions, int nUnused, int nKey,
                                               CMatrix Transform );
    // Releases every strip kept under the key.
    void RemoveLineBuffers( int nKey );
    size_t GetLineBufferCount() const { return _LineBuffers.size(); }
    render::ITexture* LoadTexture( const CString& Name, STextureSize& Size );
    void PreloadTexture( const CString& Name ) { _TextureHandler.GetIndex( Name ); }
    // Loads every ".x" animation file of a folder into the animation cache,
    // where each is then found by its base file name.
    void PreloadAnimation( const CString& Folder ) { _AnimationHandler.LoadFolder( Folder ); }
    void SetParent( CGraphicalObjectInterface* pObject, CGraphicalObjectInterface* pParent );
    void AttachToSpriteLayer( CGraphicalObjectInterface* pObject ) { pObject->AttachTo( &_SpriteLayer ); }
    void DeleteDisplayWindow( CDisplayWindow* pWindow );

    C2dObject& GetSpriteLayer() { return _SpriteLayer; }
    C2dObject& GetOverlayLayer() { return _OverlayLayer; }
    const std::vector<CGraphicalObject*>& GetRenderList() const { return _RenderList; }
    const TRenderBlocks& GetRenderBlocks() const { return _RenderBlocks; }
    const CList<CLight*>& GetLights() const { return _Lights; }
    const CList<CDisplayWindow*>& GetDisplayWindows() const { return _DisplayWindows; }
    bool IsLoadingScreenUp() const { return _bLoadingScreen; }

private:
    static CGfxType* Find( const TRegistry& Registry, const CString& Name );
    void Register( TRegistry& Registry, const CString& Name, CGfxType* pType );
    std::vector<CGfxType*> ReadTypeBlock( CParser& Parser );
    void ReadIntoRegistry( CParser& Parser, TRegistry& Registry );
    // Loads the type if it waits for its first use; the type comes back.
    CGfxType* Ready( CGfxType* pType, bool bObjectType );
    // Deletes a registered type (and forgets that it waits).
    void DeleteType( CGfxType* pType );
    void AddTypeRenderBlocks( CGfxType* pType );
    void ForgetRenderBlocks( CGfxType* pType );
    void ApplyDefaultStates();
    void RenderLayer( C2dObject& Layer );
    void CountFrame( uint32_t& nCounter, uint32_t& nStamp );
    // Milliseconds by the clock set with SetClock, or the system's.
    uint32_t ClockMilliseconds() const;
    void SortIntoQueue( CScene* pScene, CDisplayWindow* pWindow, bool bInViewTest, const CMatrix* pView );
    void DrawBlock( CGraphicalObjectInterface* pObject, uint16_t nBlock, const char* pWorldCall );
    void SetLightDirection();
    void RemoveWidgetPairs( CList<TWidgetPair>& List, CGraphicalObjectInterface* pObject );
    // The nearest 3D widget hit at the point in the pickable windows.
    CPickTarget* Pick3d( float x, float y );
    // What that choice depends on: the point, the windows under it and
    // their cameras, and the 3D widgets with their placements and poses.
    uint64_t PickSignature( float x, float y );
    void DrawProgress( bool bScene, int nLoaded, int nTotal );
    void CloseLoadingScreen();

    static TGfxTypeFactory _pTypeFactory;

    render::IRenderDevice* _pDevice;
    int _nRedBits = 8, _nGreenBits = 8, _nBlueBits = 8, _nAlphaBits = 8, _nBytesPerPixel = 4;
    float _FramesPerSecond = 0.0f;
    CClock* _pClock = nullptr;
    TRegistry _Fonts;
    std::vector<std::pair<CGfxType*, bool>> _LoadOrder; // types loaded on first use, and whether object types
    TRegistry _SpriteTypes;
    TRegistry _LightTypes;
    std::vector<CGraphicalObject*> _RenderList;
    CList<TWidgetPair> _Widgets;
    CList<TWidgetPair> _3dWidgets;
    CList<CDisplayWindow*> _DisplayWindows;
    // The last 3D choice and what it depended on: kept while that holds.
    // The 3D widgets or the windows registered or removed since (an object
    // made where one went looks the same).
    uint64_t _n3dWidgetChanges = 0;
    bool _bPickRemembered = false;
    uint64_t _nPickSignature = 0;
    CPickTarget* _pPicked3d = nullptr;
    CList<CLight*> _Lights;
    CTextureHandler _TextureHandler;
    CAnimationHandler _AnimationHandler;
    render::SCaps _Caps;
    CPoint _PixelSize;
    float _fInterfaceScale;
    CPoint _ScreenSize;
    bool _bFullScreen;
    render::IEffectPool* _pEffectPool = nullptr;
    float _AmbientColor[4] = { 0, 0, 0, 0 };
    C2dObject _SpriteLayer;
    C2dObject _OverlayLayer;
    bool _bWireframe = false;
    CGraphicsSettings* _pSettings;
    bool _bShadowsAvailable = false;
    render::ITexture* _pShadowTexture = nullptr;
    render::ISurface* _pShadowDepthSurface = nullptr;
    render::IEffect* _pShadowEffect = nullptr;
    bool _bLoadingScreen = false;
    int _nBarMargin = 0, _nBarBottom = 0, _nBarHeight = 0;
    uint32_t _BarColor = 0;
    bool _bDeviceReady = true;
    CScene* _pLoadingScene = nullptr;
    CDisplayWindow* _pLoadingWindow = nullptr;
    CGraphicalObject* _pLoadingObject = nullptr;
    TRegistry _3dObjectTypes;
    bool _bLoadOnFirstUse = false;
    // Sprite and object types read but not loaded yet.
    std::unordered_set<const CGfxType*> _Unloaded;
    CEffectHandler _EffectHandler;
    TRenderBlocks _RenderBlocks;
    float _fGamma = 1.0f;
    std::vector<std::pair<int, std::unique_ptr<CTriangleStripPrimitive>>> _LineBuffers;

    // The kept picture of a display window's still scenes.
    struct SKeptPicture
    {
        CDisplayWindow* pWindow = nullptr;
        render::ITexture* pTexture = nullptr;
        render::ISurface* pColour = nullptr;
        render::ISurface* pDepth = nullptr;
        uint64_t nSignature = 0;
        bool bMade = false;
        // What the scenes showed at the last frame that drew them, that
        // frame's number, and the frames of their last two changes.
        uint64_t nLastSeen = 0;
        uint64_t nLastSeenFrame = 0;
        uint64_t nChanged = 0, nChangedBefore = 0;
        uint32_t nChangedMs = 0, nChangedMsBefore = 0; // the clock at those two
        // The camera as last seen, and whether it changed at those two.
        uint64_t nLastCamera = 0;
        bool bCameraChanged = false, bCameraChangedBefore = false;
        size_t nFirstScene = 0, nEndScene = 0; // the scenes it keeps
        bool bChanged = false; // since the frame before (the still pictures)
        int nKind = 0; // a KEPT_* kind
        bool bWithUnder = false; // a moving picture with the scene under it
        // The camera (view x projection) and viewport it was made with, and
        // the frame it was made.
        CMatrix ViewProjection;
        render::SViewport Viewport = {};
        uint64_t nPictureFrame = 0;
        // A picture with the still scenes: the objects of theirs it holds
        // (sorted), the scene it holds only in part (the end of the scenes
        // when none), the frame it was made, and for every object of those
        // scenes what it showed last and the frame it last changed.
        std::vector<const CGraphicalObject*> Still;
        std::vector<uint64_t> StillLooks; // what each held object showed then
        // Where each held object drew on the frame (a still picture's, with
        // the objects it holds), unknown for those that cannot tell, and
        // what the picture showed but for its objects (the picture under
        // it, the scenes, their lights).
        std::vector<render::SRect> StillRects;
        uint64_t nGroundSignature = 0;
        size_t nPartialScene = 0;
        uint64_t nMadeFrame = 0;
        std::unordered_map<const CGraphicalObject*, std::pair<uint64_t, uint64_t>> Objects;
        // The kept scenes' picture: the camera it was made from, and while
        // a new view (a swing of the camera) is drawn band by band into the
        // still picture's target, how many bands are drawn and what the
        // scenes show in that view.
        CCamera::SPlacement Camera;
        // The lights of the window's scenes and the frame's as they were
        // then (only compared with the lights there are, never followed).
        std::vector<std::pair<const CLight*, render::SLight>> Lights;
        uint32_t nBandsDrawn = 0;
        uint64_t nBandSignature = 0;
    };
    // The pictures of a window: of its kept scenes, of those with the still
    // ones after them, of its kept scenes at half the size while they move,
    // and of its kept scenes seeing more than the window while the view
    // moves, laid in their plane.
    enum
    {
        KEPT_SCENES,
        KEPT_WITH_STILL,
        KEPT_MOVING,
        KEPT_PLANE
    };
    std::deque<SKeptPicture> _KeptPictures; // a deque: adding one keeps the others in place
    bool _bKeptPicturesAvailable = true;
    int _nKeptPicturesMade = 0;
    int _nStillPicturesMended = 0;
    uint64_t _nFramesRendered = 0; // frames of RenderAllDisplayWindows
    uint64_t KeptScenesSignature( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst,
                                  size_t nEnd, uint32_t nWidth, uint32_t nHeight );
    // Draws the kept scenes [nFirst, nEnd) from their picture, and the
    // scenes [nEnd, nStillEnd) with them while they hold still; answers the
    // end of what it drew (nFirst: nothing).
    size_t DrawKeptScenes( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst, size_t nEnd,
                           size_t nStillEnd, bool bWhole );
    // The window's picture of the kind and size, made ready to draw into;
    // null when the device has none.
    SKeptPicture* GetKeptPicture( CDisplayWindow* pWindow, int nKind, uint32_t nWidth, uint32_t nHeight );
    // Draws the scenes [nFirst, nEnd) into the picture (its colour and
    // depth cleared first), marking the pixels drawn, its alpha keeping what
    // of the frame under it shows through; false when the device cannot
    // mark them. The picture stays the render target.
    bool DrawScenesInto( SKeptPicture& Picture, CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst,
                         size_t nEnd );
    // The scenes [nFirst, nEnd) over one another into the bound target,
    // marking what they draw (marking stops after them), each on a clear
    // depth.
    void DrawMarkedScenes( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst, size_t nEnd );
    // The same, only the band nBand of nBands of equal height (counted from
    // the top) of the window's picture, the camera's view narrowed to it:
    // the rest of the picture, its depth and marks stay as they were. The
    // target bound before keeps no marks.
    bool DrawBandInto( SKeptPicture& Picture, CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst,
                       size_t nEnd, uint32_t nBand, uint32_t nBands );
    // A view that changed at once (a swing of the camera, no move; or any
    // change the window lets land, however small) of a window of at least
    // LANDING_LEAST_PIXELS pixels is drawn in LANDING_BANDS bands over as
    // many frames, into the target of the window's still picture, which is
    // made again anyway; until the last
    // band the window is drawn from the camera as it was, over the kept
    // scenes' picture of then (the still scenes drawn as they are), and the
    // last band's frame takes the new picture: no frame draws the whole new
    // view, and none shows a part of it. Answers whether a band was drawn
    // (the camera is then as it was until the window's end, unless bMade:
    // the bands are all drawn, the picture is made and the frame goes on as
    // for a picture made whole).
    bool DrawLandingBand( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst, size_t nEnd,
                          size_t nStillEnd, SKeptPicture& Picture, uint64_t nSignature, bool& bMade );
    static constexpr uint32_t LANDING_BANDS = 2;
    // A view whose picture laid in its plane leaves less than this share of
    // it uncovered is a step of a move, drawn whole.
    static constexpr float LANDING_UNCOVERED_SHARE = 0.25f;
    static constexpr uint64_t LANDING_LEAST_PIXELS = 640 * 480;
    // Whether the window being drawn lets this frame's change land in
    // bands, whatever made it and however small.
    bool _bChangeMayLand = false;
    // The camera of the window being drawn, while its frame is drawn as the
    // camera was (put back at the end of the window), and where it is; the
    // same for the lights set back as they were.
    CCamera* _pLateCamera = nullptr;
    CCamera::SPlacement _LateCameraNow;
    std::vector<std::pair<CLight*, render::SLight>> _LateLights;
    void PutLateCameraBack();
    // The lights of the frame and of the scenes, each once.
    std::vector<CLight*> LightsOf( const std::vector<CScene*>& Scenes ) const;
    // The lights of the window's scenes and of the frame as they are now,
    // noted with its picture.
    void NoteLights( CDisplayWindow* pWindow, SKeptPicture& Picture );
    // The render target, depth surface (either may be null) and viewport
    // that were current before a picture was drawn, made current again; the
    // surfaces are released.
    void RestoreTarget( render::ISurface* pTarget, render::ISurface* pDepth, const render::SViewport& Viewport );
    // The kept scenes [nFirst, nEnd) drawn at half the size into their
    // moving picture and laid whole over the frame (to nWidth by nHeight);
    // false when the device cannot.
    bool DrawMovingScenes( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst, size_t nEnd,
                           uint64_t nSignature, uint32_t nWidth, uint32_t nHeight );
    // The picture of the kept scenes [nFirst, nEnd), which lie in one plane,
    // laid as a surface in that plane and seen through the window's camera
    // as it is now, over a cleared frame with the scenes before them (under
    // them) drawn first; false (nothing drawn) when the picture cannot
    // serve: the device cannot lay it; or, with bRemake set, the camera
    // does not see its corners in the plane in front of it, or it leaves too
    // much of the view uncovered (or is stale: objects it holds changed) and
    // is old enough to be made again.
    bool DrawPictureOnPlane( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst, size_t nEnd,
                             SKeptPicture& Picture, bool bStale, bool& bRemake );
    // The corners of the picture of the kept scenes [nFirst, nEnd), which lie
    // in one plane, met on the plane and seen through the window's camera
    // as it is now (in clip space, then the picture's coordinates), and the
    // share of the view they leave uncovered; false when the scenes lie in
    // no one plane or the picture has no camera, or, with bBehind set, the
    // camera does not see a corner in front of it.
    bool PlaneCorners( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst, size_t nEnd,
                       const SKeptPicture& Picture, float Corners[4][6], float& fUncovered, bool& bBehind );
    // While the view moves, a picture laid in its plane that leaves more than
    // this share of the view uncovered gives way to one that sees more,
    // made again at most every PLANE_REMAKE_FRAMES frames.
    static constexpr float PLANE_UNCOVERED_SHARE = 0.02f;
    static constexpr uint64_t PLANE_REMAKE_FRAMES = 4;
    // The picture made while the view moves sees this share of the window's
    // width and height more on every side, on as many pixels as the window.
    static constexpr float PLANE_MARGIN = 0.3f;
    // The scenes before nFirst, drawn under what the frame holds, the
    // nearest first, each where nothing nearer drew (each in a device scene
    // of its own with bOwnScenes).
    void DrawScenesUnder( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst, bool bOwnScenes );
    // The window's picture of its kept scenes [nFirst, nEnd) with the
    // camera as it is now, seeing PLANE_MARGIN more on every side, with the
    // objects of the still scenes [nEnd, nStillEnd) that held still (as
    // pStill, the still picture, saw them; none without it); null when the
    // device cannot make it.
    SKeptPicture* MakePlanePicture( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nFirst,
                                    size_t nEnd, size_t nStillEnd, const SKeptPicture* pStill, uint64_t nSignature );
    // Changes this many frames apart or nearer are a move.
    static constexpr uint64_t MOVING_FRAMES = 3;
    // Steps of the camera further apart than this are each one on its own,
    // unless they came less than MOVE_GAP_MS apart and less than
    // MOVE_GAP_MOST_FRAMES frames (then a move for at most as long again).
    static constexpr uint64_t MOVE_GAP_FRAMES = 6;
    static constexpr uint32_t MOVE_GAP_MS = 160;
    static constexpr uint64_t MOVE_GAP_MOST_FRAMES = 16;
    // An object of the still scenes joins their picture once it held still
    // this many frames; those that settled later join it when it is made
    // again, at the soonest this many frames after it was made.
    static constexpr uint64_t STILL_FRAMES = 2;
    static constexpr uint64_t REJOIN_FRAMES = 12;
    // A picture of still objects is mended where objects joined, left or
    // changed (the rectangles they drew in, grown by a margin for their
    // smoothed edges, at most a dozen of them) while they cover less than
    // this share of the window; otherwise it is made whole again.
    static constexpr int32_t STILL_MEND_MARGIN = 4;
    static constexpr size_t STILL_MEND_MOST_RECTS = 12;
    static constexpr float STILL_MEND_MOST_SHARE = 0.3f;
    // Where on the window's frame the object draws, in pixels, within the
    // window; false when it cannot tell (no box, or part of it behind the
    // camera).
    static bool DrawnRect( CDisplayWindow* pWindow, const CGraphicalObject* pObject, render::SRect& Rect );
    // The rectangles of the still picture to draw again for it to hold
    // the objects Held (sorted, each drawn in HeldRects) in place of those
    // it holds: where one joined, left or changed. False when it must be
    // made whole.
    bool FindStillChanges( const SKeptPicture& Still, const std::vector<const CGraphicalObject*>& Held,
                           const std::vector<render::SRect>& HeldRects, const render::SViewport& Viewport,
                           std::vector<render::SRect>& Changed ) const;
    // Whether the object of the scene may join a picture of still objects:
    // drawn through the queue (not see-through, not over everything, which
    // are drawn in their own order after the others), or drawing itself in
    // a scene that holds such objects when still.
    static bool MayJoinPicture( CGraphicalObject* pObject, const CScene& Scene );
    // What each object of the still scenes [nEnd, nStillEnd) shows, noted
    // in their picture once a frame with the frame it last changed.
    void NoteStillObjects( SKeptPicture& Still, const std::vector<CScene*>& Scenes, size_t nEnd, size_t nStillEnd );
    // The objects of those scenes that may be held in a picture now (sorted
    // into Settled): every settled one of the scenes up to the first with
    // an object that must be drawn at every frame; answers that scene (the
    // one held in part), nStillEnd when none.
    size_t CollectSettled( const SKeptPicture& Still, const std::vector<CScene*>& Scenes, size_t nEnd,
                           size_t nStillEnd, std::vector<const CGraphicalObject*>& Settled ) const;
    // Draws the still scenes [nEnd, nPartial] into the current target, each
    // on a clear depth, the one at nPartial only with the objects held.
    // With bOnlyHeld, every scene draws only the objects held.
    void DrawHeldScenes( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nEnd, size_t nStillEnd,
                         size_t nPartial, const std::vector<const CGraphicalObject*>& Held, bool bOnlyHeld = false );
    // Notes in the picture what each object it holds shows now (as the
    // still picture saw them).
    static void NoteHeldLooks( const SKeptPicture& Still, SKeptPicture& Picture );
    // Whether an object the picture holds shows otherwise than when it was
    // made, or is gone.
    bool HeldChanged( const SKeptPicture& Still, const SKeptPicture& Picture ) const;
    // The still scenes of the window [nFirst, nEnd) over the kept picture
    // pBase: the picture of those of their objects that held still, made
    // again when one of them changed. Answers the end of the scenes that
    // picture holds whole; the scene it holds in part (if any) is left in
    // _pPartialScene for the caller, who draws its other objects over the
    // picture's depth.
    SKeptPicture* DrawStillScenes( CDisplayWindow* pWindow, const std::vector<CScene*>& Scenes, size_t nEnd,
                                   size_t nStillEnd, SKeptPicture& Base, uint32_t nWidth, uint32_t nHeight,
                                   size_t& nDrawnEnd );
    // While set, RenderScene draws only the objects of the sorted list
    // (_bDrawListed) or only the others.
    const std::vector<const CGraphicalObject*>* _pListed = nullptr;
    bool _bDrawListed = true;
    // The scene a still picture holds in part, and the objects of it that
    // it holds, for this frame.
    CScene* _pPartialScene = nullptr;
    const std::vector<const CGraphicalObject*>* _pPartialStill = nullptr;
    bool _bUnderDrawn = false; // the scenes under the kept ones were drawn (or held) this frame
    void ReleaseKeptPicture( SKeptPicture& Picture );
    // The sprite layer's picture.
    std::unique_ptr<CLayerPicture> _pLayerPicture;
    std::unique_ptr<CScenePicture, SScenePictureDeleter> _pScenePicture;
    bool _bLayerPictureKept = true;
    static constexpr int32_t LAYER_TILE_PIXELS = 32;
    // One object of a screen-space layer and what hangs under it, as
    // Render2dTree draws them; bUpdate: the object's update comes first.
    void Render2dObject( const CMatrix& Parent, CGraphicalObjectInterface* pObject, float fDepth, float fStep,
                         bool bUpdate );
    void ReleaseKeptPictures( CDisplayWindow* pWindow = nullptr );

    // Per-render scratch kept between frames so drawing allocates nothing.
    CRenderQueue _Queue;
    std::vector<CGraphicalObjectInterface*> _Transparent;
    std::vector<CGraphicalObjectInterface*> _OnTop;
    CRenderContext _Context;
};

// Detaches the object from its parent.
inline void DetachObject( CGraphicalObjectInterface* pObject )
{
    pObject->Detach();
}

#endif
