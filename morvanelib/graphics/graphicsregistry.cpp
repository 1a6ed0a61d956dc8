// Reading graphics definition files into the registries, and creating and
// deleting live objects by type name.

#include <algorithm>
#include <cmath>

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/token.h"
#include "graphics/flatview.h"
#include "graphics/graphics.h"

// Keeps named font, sprite, 3D object and light types in ordered registries, and makes and deletes
// the live objects built from them. A definition block is parsed into types through the type
// factory, and the types are then registered under their own names. Sprite and 3D object types are
// loaded either at the end of reading or, when loading on first use, by Ready, which moves them
// from _Unloaded to _LoadOrder so that UnloadTypesSince can take them back. The blocks of loaded
// 3D object types share _RenderBlocks, whose positions are the indices drawing uses, so a removed
// block leaves a hole. A block must leave that list before its type is unloaded or deleted.
CGfxType* CGraphics::Find( const TRegistry& Registry, const CString& Name )
{
    // Searched in order of registration, so the first of two equal names is the one found.
    for ( const auto& Entry : Registry )
        if ( Entry.first == Name )
            return Entry.second;
    return nullptr;
}

void CGraphics::Register( TRegistry& Registry, const CString& Name, CGfxType* pType )
{
    // A duplicate is reported; if the report returns, the entry is still appended, but Find goes
    // on answering the earlier one.
    if ( Find( Registry, Name ) )
        OnAssertionFailed( "!Contains( Key )", "graphics", __LINE__ );
    Registry.emplace_back( Name, pType );
}

CPersistent* CGraphics::Create( CParser& Parser, int nKey )
{
    return CreateChild( Parser, nKey );
}

CGfxType* CGraphics::CreateChild( CParser& Parser, int nKey )
{
    // Without a factory every key counts as unknown, and the caller gets null.
    CGfxType* pType = _pTypeFactory ? _pTypeFactory( *this, nKey ) : nullptr;
    if ( !pType )
        CCreator::Create( Parser, nKey ); // records "Unexpected" and skips the value
    return pType;
}

void CGraphics::WriteBlock( CWriter& ) const
{
    OnAssertionFailed( "false", "graphics", __LINE__ );
}

// The types come back parsed but neither loaded nor registered. Until the caller registers them,
// nothing else here holds the pointers.
std::vector<CGfxType*> CGraphics::ReadTypeBlock( CParser& Parser )
{
    std::vector<CGfxType*> Types;
    while ( !Parser.AtBlockEnd() )
    {
        Parser.Advance();
        // Advance may leave nothing to read, so the end of the block is tested again before a key
        // is taken.
        if ( !Parser.HasEntry() )
            continue;
        CGfxType* pType = CreateChild( Parser, Parser.GetKey() );
        if ( !pType )
            continue;
        Parser.ReadObject( *pType );
        Types.push_back( pType );
    }
    // Steps past the end of the block, so that the caller's parser stands on what follows it.
    Parser.NextToken();
    return Types;
}

void CGraphics::ReadIntoRegistry( CParser& Parser, TRegistry& Registry )
{
    if ( !Parser.TakeValueBlock() )
    {
        Parser.Malformed();
        Parser.SkipValue();
        return;
    }
    // The registry is recognised by its address. Fonts and light types never enter _Unloaded, so
    // Ready would hand them back without loading them.
    const bool bWaits = _bLoadOnFirstUse && ( &Registry == &_SpriteTypes || &Registry == &_3dObjectTypes );
    for ( CGfxType* pType : ReadTypeBlock( Parser ) )
    {
        // The name is asked of the type after its object was read; the block's key only chose the
        // class.
        Register( Registry, pType->GetName(), pType );
        if ( bWaits )
            _Unloaded.insert( pType );
    }
}

CGfxType* CGraphics::Ready( CGfxType* pType, bool bObjectType )
{
    // erase answers 1 only for a type still waiting, so each wait ends in one load. As the type
    // leaves the set before Load, a lookup of it during its own loading does not start a second
    // one.
    if ( pType && _Unloaded.erase( pType ) )
    {
        pType->Load( _pDevice, _TextureHandler );
        if ( bObjectType )
            AddTypeRenderBlocks( pType );
        // The flag is kept with the type because UnloadTypesSince must know whether it has blocks
        // in _RenderBlocks.
        _LoadOrder.emplace_back( pType, bObjectType );
    }
    return pType;
}

// nMark is a length _LoadOrder had earlier: the types from that position on are unloaded, the ones
// before it stay.
void CGraphics::UnloadTypesSince( size_t nMark )
{
    // The interface's kept picture holds textures of the screen that went.
    ReleaseLayerPicture();
    for ( size_t i = nMark; i < _LoadOrder.size(); ++i )
    {
        const auto [pType, bObjectType] = _LoadOrder[i];
        // Only the types still registered and loaded.
        if ( _Unloaded.count( pType ) )
            continue;
        // An object type's blocks leave the list before the type lets them
        // go, and are listed again at their places if it keeps them.
        const TRenderBlocks* pBlocks = bObjectType ? pType->GetRenderBlocks() : nullptr;
        // A copy, because Unload may empty or free the type's own list, and the blocks are still
        // needed if the type answers that it stays loaded.
        const TRenderBlocks Blocks = pBlocks ? *pBlocks : TRenderBlocks();
        if ( bObjectType )
            ForgetRenderBlocks( pType );
        // True puts the type back among the waiting ones, so the next Ready loads it again. A type
        // that stays loaded gets its blocks back at their old indices; the bound leaves out blocks
        // whose index the list does not reach.
        if ( pType->Unload() )
            _Unloaded.insert( pType );
        else
            for ( CRenderBlock* pBlock : Blocks )
                if ( pBlock && pBlock->GetIndex() < _RenderBlocks.size() )
                    _RenderBlocks[pBlock->GetIndex()] = pBlock;
    }
    // Types that stayed loaded are dropped from the order too, so a later call does not try them
    // again.
    if ( nMark < _LoadOrder.size() )
        _LoadOrder.resize( nMark );
    // The places left empty at the end of the list are taken again by the
    // next types loaded, so that the list does not grow screen by screen.
    while ( !_RenderBlocks.empty() && !_RenderBlocks.back() )
        _RenderBlocks.pop_back();
    // What the draws of every object type derived goes (whichever screen
    // loaded the type, the next draw derives it again).
    for ( auto& Entry : _3dObjectTypes )
        if ( !_Unloaded.count( Entry.second ) )
            Entry.second->ReleaseDrawingCaches();
    // The effects only the blocks let go used.
    _EffectHandler.ReleaseUnused();
}

size_t CGraphics::ReleaseUnusedPrograms( uint32_t nPresents )
{
    return _pDevice ? _pDevice->ReleaseProgramsUnusedFor( nPresents ) : 0;
}

// Types that are already loaded pass through Ready untouched, so this may be called at any point
// after reading.
void CGraphics::LoadAllTypes()
{
    for ( auto& Entry : _3dObjectTypes )
        Ready( Entry.second, true );
    for ( auto& Entry : _SpriteTypes )
        Ready( Entry.second, false );
}

// Both records hold bare pointers, and UnloadTypesSince would follow a stale one in _LoadOrder.
// The registry entry and the render blocks are left to the caller.
void CGraphics::DeleteType( CGfxType* pType )
{
    _Unloaded.erase( pType );
    _LoadOrder.erase( std::remove_if( _LoadOrder.begin(), _LoadOrder.end(),
                                      [&]( const auto& Entry ) { return Entry.first == pType; } ),
                      _LoadOrder.end() );
    delete pType;
}

void CGraphics::ReadToken( CParser& Parser, int nKey )
{
    // Each registry is appended to, so a keyword that occurs twice adds to the types read before.
    switch ( nKey )
    {
    case KW_fonts: ReadIntoRegistry( Parser, _Fonts ); break;
    case KW_spriteTypes: ReadIntoRegistry( Parser, _SpriteTypes ); break;
    case KW_objectTypes: ReadIntoRegistry( Parser, _3dObjectTypes ); break;
    case KW_lightTypes: ReadIntoRegistry( Parser, _LightTypes ); break;
    default: CPersistent::ReadToken( Parser, nKey ); break;
    }
}

void CGraphics::DrawProgress( bool bScene, int nLoaded, int nTotal )
{
    // The bar is cut out of the picture's own pixels. Its place is given on
    // the middle 1024 x 768 of the loading picture, which is shown at the
    // screen's height about the middle (scaled up on a screen wider than
    // the picture, which crops its top and foot).
    const CPoint Size = GetPixelSize();
    const int W = Size.x, H = Size.y;
    // Screen pixels for one unit of the 768-high picture. With H = 768 and a cover scale of 1 it
    // is 1; with H = 1536 it is 2.
    const double fUnit = double( H ) / 768.0 * double( BackdropCoverScale( FlatViewWidth( W, H ) ) );
    const int nMiddle = int( std::lround( 1024.0 * fUnit ) );
    // The side strips come first, then the margin: with W = 1600 and fUnit = 1 the middle is 1024
    // wide, so L is 288 + _nBarMargin.
    const int L = ( W - nMiddle ) / 2 + int( std::lround( _nBarMargin * fUnit ) );
    // The bar's distance from the screen's foot, reckoned from the middle since the scaled picture
    // is cropped at its foot. With H = 768, fUnit = 1.25 and _nBarBottom = 100 it is 384 - 284 *
    // 1.25 = 29.
    const int G = int( std::lround( H / 2.0 - ( 384.0 - _nBarBottom ) * fUnit ) );
    const int B = int( std::lround( _nBarHeight * fUnit ) );
    // At nLoaded == nTotal the right edge is W - L, the mirror of the left one. nTotal must not be
    // 0; the loops in OnEnd draw only after counting a type.
    const int nRight = L + int( double( nLoaded ) / double( nTotal ) * double( W - 2 * L ) );
    const render::SRect Bar = { L, H - G - B, nRight, H - G };
    if ( bScene )
    {
        _pDevice->BeginScene();
        Clear();
        RenderScene( _pLoadingWindow, _pLoadingScene );
        // The clear below is given no rectangle: the scissor rectangle shapes the bar, and OnEnd
        // has turned the scissor test on. Set any earlier, it would cut the picture down to the
        // bar as well.
        _pDevice->SetScissorRect( Bar );
        _pDevice->Clear( 0, nullptr, render::CLEAR_TARGET, _BarColor, 1.0f, 0 );
    }
    else
    {
        // Only the bar is painted here; around it stays whatever the target already holds.
        _pDevice->SetScissorRect( Bar );
        _pDevice->BeginScene();
        _pDevice->Clear( 0, nullptr, render::CLEAR_TARGET, _BarColor, 1.0f, 0 );
    }
    _pDevice->EndScene();
    _pDevice->Present();
}

void CGraphics::OnEnd()
{
    render::SRect SavedScissor;
    _pDevice->SetRenderState( render::RS_SCISSORTESTENABLE, 1 );
    _pDevice->SetRenderState( render::RS_ZENABLE, 0 );
    // DrawProgress moves the scissor rectangle, so the one in force is kept and set again after
    // loading.
    _pDevice->GetScissorRect( SavedScissor );
    if ( _bLoadOnFirstUse )
    {
        // The types wait for their first lookup: the bar shows the file read.
        if ( _bLoadingScreen )
            DrawProgress( true, 1, 1 );
    }
    else
    {
        // Both loops share this total and one running count, so the bar does not start over at the
        // sprites. With 420 types the interval is 8, with 30 it is 1.
        const int nTotal = int( _3dObjectTypes.size() + _SpriteTypes.size() );
        // With fewer than 50 types the bar is drawn after every type.
        const int nInterval = std::max( 1, nTotal / 50 );
        // These types are loaded directly and not through Ready, so they never enter _LoadOrder
        // and UnloadTypesSince leaves them alone.
        _Unloaded.clear(); // all of them load now
        int nCount = 0;
        for ( auto& Entry : _3dObjectTypes )
        {
            ++nCount;
            Entry.second->Load( _pDevice, _TextureHandler );
            if ( _bLoadingScreen && nCount % nInterval == 0 )
                DrawProgress( true, nCount, nTotal );
        }
        for ( auto& Entry : _SpriteTypes )
        {
            ++nCount;
            Entry.second->Load( _pDevice, _TextureHandler );
            if ( _bLoadingScreen && nCount % nInterval == 0 )
                DrawProgress( false, nCount, nTotal );
        }
    }
    _pDevice->SetScissorRect( SavedScissor );
    _pDevice->SetRenderState( render::RS_SCISSORTESTENABLE, 0 );
    _pDevice->SetRenderState( render::RS_ZENABLE, 1 );
    if ( _bLoadingScreen )
        CloseLoadingScreen();
    // When loading on first use, Ready lists each type's blocks as it loads the type; here they
    // are listed together once all are loaded.
    if ( !_bLoadOnFirstUse )
        for ( auto& Entry : _3dObjectTypes )
            AddTypeRenderBlocks( Entry.second );
}

void CGraphics::CloseLoadingScreen()
{
    _bLoadingScreen = false;
    // The object goes first, since deleting it takes it out of the scene, which must still exist.
    DeleteSceneObject( _pLoadingObject, _pLoadingScene );
    _pLoadingObject = nullptr;
    delete _pLoadingScene;
    _pLoadingScene = nullptr;
    DeleteDisplayWindow( _pLoadingWindow );
    _pLoadingWindow = nullptr;
}

void CGraphics::AddTypeRenderBlocks( CGfxType* pType )
{
    pType->AddRenderBlocks( _RenderBlocks );
    // Blocks are found by a 16-bit index: entries beyond are refused.
    if ( _RenderBlocks.size() > 0x10000 )
    {
        // The list may hold 65536 entries, with indices 0 to 65535. The cut drops pointers from
        // the list and does not delete the blocks.
        OnAssertionFailed( "_RenderBlocks.GetSize() <= 0x10000", "graphics", __LINE__ );
        _RenderBlocks.resize( 0x10000 );
    }
}

// Matches by pointer, so a block that was refused a place is simply not found. The type must still
// have its blocks when this is called.
void CGraphics::ForgetRenderBlocks( CGfxType* pType )
{
    // Blocks of a removed type are never drawn again; their places stay so
    // that the other blocks keep their indices.
    if ( const TRenderBlocks* pBlocks = pType->GetRenderBlocks() )
        for ( CRenderBlock* pBlock : *pBlocks )
            for ( CRenderBlock*& pEntry : _RenderBlocks )
                if ( pEntry == pBlock )
                    pEntry = nullptr;
}

std::vector<CString> CGraphics::AddObjectTypes( CParser& Parser )
{
    // Types added this way are loaded at once, even when the others wait for their first use. The
    // names returned are what RemoveObjectTypes takes to remove them again.
    std::vector<CGfxType*> Types = ReadTypeBlock( Parser );
    for ( CGfxType* pType : Types )
        pType->Load( _pDevice, _TextureHandler );
    for ( CGfxType* pType : Types )
        AddTypeRenderBlocks( pType );
    std::vector<CString> Names;
    for ( CGfxType* pType : Types )
    {
        Names.push_back( pType->GetName() );
        Register( _3dObjectTypes, pType->GetName(), pType );
    }
    return Names;
}

void CGraphics::AddSpriteTypes( CParser& Parser )
{
    std::vector<CGfxType*> Types = ReadTypeBlock( Parser );
    for ( CGfxType* pType : Types )
        pType->Load( _pDevice, _TextureHandler );
    for ( CGfxType* pType : Types )
        Register( _SpriteTypes, pType->GetName(), pType );
}

void CGraphics::RemoveObjectTypes( const std::vector<CString>& Names )
{
    for ( const CString& Name : Names )
    {
        // Takes the first entry of that name that has a type; a missing name is reported and the
        // remaining names are still handled.
        auto It = std::find_if( _3dObjectTypes.begin(), _3dObjectTypes.end(),
                                [&]( const auto& Entry ) { return Entry.first == Name && Entry.second; } );
        if ( It == _3dObjectTypes.end() )
        {
            OnAssertionFailed( "_3dObjectTypes.Get( *i )", "graphics", __LINE__ );
            continue;
        }
        // The blocks are read from the type, so this must come before the type is deleted.
        ForgetRenderBlocks( It->second );
        DeleteType( It->second );
        _3dObjectTypes.erase( It );
    }
}

void CGraphics::RemoveSpriteTypes( const std::vector<CString>& Names )
{
    for ( const CString& Name : Names )
    {
        auto It = std::find_if( _SpriteTypes.begin(), _SpriteTypes.end(),
                                [&]( const auto& Entry ) { return Entry.first == Name && Entry.second; } );
        if ( It == _SpriteTypes.end() )
        {
            OnAssertionFailed( "_SpriteTypes.Get( *i )", "graphics", __LINE__ );
            continue;
        }
        // Sprite types list no blocks in _RenderBlocks, so there is nothing to forget first.
        DeleteType( It->second );
        _SpriteTypes.erase( It );
    }
}

bool CGraphics::HasSpriteType( const CString& Name ) const
{
    return Find( _SpriteTypes, Name ) != nullptr;
}

void CGraphics::CreateSpriteType( const CString& Name, const CString& TextureFile )
{
    // A name already registered keeps its type and its picture; the new texture file is then
    // ignored.
    if ( HasSpriteType( Name ) || !_pTypeFactory )
        return;
    CGfxType* pType = _pTypeFactory( *this, KW_spriteType );
    if ( !pType )
        return;
    pType->SetPicture( Name, TextureFile );
    pType->Load( _pDevice, _TextureHandler );
    Register( _SpriteTypes, Name, pType );
}

CGfxType* CGraphics::GetFont( const CString& Name ) const
{
    CGfxType* pFont = Find( _Fonts, Name );
    if ( !pFont )
        OnAssertionFailed( "Result", "graphics", __LINE__ );
    return pFont;
}

void CGraphics::ReleaseAll()
{
    // DeleteObject takes the object out of the list, which ends the loop. The live sprites go
    // before the types they were made from.
    while ( !_RenderList.empty() )
        DeleteObject( _RenderList.front() );
    for ( TRegistry* pRegistry : { &_Fonts, &_SpriteTypes, &_3dObjectTypes, &_LightTypes } )
    {
        for ( auto& Entry : *pRegistry )
        {
            if ( pRegistry == &_3dObjectTypes )
                ForgetRenderBlocks( Entry.second );
            DeleteType( Entry.second );
        }
        // Until here the entries still hold pointers to deleted types, so nothing may look one up
        // during the loop.
        pRegistry->clear();
    }
    // Textures go last, after the types that were loaded with the handler.
    _TextureHandler.Clear();
}

CGraphicalObject* CGraphics::CreateObject( const CString& TypeName, CGraphicalObjectInterface* pParent, bool bOverlay )
{
    CGfxType* pType = FindSpriteType( TypeName );
    CGraphicalObject* pObject = nullptr;
    if ( pType )
        pObject = pType->CreateSpriteInstance( int16_t( _ScreenSize.x ), int16_t( _ScreenSize.y ) );
    if ( !pObject )
    {
        // An unknown type: reported, and an inert object the caller can use.
        OnAssertionFailed( "pType", "graphics", __LINE__ );
        pObject = new C2dObject( uint16_t( _ScreenSize.x ), uint16_t( _ScreenSize.y ) );
    }
    _RenderList.push_back( pObject );
    // The overlay wins over a given parent.
    if ( bOverlay )
        pObject->AttachTo( &_OverlayLayer );
    else
        pObject->AttachTo( pParent ? pParent : &_SpriteLayer );
    return pObject;
}

CGraphicalObject* CGraphics::CreateTextObject( const CString& TypeName, CGraphicalObjectInterface* pParent,
                                               const STextArguments& Arguments )
{
    // A text type that is not defined is made on the spot and registered, so the next text of that
    // name finds it.
    if ( !HasSpriteType( TypeName ) && _pTypeFactory )
        if ( CGfxType* pType = _pTypeFactory( *this, KW_textSpriteType ) )
        {
            pType->SetPicture( TypeName, CString() );
            Register( _SpriteTypes, TypeName, pType );
        }
    CGfxType* pType = FindSpriteType( TypeName );
    CGraphicalObject* pObject = pType ? pType->CreateSpriteInstance( int16_t( _ScreenSize.x ), int16_t( _ScreenSize.y ) )
                                      : nullptr;
    if ( !pObject )
    {
        OnAssertionFailed( "pType", "graphics", __LINE__ );
        pObject = new C2dObject( uint16_t( _ScreenSize.x ), uint16_t( _ScreenSize.y ) );
    }
    _RenderList.push_back( pObject );
    // The text is set before the object is attached, so it enters the layer with its text in
    // place.
    pObject->SetTextWithFont( this, Arguments );
    pObject->AttachTo( pParent ? pParent : &_SpriteLayer );
    return pObject;
}


// The object of a 3D type made by Make, added to the scene; an inert object
// when the name is unknown or its type is of another class.
template <class TMake>
static CGraphicalObject* Create3d( CGfxType* pType, CScene* pScene, TMake Make )
{
    CGraphicalObject* pObject = pType ? Make( pType ) : nullptr;
    if ( !pObject )
    {
        OnAssertionFailed( "pType", "graphics", __LINE__ );
        pObject = new C3dObject;
    }
    // The inert object joins the scene as well, so DeleteSceneObject serves for both. pScene must
    // not be null.
    pScene->AddObject( pObject );
    return pObject;
}

CGraphicalObject* CGraphics::Create3dObject( const CString& TypeName, CScene* pScene )
{
    return Create3d( FindObjectType( TypeName ), pScene, []( CGfxType* pType ) { return pType->CreateInstance(); } );
}

CGraphicalObject* CGraphics::CreateMapText( const CString& TypeName, CScene* pScene, const CMatrix& Placement,
                                            const CString& Text )
{
    return Create3d( FindObjectType( TypeName ), pScene,
                     [&]( CGfxType* pType ) { return pType->CreateMapText( &Placement, &Text ); } );
}

CGraphicalObject* CGraphics::CreateArrow( const CString& TypeName, CScene* pScene, CMatrix Start, CMatrix End )
{
    return Create3d( FindObjectType( TypeName ), pScene,
                     [&]( CGfxType* pType ) { return pType->CreateArrow( Start, End ); } );
}

CLight* CGraphics::CreateLight( const CString& TypeName, CScene* pScene )
{
    // Light types never wait for loading, so a plain lookup is enough.
    CGfxType* pType = Find( _LightTypes, TypeName );
    CLight* pLight = pType ? pType->CreateLight() : nullptr;
    if ( !pLight )
    {
        OnAssertionFailed( "pType", "graphics", __LINE__ );
        pLight = new CLight;
    }
    // Added at the tail: the first light made stays at the head, and SetLightDirection takes its
    // direction and colour from there.
    _Lights.AddTail( pLight );
    pScene->AddLight( pLight );
    return pLight;
}

CDisplayWindow* CGraphics::CreateDisplayWindow( const CRect16& Rect, const CVector3& Eye, const CVector3& LookAt,
                                                const CVector3& Up, bool bOrthographic, float a, float b, float fNear,
                                                float fFar, bool bPickable )
{
    CDisplayWindow* pWindow = new CDisplayWindow( Rect, &Eye, &LookAt, &Up, bOrthographic, a, b, fNear, fFar, bPickable,
                                                  _fInterfaceScale );
    // The order of creation is the order of drawing in RenderAllDisplayWindows, and
    // GetDisplayWindowAt answers the first window that contains the point.
    _DisplayWindows.AddTail( pWindow );
    ++_n3dWidgetChanges;
    return pWindow;
}

void CGraphics::RemoveWidgetPairs( CList<TWidgetPair>& List, CGraphicalObjectInterface* pObject )
{
    for ( CList<TWidgetPair>::CNode* pNode = List.GetHead(); pNode; pNode = pNode->_pNext )
        if ( !pNode->_IsDeleted && pNode->_Value.second == pObject )
        {
            // At most one pair is removed per call. The loop must not go on from a node that was
            // just removed.
            List.RemoveNode( pNode );
            return;
        }
}

void CGraphics::DeleteObject( CGraphicalObject* pObject )
{
    // An object already taken out by RemoveObject is not in the list; it is not detached a second
    // time, but is still deleted.
    auto It = std::find( _RenderList.begin(), _RenderList.end(), pObject );
    if ( It != _RenderList.end() )
    {
        pObject->Detach();
        _RenderList.erase( It );
    }
    RemoveWidgetPairs( _Widgets, pObject );
    delete pObject;
}

void CGraphics::DeleteSceneObject( CGraphicalObject* pObject, CScene* pScene )
{
    if ( !pObject )
        return;
    pScene->RemoveObject( pObject );
    RemoveWidgetPairs( _3dWidgets, pObject );
    ++_n3dWidgetChanges;
    delete pObject;
}

void CGraphics::DeleteLights()
{
    // A deleted light leaves the scenes that list it (CLight's destructor).
    for ( CList<CLight*>::CNode* pNode = _Lights.GetHead(); pNode; pNode = pNode->_pNext )
        delete pNode->_Value;
    // The loop deletes the lights and leaves the nodes, so that it can read each _pNext; the nodes
    // are removed here.
    _Lights.RemoveAll();
}
