/*
 * Loads effect files and hands out shared effects by name or by an index starting at 1. _Effects,
 * _Files, _Released and _Names run in parallel, with index n at element n - 1, and are emptied
 * only together in Clear. ReleaseUnused may empty a slot but keeps its index, and the next
 * GetIndex for that name loads the effect again. GetEffect does not reload and returns null for an
 * empty slot.
 */
#include "graphics/effecthandler.h"

#include "foundation/exception.h"
#include "platform/render/image.h"
#include "platform/render/effectfile.h"

namespace effect
{
render::EResult CreateFromFile( render::IRenderDevice* pDevice, const CString& FileName, render::IEffectPool* pPool,
                                render::IEffect** ppEffect )
{
    *ppEffect = nullptr;
    // The output is already null here, so every early return leaves the caller without a stale
    // pointer.
    if ( !pDevice )
        return render::ERR_INVALIDCALL;
    std::vector<unsigned char> Bytes;
    std::string Error;
    if ( !image::ReadDataFile( FileName.GetCharPtr(), Bytes, Error, render::CEffectDescription::MAX_SIZE ) )
        return render::ERR_NOTAVAILABLE;
    render::CEffectDescription Description;
    if ( !Description.Parse( std::string( Bytes.begin(), Bytes.end() ), Error ) )
        return render::ERR_INVALIDCALL;
    return pDevice->CreateEffect( Description, pPool, ppEffect );
}
} // namespace effect

CEffectHandler::~CEffectHandler()
{
    Clear();
}

void CEffectHandler::Clear()
{
    // The handler owns one reference to each effect it holds and must give it back before the
    // pointers are dropped.
    for ( render::IEffect* pEffect : _Effects )
        if ( pEffect )
            pEffect->Release();
    _Effects.clear();
    _Files.clear();
    _Released.clear();
    _Names.clear();
    _NameMap.clear();
    _nCount = 0;
}

uint16_t CEffectHandler::GetIndex( const CString& FileName, const CString& Name, render::IRenderDevice* pDevice )
{
    const auto Found = _NameMap.find( Name );
    if ( Found != _NameMap.end() && Found->second != 0 )
    {
        const size_t i = Found->second - 1u;
        // Only a slot emptied by ReleaseUnused is loaded again, from the file name stored at first
        // and not from FileName. If that fails, _Released stays true and the next call tries
        // again.
        if ( !_Effects[i] && _Released[i] &&
             effect::CreateFromFile( pDevice, _Files[i], nullptr, &_Effects[i] ) == render::OK )
            _Released[i] = false;
        return Found->second;
    }
    // One more entry would wrap the 16-bit count to 0, the index that means no effect.
    if ( _nCount == 0xFFFF )
    {
        OnAssertionFailed( "_nCount < 0xFFFF", "effecthandler", __LINE__ );
        return 0;
    }
    render::IEffect* pEffect = nullptr;
    // A failed load is reported but still registered: the name gets an index with a null effect,
    // and later calls return that index without another try.
    if ( effect::CreateFromFile( pDevice, FileName, nullptr, &pEffect ) != render::OK )
        OnAssertionFailed( "NULL", "effecthandler", __LINE__ );
    _Effects.push_back( pEffect );
    _Files.push_back( FileName );
    _Released.push_back( false );
    ++_nCount;
    _NameMap[Name] = _nCount;
    _Names.push_back( Name );
    return _nCount;
}

render::IEffect* CEffectHandler::GetEffect( uint16_t nIndex ) const
{
    if ( nIndex == 0 )
        return nullptr;
    if ( nIndex > _Effects.size() )
    {
        OnAssertionFailed( "n >= 0 && n < GetSize()", "effecthandler", __LINE__ );
        return nullptr;
    }
    return _Effects[nIndex - 1];
}

render::IEffect* CEffectHandler::GetEffect( const CString& Name ) const
{
    const auto Found = _NameMap.find( Name );
    return Found == _NameMap.end() ? nullptr : GetEffect( Found->second );
}

CString CEffectHandler::GetName( int nPosition ) const
{
    if ( nPosition < 0 || nPosition >= int( _nCount ) )
        return CString( "Effect dosn't exict" );
    return _Names[size_t( nPosition )];
}

size_t CEffectHandler::ReleaseUnused()
{
    size_t nReleased = 0;
    // A count of 1 means that the handler's reference is the last one. GetEffect adds none, so
    // whoever keeps its pointer beyond this call needs a reference of their own.
    for ( size_t i = 0; i < _Effects.size(); ++i )
        if ( _Effects[i] && _Effects[i]->GetRefCount() == 1 )
        {
            _Effects[i]->Release();
            _Effects[i] = nullptr;
            // The flag tells this slot from one whose first load failed, and so permits the reload
            // in GetIndex.
            _Released[i] = true;
            ++nReleased;
        }
    return nReleased;
}

void CEffectHandler::OnLostDevice()
{
    // Slots are null after a release or a failed load, so they are skipped here and in
    // OnResetDevice.
    for ( render::IEffect* pEffect : _Effects )
        if ( pEffect )
            pEffect->OnLostDevice();
}

void CEffectHandler::OnResetDevice()
{
    for ( render::IEffect* pEffect : _Effects )
        if ( pEffect )
            pEffect->OnResetDevice();
}
