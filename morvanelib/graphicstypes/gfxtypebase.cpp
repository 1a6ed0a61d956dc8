/*
 * Gives 3D object types their shared ground: texture file names pile up while an entry is read,
 * and a derived type later has them turned into handles through a texture handler. The bounds,
 * height and animation calls hold plain fallback answers for types that have nothing better.
 */
#include "graphicstypes/gfxtypebase.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "graphics/placement.h"
#include "graphics/texturehandler.h"

C3dObjectType::C3dObjectType() : _BoxMin( 0, 0, 0, 0 ), _BoxMax( 0, 0, 0, 0 ), _SphereCentre( 0, 0, 0, 0 )
{
}

void C3dObjectType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_textureFile:
    {
        CString File;
        if ( Parser.ReadString( File ) )
            _TextureFiles.push_back( File );
        break;
    }
    default:
        CGfxType::ReadToken( Parser, nKey );
        break;
    }
}

void C3dObjectType::ComputeBoundingBox()
{
    _BoxMin = CVector4( 0, 0, 0, 0 );
}

void C3dObjectType::ComputeBoundingSphere()
{
    _SphereCentre = CVector4( 0, 0, 0, 0 );
    _fSphereRadius = 0;
}

CGraphicalObject* C3dObjectType::CreateInstance()
{
    return new CMeshObject( this );
}

float C3dObjectType::GetHeightAt( float, float )
{
    return -1.0f;
}

bool C3dObjectType::SetAnimation( const CString& )
{
    return false;
}

void C3dObjectType::LoadTextureFiles( CTextureHandler& Textures )
{
    _pTextureHandler = &Textures;
    // Equal sizes mean the handles are already there, or that no file was named. Otherwise the
    // list is rebuilt whole, so that handle i belongs to file i.
    if ( _TextureHandles.size() == _TextureFiles.size() )
        return;
    _TextureHandles.clear();
    for ( const CString& File : _TextureFiles )
        _TextureHandles.push_back( Textures.GetIndex( File ) );
}
