#include "graphics/animationhandler.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "foundation/exception.h"
#include "graphics/image.h"
#include "system/systemconfig.h"

std::shared_ptr<CAnimationController> CAnimationController::Load( const std::string& Path )
{
    std::vector<unsigned char> Bytes;
    std::string Error;
    if ( !image::ReadDataFile( Path, Bytes, Error, 64u << 20 ) )
        return nullptr;
    std::shared_ptr<CAnimationController> pController( new CAnimationController );
    pController->_pImporter = std::make_unique<Assimp::Importer>();
    const aiScene* pScene = pController->_pImporter->ReadFileFromMemory( Bytes.data(), Bytes.size(), 0, "x" );
    if ( !pScene || pScene->mNumAnimations == 0 )
        return nullptr;
    for ( unsigned int i = 0; i < pScene->mNumAnimations; ++i )
    {
        const aiAnimation* pAnimation = pScene->mAnimations[i];
        pController->_Sets.push_back( { pAnimation->mName.C_Str(), pAnimation->mDuration,
                                        pAnimation->mTicksPerSecond, pAnimation->mNumChannels } );
    }
    return pController;
}

CAnimationController::~CAnimationController() = default;

const aiScene* CAnimationController::GetScene() const
{
    return _pImporter ? _pImporter->GetScene() : nullptr;
}

CString CAnimationHandler::BaseFileName( const CString& Path )
{
    const std::string Text = Path.GetCharPtr();
    size_t nAt = Text.find_last_of( '\\' );
    if ( nAt == std::string::npos )
        nAt = Text.find_last_of( '/' );
    return CString( nAt == std::string::npos ? Text.c_str() : Text.c_str() + nAt + 1 );
}

uint32_t CAnimationHandler::GetIndex( const CString& Path )
{
    MORVANE_ASSERT( _pDevice != nullptr );
    const CString Key = BaseFileName( Path );
    const auto Found = _NameMap.find( Key );
    if ( Found != _NameMap.end() && Found->second != 0 )
        return Found->second;
    TController pController = CAnimationController::Load( Path.GetCharPtr() );
    if ( !pController )
        return 0;
    _Animations.push_back( pController );
    ++_nCount;
    _NameMap[Key] = _nCount;
    _Names.push_back( Key );
    return _nCount;
}

void CAnimationHandler::LoadFolder( const CString& Folder )
{
    for ( const CString& File : GetSystemConfig()->FindFiles( Folder ) )
    {
        const CString Path = Folder + CString( "/" ) + File;
        const int n = Path.GetLength();
        if ( n >= 2 && Path[n - 2] == u'.' && Path[n - 1] == u'x' )
            GetIndex( Path );
    }
}

CAnimationHandler::TController CAnimationHandler::GetAnimation( uint32_t nIndex ) const
{
    if ( nIndex == 0 )
        return nullptr;
    if ( nIndex > _Animations.size() )
    {
        OnAssertionFailed( "n >= 0 && n < GetSize()", "animationhandler", __LINE__ );
        return nullptr;
    }
    return _Animations[nIndex - 1];
}

CAnimationHandler::TController CAnimationHandler::GetAnimation( const CString& Name ) const
{
    const auto Found = _NameMap.find( Name );
    return Found == _NameMap.end() ? nullptr : GetAnimation( Found->second );
}

CString CAnimationHandler::GetName( int nPosition ) const
{
    if ( nPosition < 0 || nPosition >= int( _nCount ) )
        return CString( "Animation dosn't exict" );
    return _Names[size_t( nPosition )];
}
