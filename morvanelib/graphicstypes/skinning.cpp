/*
 * Keeps bone weights in two forms and blends positions and normals with them. AddInfluence fills
 * one list per vertex; the first GetInfluences or Apply packs the lists into one array, with
 * _First marking where each vertex starts, and a later AddInfluence unpacks them all again. Adding
 * everything before the first read avoids that extra work.
 */
#include "graphicstypes/skinning.h"

#include <algorithm>
#include <cmath>

namespace graphicstypes
{

CSkin::CSkin( std::size_t nVertices, std::size_t nBones )
    : _nBones( nBones ), _Pending( nVertices ), _First( nVertices + 1, 0 )
{
}

void CSkin::AddInfluence( std::uint32_t nVertex, std::uint32_t nBone, float Weight )
{
    // A weight of 0 would move nothing, and one that isn't finite would spoil the whole sum. A
    // bone named twice for a vertex keeps both entries, and their weights add up.
    if ( nVertex >= GetVertexCount() || nBone >= _nBones || !std::isfinite( Weight ) || Weight == 0.0f )
        return;
    if ( _bCompact )
    {
        // Back to the per-vertex lists for one more influence.
        for ( std::size_t v = 0; v < GetVertexCount(); ++v )
            _Pending[v].assign( _Influences.begin() + _First[v], _Influences.begin() + _First[v + 1] );
        _bCompact = false;
    }
    _Pending[nVertex].push_back( { nBone, Weight } );
}

// Lists of 2, 0 and 3 influences give _First = 0, 2, 2, 5: a vertex's entries run from its own
// value up to the next, and the extra last value closes the last vertex.
void CSkin::Compact()
{
    _Influences.clear();
    for ( std::size_t v = 0; v < GetVertexCount(); ++v )
    {
        _First[v] = static_cast<std::uint32_t>( _Influences.size() );
        _Influences.insert( _Influences.end(), _Pending[v].begin(), _Pending[v].end() );
        _Pending[v].clear();
        _Pending[v].shrink_to_fit();
    }
    _First[GetVertexCount()] = static_cast<std::uint32_t>( _Influences.size() );
    _bCompact = true;
}

std::size_t CSkin::GetMaxInfluences() const
{
    std::size_t nMost = 0;
    for ( std::size_t v = 0; v < GetVertexCount(); ++v )
        nMost = std::max<std::size_t>( nMost, _bCompact ? _First[v + 1] - _First[v] : _Pending[v].size() );
    return nMost;
}

// The pointer holds until the skin is packed again after a new influence. A vertex out of range or
// without bones gives null and a count of 0.
const CSkin::TInfluence* CSkin::GetInfluences( std::size_t nVertex, std::size_t& nCount )
{
    if ( !_bCompact )
        Compact();
    nCount = nVertex < GetVertexCount() ? _First[nVertex + 1] - _First[nVertex] : 0;
    return nCount ? _Influences.data() + _First[nVertex] : nullptr;
}

void CSkin::Apply( const TMatrix4* pBoneMatrices, const float* pPositions, float* pOutPositions,
                   const float* pNormals, float* pOutNormals )
{
    if ( !_bCompact )
        Compact();
    const bool bNormals = pNormals && pOutNormals;
    for ( std::size_t v = 0; v < GetVertexCount(); ++v )
    {
        const float* pIn = pPositions + v * 3;
        float* pOut = pOutPositions + v * 3;
        const std::uint32_t nFrom = _First[v], nTo = _First[v + 1];
        // Without this branch the empty sum would put the vertex at the origin.
        if ( nFrom == nTo )
        {
            std::copy( pIn, pIn + 3, pOut );
            if ( bNormals )
                std::copy( pNormals + v * 3, pNormals + v * 3 + 3, pOutNormals + v * 3 );
            continue;
        }
        float Sum[3] = { 0, 0, 0 }, NormalSum[3] = { 0, 0, 0 };
        for ( std::uint32_t i = nFrom; i < nTo; ++i )
        {
            const TInfluence& Influence = _Influences[i];
            const TMatrix4& M = pBoneMatrices[Influence.nBone];
            float Moved[3];
            TransformPoint( M, pIn, Moved );
            // Weights are used as given: if they add up to 0.5, the result is half the weighted
            // average.
            for ( int k = 0; k < 3; ++k )
                Sum[k] += Moved[k] * Influence.Weight;
            if ( bNormals )
            {
                TransformDirection( M, pNormals + v * 3, Moved );
                for ( int k = 0; k < 3; ++k )
                    NormalSum[k] += Moved[k] * Influence.Weight;
            }
        }
        std::copy( Sum, Sum + 3, pOut );
        if ( bNormals )
        {
            // Blended normals come out shorter than one, and those that cancel give 0, 0, 0
            // instead of a division by zero.
            const float Length = std::sqrt( NormalSum[0] * NormalSum[0] + NormalSum[1] * NormalSum[1] + NormalSum[2] * NormalSum[2] );
            for ( int k = 0; k < 3; ++k )
                pOutNormals[v * 3 + k] = Length > 0 ? NormalSum[k] / Length : 0.0f;
        }
    }
}

} // namespace graphicstypes
