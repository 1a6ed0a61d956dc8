#include "platform/render/gl/gldevice.h"

#include "platform/window/window.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <iterator>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/d3dxmath.h"
#include "platform/render/effectfile.h"
#include "platform/render/gl/glshaders.h"

namespace render
{
namespace
{
// The vertex attributes a draw may switch on: position, normal, the two
// colours, two texture coordinates, blend weights and blend indices.
constexpr GLuint VERTEX_ATTRIBUTES = 8;
// Every colour texture and target is stored as the window's pixels are (the
// unsized format with the BGRA pixels given lets Mesa keep them in that
// order): a copy between two of them, the kept pictures', the frame's to
// the window and a read back, is then a plain copy of memory, where
// storing them as RGBA made the software renderer swap the channels of
// every pixel in a drawn pass (about 10 ms a frame at 1920x1080).
constexpr GLint COLOUR_FORMAT = GL_RGBA;

// A picture in GL: a texture level, a render target or a depth buffer, with
// its memory copy for locks.
class CGLSurface : public CMemorySurface
{
public:
    CGLSurface( uint32_t w, uint32_t h, EFormat Format ) : CMemorySurface( w, h, Format ) {}
    ~CGLSurface() override
    {
        if ( _bOwnsTexture && _nTexture )
            glDeleteTextures( 1, &_nTexture );
        if ( _nRenderbuffer )
            glDeleteRenderbuffers( 1, &_nRenderbuffer );
    }
    // Whether every pixel holds the same value, _nUniform, as far as the
    // device knows: GL holds the memory copy as it was last sent, and GL
    // never drew into the picture.
    void CheckUniform()
    {
        if ( !HasPixels() )
        {
            // Never written: transparent black.
            _nUniform = 0;
            _bUniform = !_bDrawnInto;
            return;
        }
        const uint32_t* p = Pixels();
        const size_t n = size_t( GetWidth() ) * GetHeight();
        _nUniform = n ? p[0] : 0;
        _bUniform = !_bDrawnInto && std::all_of( p, p + n, [this]( uint32_t x ) { return x == _nUniform; } );
    }
    void MarkDrawnInto()
    {
        _bDrawnInto = true;
        _bUniform = false;
    }
    GLuint _nTexture = 0;
    GLint _nLevel = 0;
    bool _bOwnsTexture = false;
    GLuint _nRenderbuffer = 0; // depth
    uint32_t _nDepthWidth = 0, _nDepthHeight = 0;
    bool _bUniform = false, _bDrawnInto = false;
    uint32_t _nUniform = 0;
    // GL's storage holds the picture (it was sent or drawn); until then the
    // picture is transparent black, and GL is given it only when a draw
    // reads the texture.
    bool _bDefined = false;
    int _nWrites = 0;
};

class CGLTexture : public ITexture
{
public:
    ~CGLTexture() override
    {
        for ( CGLSurface* pLevel : _Levels )
            pLevel->Release();
        if ( _nTexture )
            glDeleteTextures( 1, &_nTexture );
    }
    uint32_t GetWidth() const override { return _Levels[0]->GetWidth(); }
    uint32_t GetHeight() const override { return _Levels[0]->GetHeight(); }
    uint32_t GetLevelCount() const override { return uint32_t( _Levels.size() ); }
    // Every level of one and the same colour: any filter, wrap or level of
    // detail reads that colour, so the cheapest sampling gives the same.
    bool IsConstant() const
    {
        return std::all_of( _Levels.begin(), _Levels.end(), [this]( const CGLSurface* pLevel ) {
            return pLevel->_bUniform && pLevel->_nUniform == _Levels[0]->_nUniform;
        } );
    }
    EResult LockRect( uint32_t nLevel, SLockedRect& Locked, bool bReadOnly ) override
    {
        return nLevel < _Levels.size() ? _Levels[nLevel]->LockRect( Locked, nullptr, bReadOnly ) : ERR_INVALIDCALL;
    }
    EResult UnlockRect( uint32_t nLevel ) override
    {
        return nLevel < _Levels.size() ? _Levels[nLevel]->UnlockRect() : ERR_INVALIDCALL;
    }
    EResult GetSurfaceLevel( uint32_t nLevel, ISurface** ppSurface ) override
    {
        if ( nLevel >= _Levels.size() || !ppSurface )
            return ERR_INVALIDCALL;
        _Levels[nLevel]->AddRef();
        *ppSurface = _Levels[nLevel];
        return OK;
    }
    GLuint _nTexture = 0;
    std::vector<CGLSurface*> _Levels;
};

// Vertices kept in a GL buffer: written once, drawn from the buffer as
// often as asked. The device frees the GL buffer of every one still held
// when it goes; the object then keeps only its memory copy.
class CGLVertexBuffer : public CMemoryVertexBuffer
{
public:
    CGLVertexBuffer( uint32_t nLength, uint32_t nFVF, CGLDevice::SImpl* pOwner );
    ~CGLVertexBuffer() override;
    // Whether draws of the stride read the vertices through indices: made
    // once the same contents are drawn a second time, and only when many
    // vertices repeat (triangle lists of a mesh repeat each corner they
    // share), so that each distinct vertex is transformed once per draw.
    bool UsesIndices( uint32_t nStride );
    void DeleteGLBuffers();
    GLuint _nBuffer = 0;
    // The vertices without repeats, and for each vertex as written the
    // place of its copy there.
    GLuint _nUniqueBuffer = 0, _nIndexBuffer = 0;
    CGLDevice::SImpl* _pOwner;

private:
    uint64_t _nDrawnVersion = ~uint64_t( 0 ), _nIndexedVersion = ~uint64_t( 0 );
    uint32_t _nIndexedStride = 0;
    bool _bRepeats = false;
};

// A parameter value; a texture is held by a reference of its own, as long
// as the parameter holds it.
struct SParameter
{
    SParameter() = default;
    SParameter( const SParameter& ) = delete;
    SParameter& operator=( const SParameter& ) = delete;
    ~SParameter() { SetTexture( nullptr ); }
    void SetTexture( ITexture* p )
    {
        if ( p )
            p->AddRef();
        if ( pTexture )
            pTexture->Release();
        pTexture = p;
    }
    enum EKind { MATRIX, VECTOR, FLOAT, TEXTURE } Kind = FLOAT;
    float Values[16] = {};
    ITexture* pTexture = nullptr;
};
typedef std::map<std::string, SParameter> TParameters;

// One linked pass of an effect, with its uniforms' places found once when
// it is linked: a draw then sets what changed without asking GL for names.
struct SEffectProgram
{
    // A uniform the program uses, the pool parameter that feeds it (found
    // when first set; the pool never drops a parameter) and the value last
    // given to GL, so that an unchanged value is not given again.
    struct SUniform
    {
        std::string Name;
        GLint nLocation = -1;
        GLint nUnit = -1; // the texture unit of a sampler, else -1
        const SParameter* pParameter = nullptr;
        bool bSet = false;
        SParameter::EKind Kind = SParameter::FLOAT;
        float Last[16] = {};
    };
    // The device's transforms and tint, for the programs that ask for them.
    struct STransform
    {
        GLint nLocation = -1;
        bool bSet = false;
        float Last[16] = {};
        void Set( const float* pValues )
        {
            if ( nLocation < 0 || ( bSet && std::memcmp( Last, pValues, sizeof( Last ) ) == 0 ) )
                return;
            std::memcpy( Last, pValues, sizeof( Last ) );
            bSet = true;
            glUniformMatrix4fv( nLocation, 1, GL_FALSE, pValues );
        }
    };

    explicit SEffectProgram( GLuint n ) : nProgram( n )
    {
        if ( !nProgram )
            return;
        glUseProgram( nProgram );
        GLint nUniforms = 0, nUnits = 0;
        glGetProgramiv( nProgram, GL_ACTIVE_UNIFORMS, &nUniforms );
        for ( GLint i = 0; i < nUniforms; ++i )
        {
            char Name[128] = {};
            GLint nSize = 0;
            GLenum Type = 0;
            glGetActiveUniform( nProgram, GLuint( i ), sizeof( Name ), nullptr, &nSize, &Type, Name );
            SUniform u;
            u.Name = Name;
            // An array is fed by the parameter of its own name.
            if ( u.Name.size() > 3 && u.Name.compare( u.Name.size() - 3, 3, "[0]" ) == 0 )
                u.Name.resize( u.Name.size() - 3 );
            u.nLocation = glGetUniformLocation( nProgram, Name );
            if ( u.nLocation < 0 || u.Name.compare( 0, 4, "d3d_" ) == 0 )
                continue;
            if ( Type == GL_SAMPLER_2D )
            {
                u.nUnit = nUnits++;
                glUniform1i( u.nLocation, u.nUnit );
            }
            Uniforms.push_back( std::move( u ) );
        }
        World.nLocation = glGetUniformLocation( nProgram, "d3d_World" );
        View.nLocation = glGetUniformLocation( nProgram, "d3d_View" );
        Projection.nLocation = glGetUniformLocation( nProgram, "d3d_Projection" );
        WorldView.nLocation = glGetUniformLocation( nProgram, "d3d_WorldView" );
        nTintMode = glGetUniformLocation( nProgram, "d3d_TintMode" );
        nTextureFactor = glGetUniformLocation( nProgram, "d3d_TextureFactor" );
    }

    GLuint nProgram = 0;
    std::vector<SUniform> Uniforms;
    STransform World, View, Projection, WorldView;
    GLint nTintMode = -1, nTextureFactor = -1;
};

class CGLEffectPool : public IEffectPool
{
public:
    std::shared_ptr<TParameters> _pParameters = std::make_shared<TParameters>();
};

GLuint Compile( GLenum Kind, const std::string& Source, std::string& Error )
{
    GLuint nShader = glCreateShader( Kind );
    const char* pSource = Source.c_str();
    glShaderSource( nShader, 1, &pSource, nullptr );
    glCompileShader( nShader );
    GLint nGood = 0;
    glGetShaderiv( nShader, GL_COMPILE_STATUS, &nGood );
    if ( !nGood )
    {
        char Log[1024] = {};
        glGetShaderInfoLog( nShader, sizeof( Log ) - 1, nullptr, Log );
        Error = Log;
        glDeleteShader( nShader );
        return 0;
    }
    return nShader;
}

GLuint Link( const std::string& Vertex, const std::string& Fragment, std::string& Error )
{
    GLuint v = Compile( GL_VERTEX_SHADER, Vertex, Error );
    if ( !v )
        return 0;
    GLuint f = Compile( GL_FRAGMENT_SHADER, Fragment, Error );
    if ( !f )
    {
        glDeleteShader( v );
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader( p, v );
    glAttachShader( p, f );
    glLinkProgram( p );
    glDeleteShader( v );
    glDeleteShader( f );
    GLint nGood = 0;
    glGetProgramiv( p, GL_LINK_STATUS, &nGood );
    if ( !nGood )
    {
        char Log[1024] = {};
        glGetProgramInfoLog( p, sizeof( Log ) - 1, nullptr, Log );
        Error = Log;
        glDeleteProgram( p );
        return 0;
    }
    return p;
}

// The D3D_POSITION definition goes right after the "#version" line.
std::string WithDefinitions( const std::string& Source )
{
    const size_t nVersion = Source.find( "#version" );
    if ( nVersion == std::string::npos )
        return std::string( "#version 330 core\n" ) + D3D_POSITION_DEFINE + Source;
    const size_t nEnd = Source.find( '\n', nVersion );
    if ( nEnd == std::string::npos )
        return Source + "\n" + D3D_POSITION_DEFINE;
    return Source.substr( 0, nEnd + 1 ) + D3D_POSITION_DEFINE + Source.substr( nEnd + 1 );
}

void ToRgba( uint32_t nColor, float* p )
{
    p[0] = float( ( nColor >> 16 ) & 0xFF ) / 255.0f;
    p[1] = float( ( nColor >> 8 ) & 0xFF ) / 255.0f;
    p[2] = float( nColor & 0xFF ) / 255.0f;
    p[3] = float( nColor >> 24 ) / 255.0f;
}

GLenum BlendFactor( uint32_t n )
{
    switch ( n )
    {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

// A blend that keeps in alpha what of the pixels under the target still
// shows through (KeepCoverage): the colour blends as asked (a draw without
// blending replaces it); the alpha is multiplied by what the destination
// factor keeps of the colour under it (its alpha component).
void CoverageBlend( bool bBlend, uint32_t nSource, uint32_t nDest )
{
    glEnable( GL_BLEND );
    if ( bBlend )
        glBlendFuncSeparate( BlendFactor( nSource ), BlendFactor( nDest ), GL_ZERO, BlendFactor( nDest ) );
    else
        glBlendFuncSeparate( GL_ONE, GL_ZERO, GL_ZERO, GL_ZERO );
}

GLenum DepthFunction( uint32_t n )
{
    static const GLenum Functions[] = { GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL,
                                        GL_GEQUAL, GL_ALWAYS };
    return n < 9 ? Functions[n] : GL_LEQUAL;
}

// Direct3D's minification and mip filters as one GL filter.
GLint MinFilter( uint32_t nMin, uint32_t nMip )
{
    const bool bLinear = nMin >= TEXF_LINEAR;
    switch ( nMip )
    {
    case TEXF_POINT: return bLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case TEXF_LINEAR:
    case TEXF_ANISOTROPIC: return bLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    return bLinear ? GL_LINEAR : GL_NEAREST;
}

GLenum PrimitiveMode( EPrimitive Type )
{
    switch ( Type )
    {
    case PT_POINTLIST: return GL_POINTS;
    case PT_LINELIST: return GL_LINES;
    case PT_LINESTRIP: return GL_LINE_STRIP;
    case PT_TRIANGLELIST: return GL_TRIANGLES;
    case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}
// The states that choose the fixed-function program's path; each
// combination has a program of its own.
struct SFixedKey
{
    // Vertex: blend matrices, normal, diffuse, specular, lighting, colour
    // vertex, specular enable, texture generation, texture transform flags,
    // the eight light types. Fragment: per stage whether a texture is set
    // and its six operations and arguments, then alpha test and function.
    std::array<uint32_t, 8 + 1 + 8 + 14 + 2> Values{};
    bool operator==( const SFixedKey& Other ) const { return Values == Other.Values; }
};

struct SFixedKeyHash
{
    size_t operator()( const SFixedKey& Key ) const
    {
        return std::hash<std::string_view>()(
            std::string_view( reinterpret_cast<const char*>( Key.Values.data() ), sizeof( Key.Values ) ) );
    }
};

// One version of the fixed-function program with its uniforms' places.
struct SFixedProgram
{
    GLuint nProgram = 0;
    std::map<std::string, GLint, std::less<>> Locations; // looked up without building strings
    uint64_t nLastUsed = 0; // the present during which a draw last used it

    GLint Uniform( std::string_view Name )
    {
        auto It = Locations.find( Name );
        if ( It != Locations.end() )
            return It->second;
        const GLint n = glGetUniformLocation( nProgram, std::string( Name ).c_str() );
        Locations.emplace( Name, n );
        return n;
    }
};

std::string Flag( uint32_t b )
{
    return b ? "true" : "false";
}

// The constants that make one version of the fixed-function program.
void FixedSources( const SFixedKey& Key, std::string& Vertex, std::string& Fragment )
{
    const auto& v = Key.Values;
    const auto n = []( uint32_t x ) { return std::to_string( int32_t( x ) ); };
    Vertex = "#version 330 core\nconst int uBlendMatrices = " + n( v[0] ) + ";\nconst bool uHasNormal = " + Flag( v[1] ) +
             ", uHasDiffuse = " + Flag( v[2] ) + ", uHasSpecular = " + Flag( v[3] ) + ";\nconst bool uLighting = " +
             Flag( v[4] ) + ", uColorVertex = " + Flag( v[5] ) + ", uSpecularEnable = " + Flag( v[6] ) +
             ";\nconst int uTexGen0 = " + n( v[7] ) + ";\nconst int uTexTransform0 = " + n( v[8] ) +
             ";\nconst int uLightType[8] = int[8]( ";
    for ( size_t i = 0; i < 8; ++i )
        Vertex += n( v[9 + i] ) + ( i < 7 ? ", " : " );\n" );
    Vertex += FIXED_VERTEX_BODY;
    const size_t s = 17; // the first stage's values
    const auto Pair = [&]( const char* pType, const char* pName, size_t nIndex, bool bFlag ) {
        const auto Text = [&]( uint32_t x ) { return bFlag ? Flag( x ) : n( x ); };
        return std::string( "const " ) + pType + " " + pName + "[2] = " + pType + "[2]( " + Text( v[s + nIndex] ) + ", " +
               Text( v[s + 7 + nIndex] ) + " );\n";
    };
    Fragment = "#version 330 core\n" + Pair( "bool", "uHasTexture", 0, true ) + Pair( "int", "uColorOp", 1, false ) +
               Pair( "int", "uColorArg1", 2, false ) + Pair( "int", "uColorArg2", 3, false ) +
               Pair( "int", "uAlphaOp", 4, false ) + Pair( "int", "uAlphaArg1", 5, false ) +
               Pair( "int", "uAlphaArg2", 6, false ) + "const bool uSpecularEnable = " + Flag( v[6] ) +
               ";\nconst int uTexTransform0 = " + n( v[8] ) + ";\nconst bool uAlphaTest = " + Flag( v[31] ) +
               ";\nconst int uAlphaFunc = " + n( v[32] ) + ";\n" + FIXED_FRAGMENT_BODY;
}
} // namespace

struct CGLDevice::SImpl
{
    GLuint nVertexArray = 0, nStream = 0, nFramebuffer = 0, nReadFramebuffer = 0;
    GLuint nPresentProgram = 0, nRampTexture = 0;
    GLuint nKeptPictureProgram = 0; // made the first time a kept picture is drawn
    uint64_t nKeptPictureLastUsed = 0; // the present during which it last drew
    GLuint nCoveringProgram = 0; // made the first time a covering picture is laid
    // A framebuffer with the target alone, and a sampler that takes each
    // pixel of a picture laid pixel for pixel as it is.
    GLuint nColourFramebuffer = 0, nPixelSampler = 0;
    // The same, clear (black, all showing through) past the picture's edges.
    GLuint nBorderSampler = 0;
    std::vector<float> CoveringCorners; // kept to save an allocation a frame
    // Nearest sampling from the base level, for textures of one colour
    // (llvmpipe samples them far faster so than through filters and mips).
    GLuint nConstantSampler = 0;
    std::unordered_map<SFixedKey, SFixedProgram, SFixedKeyHash> FixedPrograms;
    uint64_t nPresents = 0; // presents made so far
    GLuint nPresented = 0, nPresentedFramebuffer = 0;
    // Counting for measurements (StartCounting).
    bool bCounting = false;
    bool bMarking = false; // draws mark their pixels (MarkDrawnPixels)
    bool bKeepCoverage = false; // blended draws keep their coverage in alpha (KeepCoverage)
    int nUnderLayer = 0;   // draws go under what is marked (DrawUnder)
    CGLDevice::SCounts Counts;
    GLuint nLastProgram = 0;
    GLuint LastTextures[8] = {};
    GLuint nShadedQuery = 0, nPassedQuery = 0;
    // The pixels the first layer under a kept picture drew: counted while
    // it draws, read once the renderer has them (never waited for).
    GLuint nUnderQuery = 0;
    bool bUnderQueryActive = false, bUnderQueryPending = false;
    int64_t nLastUnderPixels = -1;
    // The count of the pixels under the kept picture, once the frame that
    // counted them is shown. Asked for earlier, a software renderer hands
    // over the scene it is given to get the count ready: every frame that
    // drew under a picture then left one more scene in its hands, whose
    // bins it keeps until it goes (tens of megabytes after a few games
    // while other work slowed it).
    void CollectUnderQuery()
    {
        if ( !bUnderQueryPending )
            return;
        GLint nAvailable = 0;
        glGetQueryObjectiv( nUnderQuery, GL_QUERY_RESULT_AVAILABLE, &nAvailable );
        if ( nAvailable )
        {
            GLuint64 nValue = 0;
            glGetQueryObjectui64v( nUnderQuery, GL_QUERY_RESULT, &nValue );
            nLastUnderPixels = int64_t( nValue );
            bUnderQueryPending = false;
        }
    }
    void UseProgram( GLuint nProgram )
    {
        if ( nProgram != nLastProgram )
            ++Counts.nProgramChanges;
        nLastProgram = nProgram;
        glUseProgram( nProgram );
    }
    // The last presented picture is the back buffer itself (the ramp
    // changed nothing, so no gamma pass drew it elsewhere).
    bool bPresentedIsBackBuffer = false;
    // The last picture presented while presents were watched, and the one
    // read now (kept to save an allocation a frame).
    std::vector<uint32_t> LastPicture, Picture;
    GLuint nEffectProgram = 0; // the program of the effect pass begun, or 0
    SEffectProgram* pEffectProgram = nullptr; // and its uniforms' places
    GLuint nBlackTexture = 0;  // what a sampler without a texture reads
    CGLSurface* pBackBuffer = nullptr;
    CGLSurface* pAutoDepth = nullptr;
    CGLSurface* pTarget = nullptr;
    CGLSurface* pDepth = nullptr;
    bool bTargetsChanged = true;
    std::vector<unsigned char> Scratch;
    std::vector<float> Palette; // the blend matrices of a draw, kept between draws
    // The stream of vertices drawn from memory: one storage used as a ring
    // of equal parts, filled from the front draw after draw. A draw's
    // vertices lie in one part; when they do not fit in what is left of it
    // the stream moves on to the next part, once the draws that read that
    // part a lap before are done (a fence set after the stream left it). The
    // storage is made once, and again only for a draw larger than a part, so
    // streaming neither allocates nor clears memory as it goes, and the
    // device holds one storage however much a screen streamed.
    // A part left during a frame is fenced at the present, when the frame
    // goes to the renderer anyway: a fence hands the draws given so far to
    // a software renderer at once, and a frame split in two that way costs
    // more the larger the target. Only a frame that comes round to a part it
    // left itself sets its fences early.
    static constexpr size_t STREAM_PARTS = 4;
    size_t nStreamSize = 0, nStreamUsed = 0, nStreamPart = 0;
    GLsync StreamFences[STREAM_PARTS] = {};
    bool StreamPartsLeft[STREAM_PARTS] = {}; // left this frame, not fenced yet
    std::set<CGLVertexBuffer*> Buffers; // alive, with their GL buffers

    // The GL buffers go while the context exists; the objects stay with
    // their holders.
    void ReleaseBuffers()
    {
        for ( CGLVertexBuffer* pBuffer : Buffers )
        {
            pBuffer->DeleteGLBuffers();
            pBuffer->_pOwner = nullptr;
        }
        Buffers.clear();
    }

    void DropStreamFences()
    {
        for ( GLsync& Fence : StreamFences )
            if ( Fence )
            {
                glDeleteSync( Fence );
                Fence = nullptr;
            }
        std::fill( std::begin( StreamPartsLeft ), std::end( StreamPartsLeft ), false );
    }

    // Fences the parts the stream left since the last time: each is free
    // again once the draws given so far are done.
    void FenceLeftStreamParts()
    {
        for ( size_t i = 0; i < STREAM_PARTS; ++i )
            if ( StreamPartsLeft[i] )
            {
                StreamFences[i] = glFenceSync( GL_SYNC_GPU_COMMANDS_COMPLETE, 0 );
                StreamPartsLeft[i] = false;
            }
    }

    // Copies the vertices into the stream and gives their offset in it,
    // with the stream bound.
    size_t Stream( const void* pData, size_t nBytes )
    {
        constexpr size_t MIN_STREAM = size_t( 2 ) << 20, ALIGNMENT = 16;
        glBindBuffer( GL_ARRAY_BUFFER, nStream );
        const size_t nPart = nStreamSize / STREAM_PARTS;
        if ( nBytes > nPart )
        {
            // New storage whose parts hold the draw: what earlier draws read
            // stays theirs.
            DropStreamFences();
            const size_t nAligned = ( nBytes + ALIGNMENT - 1 ) / ALIGNMENT * ALIGNMENT;
            nStreamSize = std::max( MIN_STREAM, nAligned * STREAM_PARTS );
            glBufferData( GL_ARRAY_BUFFER, GLsizeiptr( nStreamSize ), nullptr, GL_STREAM_DRAW );
            ++Counts.nStreamStorages;
            nStreamPart = nStreamUsed = 0;
        }
        else if ( nStreamUsed + nBytes > ( nStreamPart + 1 ) * nPart )
        {
            // The next part, once the draws that read it are done.
            StreamPartsLeft[nStreamPart] = true;
            nStreamPart = ( nStreamPart + 1 ) % STREAM_PARTS;
            if ( StreamPartsLeft[nStreamPart] )
                FenceLeftStreamParts();
            if ( GLsync Fence = StreamFences[nStreamPart] )
            {
                glClientWaitSync( Fence, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64( 10000000000ull ) );
                glDeleteSync( Fence );
                StreamFences[nStreamPart] = nullptr;
            }
            nStreamUsed = nStreamPart * nPart;
        }
        const size_t nOffset = nStreamUsed;
        // Never a region a draw not yet done reads, so no wait.
        void* pTarget = glMapBufferRange( GL_ARRAY_BUFFER, GLintptr( nOffset ), GLsizeiptr( nBytes ),
                                          GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT );
        if ( pTarget )
        {
            std::memcpy( pTarget, pData, nBytes );
            glUnmapBuffer( GL_ARRAY_BUFFER );
        }
        else
            glBufferSubData( GL_ARRAY_BUFFER, GLintptr( nOffset ), GLsizeiptr( nBytes ), pData );
        nStreamUsed = ( nOffset + nBytes + ALIGNMENT - 1 ) / ALIGNMENT * ALIGNMENT;
        return nOffset;
    }

    // The fixed-function program of the state, made the first time it is
    // asked for; null when it does not build.
    SFixedProgram* FixedProgram( const SFixedKey& Key )
    {
        auto It = FixedPrograms.find( Key );
        if ( It == FixedPrograms.end() )
        {
            std::string Vertex, Fragment, Error;
            FixedSources( Key, Vertex, Fragment );
            SFixedProgram Program;
            Program.nProgram = Link( Vertex, Fragment, Error );
            if ( Program.nProgram )
            {
                glUseProgram( Program.nProgram );
                glUniform1i( Program.Uniform( "uSampler0" ), 0 );
                glUniform1i( Program.Uniform( "uSampler1" ), 1 );
            }
            It = FixedPrograms.emplace( Key, std::move( Program ) ).first;
        }
        It->second.nLastUsed = nPresents;
        return It->second.nProgram ? &It->second : nullptr;
    }

    size_t ReleaseProgramsUnusedFor( uint32_t nCount )
    {
        size_t nReleased = 0;
        for ( auto It = FixedPrograms.begin(); It != FixedPrograms.end(); )
            if ( It->second.nLastUsed + nCount < nPresents )
            {
                if ( It->second.nProgram )
                    glDeleteProgram( It->second.nProgram );
                if ( nLastProgram == It->second.nProgram )
                    nLastProgram = 0;
                It = FixedPrograms.erase( It );
                ++nReleased;
            }
            else
                ++It;
        // The kept pictures' programs (laid as they were, or as a surface in
        // a plane) go together once no picture was laid for nCount presents.
        if ( nKeptPictureLastUsed + nCount < nPresents )
            for ( GLuint* pProgram : { &nKeptPictureProgram, &nCoveringProgram } )
                if ( *pProgram )
                {
                    glDeleteProgram( *pProgram );
                    if ( nLastProgram == *pProgram )
                        nLastProgram = 0;
                    *pProgram = 0;
                    ++nReleased;
                }
        return nReleased;
    }

    void ReleasePrograms()
    {
        for ( auto& Entry : FixedPrograms )
            if ( Entry.second.nProgram )
                glDeleteProgram( Entry.second.nProgram );
        FixedPrograms.clear();
    }

    void ReadBack( CGLSurface* pSurface )
    {
        if ( !pSurface->_nTexture )
            return;
        glBindFramebuffer( GL_READ_FRAMEBUFFER, nReadFramebuffer );
        glFramebufferTexture2D( GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pSurface->_nTexture,
                                pSurface->_nLevel );
        glPixelStorei( GL_PACK_ALIGNMENT, 4 );
        glReadPixels( 0, 0, GLsizei( pSurface->GetWidth() ), GLsizei( pSurface->GetHeight() ), GL_BGRA,
                      GL_UNSIGNED_BYTE, pSurface->Pixels() );
        glBindFramebuffer( GL_READ_FRAMEBUFFER, 0 );
    }

    void Upload( CGLSurface* pSurface )
    {
        pSurface->_bDefined = true;
        glBindTexture( GL_TEXTURE_2D, pSurface->_nTexture );
        glPixelStorei( GL_UNPACK_ALIGNMENT, 4 );
        glTexSubImage2D( GL_TEXTURE_2D, pSurface->_nLevel, 0, 0, GLsizei( pSurface->GetWidth() ),
                         GLsizei( pSurface->GetHeight() ), GL_BGRA, GL_UNSIGNED_BYTE, pSurface->Pixels() );
        pSurface->CheckUniform();
    }

    // Binds the texture (or none) to the unit, with the sampler that reads
    // it: the texture's own filters, or nearest for a texture of one colour.
    void BindTexture( GLuint nUnit, const CGLTexture* pTexture, GLuint nName )
    {
        if ( pTexture )
            for ( CGLSurface* pLevel : pTexture->_Levels )
                if ( !pLevel->_bDefined )
                {
                    Upload( pLevel );
                    pLevel->DropPixels();
                }
        if ( nUnit < 8 )
        {
            if ( LastTextures[nUnit] != nName )
                ++Counts.nTextureChanges;
            LastTextures[nUnit] = nName;
        }
        glActiveTexture( GL_TEXTURE0 + nUnit );
        glBindTexture( GL_TEXTURE_2D, nName );
        glBindSampler( nUnit, pTexture && pTexture->IsConstant() ? nConstantSampler : 0 );
    }

    // Sets up drawing a kept picture's texture with the kept pictures'
    // program: one triangle over the viewport that the vertex program makes.
    // A covering picture is laid with no test and no depth written: its
    // colour over what of the target shows through it.
    static void SetCoveringState()
    {
        glDisable( GL_SCISSOR_TEST );
        glDisable( GL_DEPTH_TEST );
        glDepthMask( GL_FALSE );
        glDisable( GL_STENCIL_TEST );
        glEnable( GL_BLEND );
        glBlendFunc( GL_ONE, GL_SRC_ALPHA );
        glDisable( GL_CULL_FACE );
        glPolygonMode( GL_FRONT_AND_BACK, GL_FILL );
        glColorMask( GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE );
    }

    // Lays the picture over the target (premultiplied, its alpha what shows
    // through) as the triangles of the vertices (clip x, y and the picture's
    // coordinates), on a framebuffer with the target alone, without the depth
    // surface: a software renderer then copies such window-aligned rectangles
    // on its plain path, several times faster than it shades them. One draw,
    // none when there are no vertices.
    EResult LayOnColourAlone( const CGLSurface* pPicture, GLuint nSampler, const std::vector<float>& Vertices )
    {
        if ( Vertices.empty() )
            return OK;
        Counts.nDraws += 1;
        Counts.nTriangles += int64_t( Vertices.size() / 12 );
        glBindFramebuffer( GL_FRAMEBUFFER, nColourFramebuffer );
        glFramebufferTexture2D( GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pTarget->_nTexture,
                                pTarget->_nLevel );
        glViewport( 0, 0, GLsizei( pTarget->GetWidth() ), GLsizei( pTarget->GetHeight() ) );
        SetCoveringState();
        UseProgram( nCoveringProgram );
        BindTexture( 0, nullptr, pPicture->_nTexture );
        glBindSampler( 0, nSampler );
        glUniform1i( glGetUniformLocation( nCoveringProgram, "uImage" ), 0 );
        glBindVertexArray( nVertexArray );
        for ( GLuint i = 1; i < VERTEX_ATTRIBUTES; ++i )
            glDisableVertexAttribArray( i );
        const size_t nOffset = Stream( Vertices.data(), Vertices.size() * sizeof( float ) );
        glEnableVertexAttribArray( 0 );
        glVertexAttribPointer( 0, 4, GL_FLOAT, GL_FALSE, 4 * sizeof( float ), reinterpret_cast<const void*>( nOffset ) );
        glDrawArrays( GL_TRIANGLES, 0, GLsizei( Vertices.size() / 4 ) );
        glDisableVertexAttribArray( 0 );
        glBindSampler( 0, 0 );
        glDepthMask( GL_TRUE );
        // Held by no framebuffer once laid: a target that goes then takes its
        // storage with it.
        glFramebufferTexture2D( GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0 );
        BindTargets();
        return glGetError() == GL_NO_ERROR ? OK : ERR_INVALIDCALL;
    }

    void UseKeptPictureProgram( GLuint nTexture )
    {
        UseProgram( nKeptPictureProgram );
        BindTexture( 0, nullptr, nTexture );
        glBindSampler( 0, 0 );
        glUniform1i( glGetUniformLocation( nKeptPictureProgram, "uImage" ), 0 );
        glBindVertexArray( nVertexArray );
        for ( GLuint i = 0; i < VERTEX_ATTRIBUTES; ++i )
            glDisableVertexAttribArray( i );
    }

    // A colour surface whose pixels live in a GL texture level.
    CGLSurface* MakeColourSurface( GLuint nTexture, GLint nLevel, uint32_t w, uint32_t h, bool bReadBack )
    {
        CGLSurface* pSurface = new CGLSurface( w, h, FMT_A8R8G8B8 );
        pSurface->_nTexture = nTexture;
        pSurface->_nLevel = nLevel;
        // A render target is read back at every lock. A texture's memory
        // copy goes once GL has it the first time (a picture is mostly
        // written once): a later lock fetches it again, and a texture written
        // more than once keeps its copy.
        if ( bReadBack )
            pSurface->_BeforeLock = [this, pSurface] { ReadBack( pSurface ); };
        else
            pSurface->_BeforeLock = [this, pSurface] {
                if ( !pSurface->HasPixels() && pSurface->_bDefined )
                    ReadBack( pSurface );
            };
        pSurface->_AfterWrite = [this, pSurface, bReadBack] {
            Upload( pSurface );
            if ( !bReadBack && ++pSurface->_nWrites == 1 )
                pSurface->DropPixels();
        };
        return pSurface;
    }

    CGLSurface* MakeDepthSurface( uint32_t w, uint32_t h )
    {
        CGLSurface* pSurface = new CGLSurface( 1, 1, FMT_D16 );
        glGenRenderbuffers( 1, &pSurface->_nRenderbuffer );
        glBindRenderbuffer( GL_RENDERBUFFER, pSurface->_nRenderbuffer );
        // With a stencil, in which kept pictures mark their pixels.
        glRenderbufferStorage( GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei( w ), GLsizei( h ) );
        pSurface->_nDepthWidth = w;
        pSurface->_nDepthHeight = h;
        return pSurface;
    }

    void BindTargets()
    {
        glBindFramebuffer( GL_FRAMEBUFFER, nFramebuffer );
        if ( !bTargetsChanged )
            return;
        glFramebufferTexture2D( GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pTarget->_nTexture,
                                pTarget->_nLevel );
        glFramebufferRenderbuffer( GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   pDepth ? pDepth->_nRenderbuffer : 0 );
        bTargetsChanged = false;
    }
};

CGLVertexBuffer::CGLVertexBuffer( uint32_t nLength, uint32_t nFVF, CGLDevice::SImpl* pOwner )
    : CMemoryVertexBuffer( nLength, nFVF ), _pOwner( pOwner )
{
    glGenBuffers( 1, &_nBuffer );
    _pOwner->Buffers.insert( this );
}

CGLVertexBuffer::~CGLVertexBuffer()
{
    if ( !_pOwner )
        return;
    DeleteGLBuffers();
    _pOwner->Buffers.erase( this );
}

void CGLVertexBuffer::DeleteGLBuffers()
{
    for ( GLuint* p : { &_nBuffer, &_nUniqueBuffer, &_nIndexBuffer } )
    {
        if ( *p )
            glDeleteBuffers( 1, p );
        *p = 0;
    }
}

bool CGLVertexBuffer::UsesIndices( uint32_t nStride )
{
    if ( _nIndexedVersion == _nVersion && _nIndexedStride == nStride )
        return _bRepeats;
    if ( _nDrawnVersion != _nVersion )
    {
        // Contents written for one draw (or drawn the first time) are
        // drawn as they are.
        _nDrawnVersion = _nVersion;
        return false;
    }
    _nIndexedVersion = _nVersion;
    _nIndexedStride = nStride;
    _bRepeats = false;
    const size_t nVertices = GetSize() / nStride;
    if ( nVertices == 0 || nVertices > size_t( UINT32_MAX ) )
        return false;
    std::unordered_map<std::string_view, uint32_t> Places;
    Places.reserve( nVertices );
    std::vector<uint32_t> Indices( nVertices );
    std::vector<unsigned char> Unique;
    Unique.reserve( GetSize() );
    for ( size_t i = 0; i < nVertices; ++i )
    {
        const std::string_view Vertex( reinterpret_cast<const char*>( Data() ) + i * nStride, nStride );
        const auto Found = Places.emplace( Vertex, uint32_t( Places.size() ) );
        if ( Found.second )
            Unique.insert( Unique.end(), Vertex.begin(), Vertex.end() );
        Indices[i] = Found.first->second;
    }
    // Worth it only when at least a quarter of the vertices repeat.
    _bRepeats = Places.size() * 4 <= nVertices * 3;
    if ( !_bRepeats )
        return false;
    if ( !_nUniqueBuffer )
        glGenBuffers( 1, &_nUniqueBuffer );
    if ( !_nIndexBuffer )
        glGenBuffers( 1, &_nIndexBuffer );
    glBindBuffer( GL_ARRAY_BUFFER, _nUniqueBuffer );
    glBufferData( GL_ARRAY_BUFFER, GLsizeiptr( Unique.size() ), Unique.data(), GL_STATIC_DRAW );
    glBindBuffer( GL_ELEMENT_ARRAY_BUFFER, _nIndexBuffer );
    glBufferData( GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr( Indices.size() * sizeof( uint32_t ) ), Indices.data(),
                  GL_STATIC_DRAW );
    return true;
}

CGLDevice::CGLDevice( std::unique_ptr<IGLContext> pContext, uint32_t nWidth, uint32_t nHeight )
    : CDeviceBase( nWidth, nHeight ), _pContext( std::move( pContext ) ), _pImpl( std::make_unique<SImpl>() )
{
}

CGLDevice* CGLDevice::Create( std::unique_ptr<IGLContext> pContext, uint32_t nWidth, uint32_t nHeight,
                              std::string& Error )
{
    if ( !pContext || nWidth == 0 || nHeight == 0 )
    {
        Error = "no context or an empty screen";
        return nullptr;
    }
    CGLDevice* pDevice = new CGLDevice( std::move( pContext ), nWidth, nHeight );
    if ( !pDevice->Initialise( Error ) )
    {
        pDevice->Release();
        return nullptr;
    }
    return pDevice;
}

CGLDevice* CGLDevice::CreateHeadless( uint32_t nWidth, uint32_t nHeight, std::string& Error )
{
    std::unique_ptr<IGLContext> pContext = CreateHeadlessContext( Error );
    return pContext ? Create( std::move( pContext ), nWidth, nHeight, Error ) : nullptr;
}

static void CreateBackBuffer( CGLDevice::SImpl& Impl, uint32_t w, uint32_t h )
{
    GLuint nTexture = 0;
    glGenTextures( 1, &nTexture );
    glBindTexture( GL_TEXTURE_2D, nTexture );
    glTexImage2D( GL_TEXTURE_2D, 0, COLOUR_FORMAT, GLsizei( w ), GLsizei( h ), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr );
    glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST );
    glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST );
    glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0 );
    Impl.pBackBuffer = Impl.MakeColourSurface( nTexture, 0, w, h, true );
    Impl.pBackBuffer->_bOwnsTexture = true;
    Impl.pBackBuffer->MarkDrawnInto();
    Impl.pAutoDepth = Impl.MakeDepthSurface( w, h );

    if ( Impl.nPresented )
        glDeleteTextures( 1, &Impl.nPresented );
    glGenTextures( 1, &Impl.nPresented );
    glBindTexture( GL_TEXTURE_2D, Impl.nPresented );
    glTexImage2D( GL_TEXTURE_2D, 0, COLOUR_FORMAT, GLsizei( w ), GLsizei( h ), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr );
    glBindFramebuffer( GL_FRAMEBUFFER, Impl.nPresentedFramebuffer );
    glFramebufferTexture2D( GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Impl.nPresented, 0 );

    Impl.pBackBuffer->AddRef();
    Impl.pAutoDepth->AddRef();
    Impl.pTarget = Impl.pBackBuffer;
    Impl.pDepth = Impl.pAutoDepth;
    Impl.bTargetsChanged = true;
}

bool CGLDevice::Initialise( std::string& Error )
{
    SImpl& Impl = *_pImpl;
    if ( !_pContext->MakeCurrent() || epoxy_gl_version() < 33 )
    {
        Error = "OpenGL 3.3 is not available";
        return false;
    }
    Impl.nPresentProgram = Link( PRESENT_VERTEX, PRESENT_FRAGMENT, Error );
    // The plainest version of the fixed-function program shows whether it
    // builds here at all.
    if ( !Impl.nPresentProgram || !Impl.FixedProgram( SFixedKey() ) )
    {
        if ( Error.empty() )
            Error = "the fixed-function program does not build";
        return false;
    }
    glGenVertexArrays( 1, &Impl.nVertexArray );
    glBindVertexArray( Impl.nVertexArray );
    glGenBuffers( 1, &Impl.nStream );
    glGenFramebuffers( 1, &Impl.nFramebuffer );
    glGenFramebuffers( 1, &Impl.nReadFramebuffer );
    glGenFramebuffers( 1, &Impl.nPresentedFramebuffer );
    glGenFramebuffers( 1, &Impl.nColourFramebuffer );
    glGenSamplers( 1, &Impl.nPixelSampler );
    glSamplerParameteri( Impl.nPixelSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST );
    glSamplerParameteri( Impl.nPixelSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST );
    glSamplerParameteri( Impl.nPixelSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE );
    glSamplerParameteri( Impl.nPixelSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE );
    glGenSamplers( 1, &Impl.nBorderSampler );
    glSamplerParameteri( Impl.nBorderSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST );
    glSamplerParameteri( Impl.nBorderSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST );
    glSamplerParameteri( Impl.nBorderSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER );
    glSamplerParameteri( Impl.nBorderSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER );
    static const GLfloat Clear[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    glSamplerParameterfv( Impl.nBorderSampler, GL_TEXTURE_BORDER_COLOR, Clear );
    glGenSamplers( 1, &Impl.nConstantSampler );
    glSamplerParameteri( Impl.nConstantSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST );
    glSamplerParameteri( Impl.nConstantSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST );
    glGenTextures( 1, &Impl.nBlackTexture );
    glBindTexture( GL_TEXTURE_2D, Impl.nBlackTexture );
    const uint32_t nBlack = 0;
    glTexImage2D( GL_TEXTURE_2D, 0, COLOUR_FORMAT, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &nBlack );
    glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST );
    glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST );
    glGenTextures( 1, &Impl.nRampTexture );
    glBindTexture( GL_TEXTURE_2D, Impl.nRampTexture );
    glTexImage2D( GL_TEXTURE_2D, 0, GL_R16, 256, 1, 0, GL_RED, GL_UNSIGNED_SHORT, _Gamma.red );
    glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST );
    glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST );
    CreateBackBuffer( Impl, _Parameters.BackBufferWidth, _Parameters.BackBufferHeight );
    Impl.BindTargets();
    if ( glCheckFramebufferStatus( GL_FRAMEBUFFER ) != GL_FRAMEBUFFER_COMPLETE )
    {
        Error = "the back buffer cannot be drawn to";
        return false;
    }
    glClearColor( 0, 0, 0, 1 );
    glClear( GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT );
    GLint nMaxSize = 0;
    glGetIntegerv( GL_MAX_TEXTURE_SIZE, &nMaxSize );
    _Caps.nMaxTextureSize = uint32_t( std::min( nMaxSize, 4096 ) );
    // The fixed-function program blends up to four matrices of its palette.
    _Caps.nMaxVertexBlendMatrices = 4;
    _Caps.nMaxVertexBlendMatrixIndex = MAX_WORLD_MATRICES - 1;
    return true;
}

CGLDevice::~CGLDevice()
{
    SImpl& Impl = *_pImpl;
    _pContext->MakeCurrent();
    // Bound textures and the stream go while the context exists.
    ResetState();
    Impl.ReleaseBuffers();
    for ( CGLSurface* p : { Impl.pTarget, Impl.pDepth, Impl.pBackBuffer, Impl.pAutoDepth } )
        if ( p )
            p->Release();
    Impl.ReleasePrograms();
    glDeleteProgram( Impl.nPresentProgram );
    if ( Impl.nKeptPictureProgram )
        glDeleteProgram( Impl.nKeptPictureProgram );
    if ( Impl.nCoveringProgram )
        glDeleteProgram( Impl.nCoveringProgram );
    glDeleteSamplers( 1, &Impl.nConstantSampler );
    glDeleteSamplers( 1, &Impl.nPixelSampler );
    glDeleteSamplers( 1, &Impl.nBorderSampler );
    glDeleteFramebuffers( 1, &Impl.nColourFramebuffer );
    Impl.DropStreamFences();
    glDeleteBuffers( 1, &Impl.nStream );
    Impl.nStreamSize = Impl.nStreamUsed = Impl.nStreamPart = 0;
    glDeleteVertexArrays( 1, &Impl.nVertexArray );
    glDeleteFramebuffers( 1, &Impl.nFramebuffer );
    glDeleteFramebuffers( 1, &Impl.nReadFramebuffer );
    glDeleteFramebuffers( 1, &Impl.nPresentedFramebuffer );
    for ( GLuint nQuery : { Impl.nShadedQuery, Impl.nPassedQuery, Impl.nUnderQuery } )
        if ( nQuery )
            glDeleteQueries( 1, &nQuery );
    glDeleteTextures( 1, &Impl.nRampTexture );
    glDeleteTextures( 1, &Impl.nBlackTexture );
    glDeleteTextures( 1, &Impl.nPresented );
}

EResult CGLDevice::Reset( const SPresentParameters& Parameters )
{
    if ( _bInScene || Parameters.BackBufferWidth == 0 || Parameters.BackBufferHeight == 0 )
        return ERR_INVALIDCALL;
    SImpl& Impl = *_pImpl;
    for ( CGLSurface* p : { Impl.pTarget, Impl.pDepth, Impl.pBackBuffer, Impl.pAutoDepth } )
        if ( p )
            p->Release();
    Impl.pTarget = Impl.pDepth = Impl.pBackBuffer = Impl.pAutoDepth = nullptr;
    _Parameters = Parameters;
    CreateBackBuffer( Impl, Parameters.BackBufferWidth, Parameters.BackBufferHeight );
    ResetState();
    return OK;
}

EResult CGLDevice::BeginScene()
{
    if ( _bInScene )
        return ERR_INVALIDCALL;
    _bInScene = true;
    return OK;
}

EResult CGLDevice::EndScene()
{
    if ( !_bInScene )
        return ERR_INVALIDCALL;
    _bInScene = false;
    // The frame's first scene (the largest: the game screen's map) goes to
    // the renderer now, not at the frame's end, so that a software renderer
    // draws it while the rest of the frame is given. The others wait for the
    // present: each scene handed over early can leave the renderer holding
    // the bins of one more scene, and with every scene handed over it kept
    // about 20 MB more at 1920x1080 for a frame rate only a little higher.
    if ( !_bFlushedEarly )
    {
        _bFlushedEarly = true;
        glFlush();
    }
    return OK;
}

size_t CGLDevice::ReleaseProgramsUnusedFor( uint32_t nPresents )
{
    return _pImpl->ReleaseProgramsUnusedFor( nPresents );
}

size_t CGLDevice::GetProgramCount() const
{
    return _pImpl->FixedPrograms.size();
}

EResult CGLDevice::Present()
{
    if ( _bInScene )
        return ERR_INVALIDCALL;
    _bFlushedEarly = false;
    SImpl& Impl = *_pImpl;
    ++Impl.nPresents;
    // The frame's draws are all given; the present hands them over.
    Impl.FenceLeftStreamParts();
    // A ramp that gives every value back (the default gamma) needs no
    // lookup: the pass only copies.
    bool bIdentity = true;
    for ( int i = 0; i < 256 && bIdentity; ++i )
        bIdentity = ( uint32_t( _Gamma.red[i] ) * 255 + 32767 ) / 65535 == uint32_t( i );
    const int nWidth = int( _Parameters.BackBufferWidth ), nHeight = int( _Parameters.BackBufferHeight );
    Impl.bPresentedIsBackBuffer = bIdentity;
    if ( IsWatchingUnchangedPresents() )
        CountPresent( SameAsLastPresented( nWidth, nHeight ) );
    else
        Impl.LastPicture.clear();
    if ( bIdentity )
    {
        // Nothing to change: the window is given the back buffer itself.
        // Without a window the frame is finished here, as a window's swap
        // waits for it: a renderer that draws late must not gather frame
        // after frame in memory.
        if ( _pContext->BindWindow() )
        {
            glBindFramebuffer( GL_READ_FRAMEBUFFER, Impl.nReadFramebuffer );
            glFramebufferTexture2D( GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                    Impl.pBackBuffer->_nTexture, 0 );
            ShowInWindow( nWidth, nHeight );
        }
        else
            glFinish();
        Impl.bTargetsChanged = true;
        Impl.CollectUnderQuery();
        return OK;
    }
    const GLuint nProgram = Impl.nPresentProgram;
    {
        glBindTexture( GL_TEXTURE_2D, Impl.nRampTexture );
        glPixelStorei( GL_UNPACK_ALIGNMENT, 2 );
        glTexSubImage2D( GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RED, GL_UNSIGNED_SHORT, _Gamma.red );
    }
    // The gamma pass draws the presented image; a window then shows it.
    glBindFramebuffer( GL_FRAMEBUFFER, Impl.nPresentedFramebuffer );
    glViewport( 0, 0, nWidth, nHeight );
    glDisable( GL_SCISSOR_TEST );
    glDisable( GL_DEPTH_TEST );
    glDisable( GL_BLEND );
    glDisable( GL_CULL_FACE );
    glPolygonMode( GL_FRONT_AND_BACK, GL_FILL );
    glColorMask( GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE );
    glUseProgram( nProgram );
    Impl.BindTexture( 1, nullptr, Impl.nRampTexture );
    Impl.BindTexture( 0, nullptr, Impl.pBackBuffer->_nTexture );
    glUniform1i( glGetUniformLocation( nProgram, "uImage" ), 0 );
    glUniform1i( glGetUniformLocation( nProgram, "uRamp" ), 1 );
    glBindVertexArray( Impl.nVertexArray );
    for ( GLuint i = 0; i < VERTEX_ATTRIBUTES; ++i )
        glDisableVertexAttribArray( i );
    glDrawArrays( GL_TRIANGLES, 0, 3 );
    if ( _pContext->BindWindow() )
    {
        glBindFramebuffer( GL_READ_FRAMEBUFFER, Impl.nPresentedFramebuffer );
        ShowInWindow( nWidth, nHeight );
    }
    Impl.bTargetsChanged = true;
    Impl.CollectUnderQuery();
    return OK;
}

namespace
{
// The program of the two bodies, linked the first time it is asked for;
// false when it cannot be.
bool LinkOnce( GLuint& nProgram, const char* pVertex, const char* pFragment )
{
    std::string Error;
    if ( !nProgram )
        nProgram = Link( pVertex, pFragment, Error );
    return nProgram != 0;
}

// The viewport within the target; false when none of it lies there.
bool ViewportInTarget( const SViewport& Viewport, const ISurface* pTarget, GLint& x0, GLint& y0, GLint& x1, GLint& y1 )
{
    x0 = GLint( std::min( Viewport.X, pTarget->GetWidth() ) );
    y0 = GLint( std::min( Viewport.Y, pTarget->GetHeight() ) );
    x1 = GLint( std::min( Viewport.X + Viewport.Width, pTarget->GetWidth() ) );
    y1 = GLint( std::min( Viewport.Y + Viewport.Height, pTarget->GetHeight() ) );
    return x1 > x0 && y1 > y0;
}
} // namespace

EResult CGLDevice::DrawKeptPicture( ISurface* pColour, ISurface* pDepth, bool bWhole )
{
    SImpl& Impl = *_pImpl;
    CGLSurface* pPicture = dynamic_cast<CGLSurface*>( pColour );
    CGLSurface* pPictureDepth = dynamic_cast<CGLSurface*>( pDepth );
    CGLSurface* pTarget = Impl.pTarget;
    // A picture of half the target's size (rounded up) is laid whole over
    // it, its colour filtered.
    const bool bHalf = pPicture && pTarget && bWhole && pPicture->GetWidth() != pTarget->GetWidth() &&
                       pPicture->GetWidth() == ( pTarget->GetWidth() + 1 ) / 2 &&
                       pPicture->GetHeight() == ( pTarget->GetHeight() + 1 ) / 2;
    // A whole picture without its depth lays only its colour over the
    // target.
    const bool bColourOnly = bWhole && !pDepth;
    if ( !_bInScene || !pPicture || !pPicture->_nTexture || pPicture == pTarget ||
         ( !bHalf && ( pPicture->GetWidth() != pTarget->GetWidth() || pPicture->GetHeight() != pTarget->GetHeight() ) ) )
        return ERR_INVALIDCALL;
    if ( !bColourOnly &&
         ( !pPictureDepth || !pPictureDepth->_nRenderbuffer || !Impl.pDepth || pPictureDepth == Impl.pDepth ||
           ( !bHalf && ( pPictureDepth->_nDepthWidth != Impl.pDepth->_nDepthWidth ||
                         pPictureDepth->_nDepthHeight != Impl.pDepth->_nDepthHeight ) ) ||
           pPictureDepth->_nDepthWidth < pPicture->GetWidth() || pPictureDepth->_nDepthHeight < pPicture->GetHeight() ||
           Impl.pDepth->_nDepthWidth < pTarget->GetWidth() || Impl.pDepth->_nDepthHeight < pTarget->GetHeight() ) )
        return ERR_INVALIDCALL;
    if ( !LinkOnce( Impl.nKeptPictureProgram, KEPT_PICTURE_VERTEX, KEPT_PICTURE_FRAGMENT ) )
        return ERR_NOTAVAILABLE;
    Impl.nKeptPictureLastUsed = Impl.nPresents;
    GLint x0, y0, x1, y1;
    if ( !ViewportInTarget( _Viewport, pTarget, x0, y0, x1, y1 ) )
        return OK;
    ++Impl.Counts.nDraws;
    ++Impl.Counts.nTriangles;
    // The picture's depth and marks first: a plain copy.
    Impl.BindTargets();
    glBindFramebuffer( GL_READ_FRAMEBUFFER, Impl.nReadFramebuffer );
    glFramebufferTexture2D( GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pPicture->_nTexture,
                            pPicture->_nLevel );
    glFramebufferRenderbuffer( GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                               bColourOnly ? 0 : pPictureDepth->_nRenderbuffer );
    glDisable( GL_SCISSOR_TEST );
    glDepthMask( GL_TRUE );
    glStencilMask( 0xFF );
    if ( bHalf )
    {
        const GLint u0 = x0 / 2, v0 = y0 / 2, u1 = ( x1 + 1 ) / 2, v1 = ( y1 + 1 ) / 2;
        if ( !bColourOnly )
            glBlitFramebuffer( u0, v0, u1, v1, x0, y0, x1, y1, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST );
        glBlitFramebuffer( u0, v0, u1, v1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_LINEAR );
    }
    else if ( bColourOnly )
        glBlitFramebuffer( x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST );
    else
        glBlitFramebuffer( x0, y0, x1, y1, x0, y0, x1, y1,
                           GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | ( bWhole ? GL_COLOR_BUFFER_BIT : 0 ),
                           GL_NEAREST );
    glFramebufferRenderbuffer( GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0 );
    glBindFramebuffer( GL_READ_FRAMEBUFFER, 0 );
    if ( bWhole )
        return glGetError() == GL_NO_ERROR ? OK : ERR_INVALIDCALL;
    // Then its colour on the marked pixels.
    glBindFramebuffer( GL_DRAW_FRAMEBUFFER, Impl.nFramebuffer );
    glViewport( x0, y0, x1 - x0, y1 - y0 );
    glDisable( GL_DEPTH_TEST );
    glDepthMask( GL_FALSE );
    glEnable( GL_STENCIL_TEST );
    glStencilFunc( GL_EQUAL, 255, 0xFF );
    glStencilOp( GL_KEEP, GL_KEEP, GL_KEEP );
    glStencilMask( 0 );
    glDisable( GL_BLEND );
    glDisable( GL_CULL_FACE );
    glPolygonMode( GL_FRONT_AND_BACK, GL_FILL );
    glColorMask( GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE );
    Impl.UseKeptPictureProgram( pPicture->_nTexture );
    glDrawArrays( GL_TRIANGLES, 0, 3 );
    glDisable( GL_STENCIL_TEST );
    glStencilMask( 0xFF );
    return glGetError() == GL_NO_ERROR ? OK : ERR_INVALIDCALL;
}

namespace
{
// The projective map of the unit square onto a convex four-cornered shape,
// (0, 0), (1, 0), (1, 1) and (0, 1) going to its corners in turn, taken
// back: a point of the shape's plane to its place (s, t) in the square.
class CSquareMap
{
public:
    CSquareMap( const double x[4], const double y[4] )
    {
        const double dx1 = x[1] - x[2], dx2 = x[3] - x[2], dx3 = x[0] - x[1] + x[2] - x[3];
        const double dy1 = y[1] - y[2], dy2 = y[3] - y[2], dy3 = y[0] - y[1] + y[2] - y[3];
        const double fDet = dx1 * dy2 - dx2 * dy1;
        const double g = fDet != 0.0 ? ( dx3 * dy2 - dx2 * dy3 ) / fDet : 0.0;
        const double h = fDet != 0.0 ? ( dx1 * dy3 - dx3 * dy1 ) / fDet : 0.0;
        const double a = x[1] - x[0] + g * x[1], b = x[3] - x[0] + h * x[3], c = x[0];
        const double d = y[1] - y[0] + g * y[1], e = y[3] - y[0] + h * y[3], f = y[0];
        // The inverse as the adjugate, its sign such that the shape's
        // middle lies on the side it calls near.
        _m[0] = e - f * h, _m[1] = c * h - b, _m[2] = b * f - c * e;
        _m[3] = f * g - d, _m[4] = a - c * g, _m[5] = c * d - a * f;
        _m[6] = d * h - e * g, _m[7] = b * g - a * h, _m[8] = a * e - b * d;
        const double fMiddle = _m[6] * ( x[0] + x[1] + x[2] + x[3] ) / 4 + _m[7] * ( y[0] + y[1] + y[2] + y[3] ) / 4 + _m[8];
        if ( fMiddle < 0.0 )
            for ( double& m : _m )
                m = -m;
    }

    // False where the plane has no point (beyond the horizon it has when
    // the shape was seen in perspective).
    bool Back( double x, double y, double& s, double& t ) const
    {
        const double w = _m[6] * x + _m[7] * y + _m[8];
        if ( !( w > 1e-9 * ( std::fabs( _m[6] * x ) + std::fabs( _m[7] * y ) + std::fabs( _m[8] ) ) ) )
            return false;
        s = ( _m[0] * x + _m[1] * y + _m[2] ) / w;
        t = ( _m[3] * x + _m[4] * y + _m[5] ) / w;
        return std::isfinite( s ) && std::isfinite( t );
    }

private:
    double _m[9];
};

// The largest and smallest cells of the grid a picture laid in a plane is
// cut into, in pixels, and how far (in the picture's pixels) a cell's
// straight mapping may stray from the exact one before it is cut in four.
const int PLANE_CELL = 64, PLANE_CELL_LEAST = 4;
const double PLANE_CELL_STRAY = 0.25;
} // namespace

EResult CGLDevice::DrawPictureQuad( ISurface* pColour, const float Corners[4][6] )
{
    SImpl& Impl = *_pImpl;
    CGLSurface* pPicture = dynamic_cast<CGLSurface*>( pColour );
    CGLSurface* pTarget = Impl.pTarget;
    if ( !_bInScene || !pPicture || !pPicture->_nTexture || !pTarget || pPicture == pTarget )
        return ERR_INVALIDCALL;
    for ( int i = 0; i < 4; ++i )
        if ( !( Corners[i][3] > 0.0f ) )
            return ERR_INVALIDCALL;
    if ( !LinkOnce( Impl.nCoveringProgram, COVERING_PICTURE_VERTEX, COVERING_PICTURE_FRAGMENT ) )
        return ERR_NOTAVAILABLE;
    Impl.nKeptPictureLastUsed = Impl.nPresents;
    GLint x0, y0, x1, y1;
    if ( !ViewportInTarget( _Viewport, pTarget, x0, y0, x1, y1 ) )
        return OK;
    // The corners in the target's pixels (x across, y down), round the
    // square: top left, top right, bottom right, bottom left.
    double x[4], y[4], u[4], v[4];
    double fLeft = x1, fTop = y1, fRight = x0, fBottom = y0;
    static const int Round[4] = { 0, 1, 3, 2 };
    for ( int i = 0; i < 4; ++i )
    {
        const float* c = Corners[Round[i]];
        x[i] = double( _Viewport.X ) + ( double( c[0] ) / c[3] + 1.0 ) * 0.5 * double( _Viewport.Width );
        y[i] = double( _Viewport.Y ) + ( 1.0 - double( c[1] ) / c[3] ) * 0.5 * double( _Viewport.Height );
        u[i] = c[4];
        v[i] = c[5];
        fLeft = std::min( fLeft, x[i] ), fRight = std::max( fRight, x[i] );
        fTop = std::min( fTop, y[i] ), fBottom = std::max( fBottom, y[i] );
    }
    const CSquareMap Map( x, y );
    const double fPictureWidth = pPicture->GetWidth(), fPictureHeight = pPicture->GetHeight();
    // The picture's coordinates of a pixel corner of the target.
    const auto Coord = [&]( double px, double py, double& cu, double& cv ) {
        double s, t;
        if ( !Map.Back( px, py, s, t ) )
            return false;
        cu = ( 1 - t ) * ( ( 1 - s ) * u[0] + s * u[1] ) + t * ( ( 1 - s ) * u[3] + s * u[2] );
        cv = ( 1 - t ) * ( ( 1 - s ) * v[0] + s * v[1] ) + t * ( ( 1 - s ) * v[3] + s * v[2] );
        return true;
    };
    // The shape's box within the viewport, cut into window-aligned cells,
    // each laid as a rectangle with the picture's coordinates straight
    // across it (a software renderer then copies it on its plain path),
    // cut smaller where the view's perspective bends them more than a
    // quarter of a pixel. Where the cell reaches past the picture, its
    // pixels are the picture's border: clear.
    const GLint nLeft = std::max( x0, GLint( std::floor( fLeft ) ) ), nTop = std::max( y0, GLint( std::floor( fTop ) ) );
    const GLint nRight = std::min( x1, GLint( std::ceil( fRight ) ) ), nBottom = std::min( y1, GLint( std::ceil( fBottom ) ) );
    if ( nRight <= nLeft || nBottom <= nTop )
        return OK;
    const float fWidth = float( pTarget->GetWidth() ), fHeight = float( pTarget->GetHeight() );
    std::vector<float>& Vertices = Impl.CoveringCorners;
    Vertices.clear();
    const std::function<void( GLint, GLint, GLint, GLint )> Cell = [&]( GLint l, GLint t, GLint r, GLint b ) {
        double cu[4], cv[4];
        const double Px[4] = { double( l ), double( r ), double( r ), double( l ) };
        const double Py[4] = { double( t ), double( t ), double( b ), double( b ) };
        bool bMapped = true;
        for ( int i = 0; i < 4 && bMapped; ++i )
            bMapped = Coord( Px[i], Py[i], cu[i], cv[i] );
        // The straight mapping nearest the exact one at the four corners
        // strays from it there by a quarter of how far the corners are from
        // a parallelogram, and in the middle by how far the exact one bends
        // away from their mean.
        double mu = 0, mv = 0;
        bMapped = bMapped && Coord( 0.5 * double( l + r ), 0.5 * double( t + b ), mu, mv );
        const auto Stray = [&]( const double c[4], double m, double fSize ) {
            return fSize * std::max( 0.25 * std::fabs( c[0] - c[1] + c[2] - c[3] ),
                                     std::fabs( m - 0.25 * ( c[0] + c[1] + c[2] + c[3] ) ) );
        };
        const double fStray = bMapped ? std::max( Stray( cu, mu, fPictureWidth ), Stray( cv, mv, fPictureHeight ) ) : 0.0;
        if ( ( !bMapped || fStray > PLANE_CELL_STRAY ) && std::min( r - l, b - t ) > PLANE_CELL_LEAST )
        {
            const GLint mx = ( l + r ) / 2, my = ( t + b ) / 2;
            Cell( l, t, mx, my ), Cell( mx, t, r, my ), Cell( l, my, mx, b ), Cell( mx, my, r, b );
            return;
        }
        if ( !bMapped )
            return;
        // Wholly past one of the picture's sides: nothing of it shows.
        const auto Past = []( const double c[4] ) {
            return std::max( { c[0], c[1], c[2], c[3] } ) < 0.0 || std::min( { c[0], c[1], c[2], c[3] } ) > 1.0;
        };
        if ( Past( cu ) || Past( cv ) )
            return;
        const double fCrossU = ( cu[0] - cu[1] + cu[2] - cu[3] ) / 4, fCrossV = ( cv[0] - cv[1] + cv[2] - cv[3] ) / 4;
        // Top left, top right, bottom left, bottom right, each moved by the
        // quarter so that they lie straight.
        const float Quad[4][4] = {
            { float( l ), float( t ), float( cu[0] - fCrossU ), float( cv[0] - fCrossV ) },
            { float( r ), float( t ), float( cu[1] + fCrossU ), float( cv[1] + fCrossV ) },
            { float( l ), float( b ), float( cu[3] + fCrossU ), float( cv[3] + fCrossV ) },
            { float( r ), float( b ), float( cu[2] - fCrossU ), float( cv[2] - fCrossV ) } };
        for ( int k : { 0, 1, 2, 2, 1, 3 } )
            Vertices.insert( Vertices.end(), { 2.0f * Quad[k][0] / fWidth - 1.0f, 2.0f * Quad[k][1] / fHeight - 1.0f,
                                               Quad[k][2], Quad[k][3] } );
    };
    for ( GLint t = nTop; t < nBottom; t = ( t / PLANE_CELL + 1 ) * PLANE_CELL )
        for ( GLint l = nLeft; l < nRight; l = ( l / PLANE_CELL + 1 ) * PLANE_CELL )
            Cell( l, t, std::min( nRight, ( l / PLANE_CELL + 1 ) * PLANE_CELL ),
                  std::min( nBottom, ( t / PLANE_CELL + 1 ) * PLANE_CELL ) );
    return Impl.LayOnColourAlone( pPicture, Impl.nBorderSampler, Vertices );
}

EResult CGLDevice::KeepCoverage( bool bOn )
{
    _pImpl->bKeepCoverage = bOn;
    return OK;
}

EResult CGLDevice::LayCoveringPicture( ISurface* pColour, const SRect* pRects, uint32_t nRects )
{
    SImpl& Impl = *_pImpl;
    CGLSurface* pPicture = dynamic_cast<CGLSurface*>( pColour );
    CGLSurface* pTarget = Impl.pTarget;
    if ( !_bInScene || !pPicture || !pPicture->_nTexture || !pTarget || pPicture == pTarget ||
         pPicture->GetWidth() != pTarget->GetWidth() || pPicture->GetHeight() != pTarget->GetHeight() )
        return ERR_INVALIDCALL;
    if ( !LinkOnce( Impl.nCoveringProgram, COVERING_PICTURE_VERTEX, COVERING_PICTURE_FRAGMENT ) )
        return ERR_NOTAVAILABLE;
    Impl.nKeptPictureLastUsed = Impl.nPresents;
    GLint x0, y0, x1, y1;
    if ( !ViewportInTarget( _Viewport, pTarget, x0, y0, x1, y1 ) )
        return OK;
    // Each rectangle (or the viewport) as two triangles of its own, in one
    // draw: the corners in clip space with the picture's coordinates there.
    const SRect Whole = { x0, y0, x1, y1 };
    if ( !pRects )
    {
        pRects = &Whole;
        nRects = 1;
    }
    const float fWidth = float( pTarget->GetWidth() ), fHeight = float( pTarget->GetHeight() );
    std::vector<float>& Corners = Impl.CoveringCorners;
    Corners.clear();
    for ( uint32_t i = 0; i < nRects; ++i )
    {
        const GLint l = std::max( x0, GLint( pRects[i].left ) ), t = std::max( y0, GLint( pRects[i].top ) );
        const GLint r = std::min( x1, GLint( pRects[i].right ) ), b = std::min( y1, GLint( pRects[i].bottom ) );
        if ( r <= l || b <= t )
            continue;
        const float u0 = float( l ) / fWidth, v0 = float( t ) / fHeight;
        const float u1 = float( r ) / fWidth, v1 = float( b ) / fHeight;
        const float Quad[6][2] = { { u0, v0 }, { u1, v0 }, { u0, v1 }, { u0, v1 }, { u1, v0 }, { u1, v1 } };
        for ( const auto& c : Quad )
            Corners.insert( Corners.end(), { 2.0f * c[0] - 1.0f, 2.0f * c[1] - 1.0f, c[0], c[1] } );
    }
    return Impl.LayOnColourAlone( pPicture, Impl.nPixelSampler, Corners );
}

EResult CGLDevice::LayCoveringPictureAt( ISurface* pColour, int32_t nLeft, int32_t nTop, uint32_t nWidth,
                                         uint32_t nHeight )
{
    SImpl& Impl = *_pImpl;
    CGLSurface* pPicture = dynamic_cast<CGLSurface*>( pColour );
    CGLSurface* pTarget = Impl.pTarget;
    if ( !_bInScene || !pPicture || !pPicture->_nTexture || !pTarget || pPicture == pTarget )
        return ERR_INVALIDCALL;
    if ( !LinkOnce( Impl.nCoveringProgram, COVERING_PICTURE_VERTEX, COVERING_PICTURE_FRAGMENT ) )
        return ERR_NOTAVAILABLE;
    Impl.nKeptPictureLastUsed = Impl.nPresents;
    GLint x0, y0, x1, y1;
    if ( !ViewportInTarget( _Viewport, pTarget, x0, y0, x1, y1 ) )
        return OK;
    // Only where the picture lies: one rectangle, on the plain path.
    x0 = std::max( x0, GLint( nLeft ) );
    y0 = std::max( y0, GLint( nTop ) );
    x1 = std::min( x1, GLint( nLeft ) + GLint( std::min( nWidth, pPicture->GetWidth() ) ) );
    y1 = std::min( y1, GLint( nTop ) + GLint( std::min( nHeight, pPicture->GetHeight() ) ) );
    if ( x1 <= x0 || y1 <= y0 )
        return OK;
    const float fWidth = float( pTarget->GetWidth() ), fHeight = float( pTarget->GetHeight() );
    const float fPictureWidth = float( pPicture->GetWidth() ), fPictureHeight = float( pPicture->GetHeight() );
    const GLint Places[4][2] = { { x0, y0 }, { x1, y0 }, { x0, y1 }, { x1, y1 } };
    std::vector<float>& Vertices = Impl.CoveringCorners;
    Vertices.clear();
    for ( int k : { 0, 1, 2, 2, 1, 3 } )
        Vertices.insert( Vertices.end(), { 2.0f * float( Places[k][0] ) / fWidth - 1.0f, 2.0f * float( Places[k][1] ) / fHeight - 1.0f,
                                           float( Places[k][0] - nLeft ) / fPictureWidth,
                                           float( Places[k][1] - nTop ) / fPictureHeight } );
    return Impl.LayOnColourAlone( pPicture, Impl.nPixelSampler, Vertices );
}

EResult CGLDevice::DrawUnder( int nLayer )
{
    SImpl& Impl = *_pImpl;
    if ( nLayer > 0 && !Impl.pDepth )
        return ERR_INVALIDCALL;
    if ( Impl.bUnderQueryActive && nLayer != 1 )
    {
        glEndQuery( GL_SAMPLES_PASSED );
        Impl.bUnderQueryActive = false;
        Impl.bUnderQueryPending = true;
    }
    // The measurements' own count of samples takes the same query.
    if ( nLayer == 1 && !Impl.bUnderQueryActive && !Impl.bUnderQueryPending && !Impl.bCounting )
    {
        if ( !Impl.nUnderQuery )
            glGenQueries( 1, &Impl.nUnderQuery );
        glBeginQuery( GL_SAMPLES_PASSED, Impl.nUnderQuery );
        Impl.bUnderQueryActive = true;
    }
    Impl.nUnderLayer = std::max( nLayer, 0 );
    return OK;
}

int64_t CGLDevice::GetPixelsUnderLastPicture() const
{
    return _pImpl->nLastUnderPixels;
}

EResult CGLDevice::MarkDrawnPixels( bool bOn )
{
    SImpl& Impl = *_pImpl;
    if ( bOn && !Impl.pDepth )
        return ERR_INVALIDCALL;
    if ( bOn )
    {
        Impl.BindTargets();
        glDisable( GL_SCISSOR_TEST );
        glStencilMask( 0xFF );
        glClearStencil( 0 );
        glClear( GL_STENCIL_BUFFER_BIT );
    }
    Impl.bMarking = bOn;
    return OK;
}

bool CGLDevice::SameAsLastPresented( int nWidth, int nHeight )
{
    SImpl& Impl = *_pImpl;
    Impl.Picture.resize( size_t( nWidth ) * size_t( nHeight ) );
    glBindFramebuffer( GL_READ_FRAMEBUFFER, Impl.nReadFramebuffer );
    glFramebufferTexture2D( GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Impl.pBackBuffer->_nTexture, 0 );
    glPixelStorei( GL_PACK_ALIGNMENT, 4 );
    glReadPixels( 0, 0, nWidth, nHeight, GL_BGRA, GL_UNSIGNED_BYTE, Impl.Picture.data() );
    glBindFramebuffer( GL_READ_FRAMEBUFFER, 0 );
    const bool bSame = Impl.Picture == Impl.LastPicture;
    Impl.LastPicture.swap( Impl.Picture );
    return bSame;
}

void CGLDevice::ShowInWindow( int nWidth, int nHeight )
{
    int nWindowWidth = 0, nWindowHeight = 0;
    _pContext->GetDrawableSize( nWindowWidth, nWindowHeight );
    glBindFramebuffer( GL_DRAW_FRAMEBUFFER, 0 );
    glDisable( GL_SCISSOR_TEST );
    // A window of another size shows the picture whole, its shape kept,
    // black around it.
    int x = 0, y = 0, w = nWindowWidth, h = nWindowHeight;
    if ( nWindowWidth != nWidth || nWindowHeight != nHeight )
    {
        PlatformFitPicture( nWidth, nHeight, nWindowWidth, nWindowHeight, x, y, w, h );
        glClearColor( 0.0f, 0.0f, 0.0f, 1.0f );
        glClear( GL_COLOR_BUFFER_BIT );
    }
    // A window shows its bottom row first: the copy turns the picture.
    glBlitFramebuffer( 0, 0, nWidth, nHeight, x, nWindowHeight - y, x + w, nWindowHeight - y - h, GL_COLOR_BUFFER_BIT,
                       w == nWidth && h == nHeight ? GL_NEAREST : GL_LINEAR );
    glBindFramebuffer( GL_READ_FRAMEBUFFER, 0 );
    _pContext->SwapBuffers();
    NoteShownPresent();
}

void CGLDevice::Finish()
{
    glFinish();
}

void CGLDevice::StartCounting()
{
    SImpl& Impl = *_pImpl;
    Impl.Counts = SCounts();
    Impl.bCounting = true;
    if ( epoxy_has_gl_extension( "GL_ARB_pipeline_statistics_query" ) )
    {
        if ( !Impl.nShadedQuery )
            glGenQueries( 1, &Impl.nShadedQuery );
        glBeginQuery( GL_FRAGMENT_SHADER_INVOCATIONS_ARB, Impl.nShadedQuery );
    }
    if ( !Impl.nPassedQuery )
        glGenQueries( 1, &Impl.nPassedQuery );
    glBeginQuery( GL_SAMPLES_PASSED, Impl.nPassedQuery );
}

CGLDevice::SCounts CGLDevice::StopCounting()
{
    SImpl& Impl = *_pImpl;
    if ( !Impl.bCounting )
        return SCounts();
    Impl.bCounting = false;
    SCounts Counts = Impl.Counts;
    GLuint64 nValue = 0;
    glEndQuery( GL_SAMPLES_PASSED );
    glGetQueryObjectui64v( Impl.nPassedQuery, GL_QUERY_RESULT, &nValue );
    Counts.nSamplesPassed = int64_t( nValue );
    if ( Impl.nShadedQuery )
    {
        glEndQuery( GL_FRAGMENT_SHADER_INVOCATIONS_ARB );
        glGetQueryObjectui64v( Impl.nShadedQuery, GL_QUERY_RESULT, &nValue );
        Counts.nFragmentsShaded = int64_t( nValue );
    }
    return Counts;
}

bool CGLDevice::ReadPresented( SImage& Image )
{
    SImpl& Impl = *_pImpl;
    Image.nWidth = _Parameters.BackBufferWidth;
    Image.nHeight = _Parameters.BackBufferHeight;
    Image.Pixels.assign( size_t( Image.nWidth ) * Image.nHeight, 0 );
    if ( Impl.bPresentedIsBackBuffer )
    {
        glBindFramebuffer( GL_READ_FRAMEBUFFER, Impl.nReadFramebuffer );
        glFramebufferTexture2D( GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Impl.pBackBuffer->_nTexture, 0 );
    }
    else
        glBindFramebuffer( GL_READ_FRAMEBUFFER, Impl.nPresentedFramebuffer );
    glPixelStorei( GL_PACK_ALIGNMENT, 4 );
    glReadPixels( 0, 0, GLsizei( Image.nWidth ), GLsizei( Image.nHeight ), GL_BGRA, GL_UNSIGNED_BYTE,
                  Image.Pixels.data() );
    glBindFramebuffer( GL_READ_FRAMEBUFFER, 0 );
    // The presented picture is opaque, whatever the back buffer's alpha.
    if ( Impl.bPresentedIsBackBuffer )
        for ( uint32_t& nPixel : Image.Pixels )
            nPixel |= 0xFF000000u;
    Impl.bTargetsChanged = true;
    return glGetError() == GL_NO_ERROR;
}

EResult CGLDevice::Clear( uint32_t nRects, const SRect* pRects, uint32_t nFlags, uint32_t nColor, float fZ, uint32_t nStencil )
{
    SImpl& Impl = *_pImpl;
    Impl.BindTargets();
    const int32_t w = int32_t( Impl.pTarget->GetWidth() ), h = int32_t( Impl.pTarget->GetHeight() );
    SRect Clip = { int32_t( _Viewport.X ), int32_t( _Viewport.Y ), int32_t( _Viewport.X + _Viewport.Width ),
                   int32_t( _Viewport.Y + _Viewport.Height ) };
    if ( _RenderStates[RS_SCISSORTESTENABLE] )
        Clip = { std::max( Clip.left, _Scissor.left ), std::max( Clip.top, _Scissor.top ),
                 std::min( Clip.right, _Scissor.right ), std::min( Clip.bottom, _Scissor.bottom ) };
    Clip = { std::max( Clip.left, 0 ), std::max( Clip.top, 0 ), std::min( Clip.right, w ), std::min( Clip.bottom, h ) };
    GLbitfield nMask = 0;
    if ( nFlags & CLEAR_TARGET )
    {
        float c[4];
        ToRgba( nColor, c );
        glClearColor( c[0], c[1], c[2], c[3] );
        glColorMask( GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE );
        nMask |= GL_COLOR_BUFFER_BIT;
    }
    if ( ( nFlags & CLEAR_ZBUFFER ) && Impl.pDepth )
    {
        glClearDepth( fZ );
        glDepthMask( GL_TRUE );
        nMask |= GL_DEPTH_BUFFER_BIT;
    }
    // The stencil holds only the marks of kept pictures, which are made and
    // used between two depth clears, save while a picture is being made or
    // drawn under. Clearing it with the depth costs nothing, where clearing
    // the depth alone has the renderer mask every pixel of the pair.
    if ( ( ( nFlags & CLEAR_STENCIL ) ||
           ( ( nFlags & CLEAR_ZBUFFER ) && !Impl.bMarking && Impl.nUnderLayer == 0 ) ) &&
         Impl.pDepth )
    {
        glClearStencil( GLint( nStencil & 0xFF ) );
        glStencilMask( 0xFF );
        nMask |= GL_STENCIL_BUFFER_BIT;
    }
    if ( !nMask )
        return OK;
    glEnable( GL_SCISSOR_TEST );
    auto ClearRect = [&]( const SRect& r ) {
        if ( r.right <= r.left || r.bottom <= r.top )
            return;
        glScissor( r.left, r.top, r.right - r.left, r.bottom - r.top );
        glClear( nMask );
    };
    if ( nRects == 0 || !pRects )
        ClearRect( Clip );
    else
        for ( uint32_t i = 0; i < nRects; ++i )
            ClearRect( { std::max( Clip.left, pRects[i].left ), std::max( Clip.top, pRects[i].top ),
                         std::min( Clip.right, pRects[i].right ), std::min( Clip.bottom, pRects[i].bottom ) } );
    return OK;
}

EResult CGLDevice::CreateTexture( uint32_t nWidth, uint32_t nHeight, uint32_t nLevels, uint32_t nUsage, EFormat,
                                  EPool, ITexture** ppTexture )
{
    if ( !ppTexture || nWidth == 0 || nHeight == 0 || nWidth > _Caps.nMaxTextureSize ||
         nHeight > _Caps.nMaxTextureSize )
        return ERR_INVALIDCALL;
    CGLTexture* pTexture = new CGLTexture;
    glGenTextures( 1, &pTexture->_nTexture );
    glBindTexture( GL_TEXTURE_2D, pTexture->_nTexture );
    if ( nLevels == 0 )
    {
        nLevels = 1;
        for ( uint32_t w = nWidth, h = nHeight; w > 1 || h > 1; w = std::max( 1u, w / 2 ), h = std::max( 1u, h / 2 ) )
            ++nLevels;
    }
    // New textures read as transparent black until written (GL's storage
    // is given that picture only if a draw reads it first); a render target
    // is drawn before it is read.
    const bool bTarget = ( nUsage & USAGE_RENDERTARGET ) != 0;
    glPixelStorei( GL_UNPACK_ALIGNMENT, 4 );
    uint32_t w = nWidth, h = nHeight;
    for ( uint32_t i = 0; i < nLevels; ++i )
    {
        CGLSurface* pLevel = _pImpl->MakeColourSurface( pTexture->_nTexture, GLint( i ), w, h, bTarget );
        pTexture->_Levels.push_back( pLevel );
        if ( bTarget )
        {
            pLevel->MarkDrawnInto();
            pLevel->_bDefined = true;
        }
        else
            pLevel->CheckUniform();
        glTexImage2D( GL_TEXTURE_2D, GLint( i ), COLOUR_FORMAT, GLsizei( w ), GLsizei( h ), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                      nullptr );
        w = std::max( 1u, w / 2 );
        h = std::max( 1u, h / 2 );
    }
    glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint( nLevels - 1 ) );
    *ppTexture = pTexture;
    return OK;
}

EResult CGLDevice::CreateDepthStencilSurface( uint32_t nWidth, uint32_t nHeight, EFormat, ISurface** ppSurface )
{
    if ( !ppSurface || nWidth == 0 || nHeight == 0 )
        return ERR_INVALIDCALL;
    *ppSurface = _pImpl->MakeDepthSurface( nWidth, nHeight );
    return OK;
}

EResult CGLDevice::CreateVertexBuffer( uint32_t nLength, uint32_t, uint32_t nFVF, EPool, IVertexBuffer** ppBuffer )
{
    if ( !ppBuffer || nLength == 0 || nLength > ( 64u << 20 ) )
        return ERR_INVALIDCALL;
    CGLVertexBuffer* pBuffer = new CGLVertexBuffer( nLength, nFVF, _pImpl.get() );
    pBuffer->_AfterWrite = [pBuffer] {
        if ( !pBuffer->_pOwner )
            return;
        glBindBuffer( GL_ARRAY_BUFFER, pBuffer->_nBuffer );
        glBufferData( GL_ARRAY_BUFFER, GLsizeiptr( pBuffer->GetSize() ), pBuffer->Data(), GL_STATIC_DRAW );
    };
    *ppBuffer = pBuffer;
    return OK;
}

EResult CGLDevice::GetBackBuffer( ISurface** ppSurface )
{
    _pImpl->pBackBuffer->AddRef();
    *ppSurface = _pImpl->pBackBuffer;
    return OK;
}

EResult CGLDevice::GetRenderTarget( uint32_t nIndex, ISurface** ppSurface )
{
    if ( nIndex != 0 || !ppSurface )
        return ERR_INVALIDCALL;
    _pImpl->pTarget->AddRef();
    *ppSurface = _pImpl->pTarget;
    return OK;
}

EResult CGLDevice::SetRenderTarget( uint32_t nIndex, ISurface* pSurface )
{
    CGLSurface* pGL = dynamic_cast<CGLSurface*>( pSurface );
    if ( nIndex != 0 || !pGL || !pGL->_nTexture )
        return ERR_INVALIDCALL;
    pGL->AddRef();
    pGL->MarkDrawnInto();
    _pImpl->pTarget->Release();
    _pImpl->pTarget = pGL;
    _pImpl->bTargetsChanged = true;
    _Viewport = { 0, 0, pGL->GetWidth(), pGL->GetHeight(), 0.0f, 1.0f };
    return OK;
}

EResult CGLDevice::GetDepthStencilSurface( ISurface** ppSurface )
{
    if ( !_pImpl->pDepth )
        return ERR_NOTAVAILABLE;
    _pImpl->pDepth->AddRef();
    *ppSurface = _pImpl->pDepth;
    return OK;
}

EResult CGLDevice::SetDepthStencilSurface( ISurface* pSurface )
{
    CGLSurface* pGL = dynamic_cast<CGLSurface*>( pSurface );
    if ( pSurface && ( !pGL || !pGL->_nRenderbuffer ) )
        return ERR_INVALIDCALL;
    if ( pGL )
        pGL->AddRef();
    if ( _pImpl->pDepth )
        _pImpl->pDepth->Release();
    _pImpl->pDepth = pGL;
    _pImpl->bTargetsChanged = true;
    return OK;
}

EResult CGLDevice::DrawPrimitive( EPrimitive Type, uint32_t nStartVertex, uint32_t nPrimitives )
{
    CGLVertexBuffer* pBuffer = dynamic_cast<CGLVertexBuffer*>( _pStream );
    if ( !pBuffer || pBuffer->_pOwner != _pImpl.get() || _nStride == 0 ||
         ( uint64_t( nStartVertex ) + CountPrimitiveVertices( Type, nPrimitives ) ) * _nStride > pBuffer->GetSize() )
        return ERR_INVALIDCALL;
    glBindVertexArray( _pImpl->nVertexArray );
    if ( pBuffer->UsesIndices( _nStride ) )
        return Draw( Type, nPrimitives, nullptr, _nStride, pBuffer->_nUniqueBuffer, nStartVertex, pBuffer->_nIndexBuffer );
    return Draw( Type, nPrimitives, nullptr, _nStride, pBuffer->_nBuffer, nStartVertex );
}

EResult CGLDevice::DrawPrimitiveUP( EPrimitive Type, uint32_t nPrimitives, const void* pVertices, uint32_t nStride )
{
    if ( !pVertices || nStride == 0 )
        return ERR_INVALIDCALL;
    return Draw( Type, nPrimitives, pVertices, nStride, 0, 0 );
}

EResult CGLDevice::Draw( EPrimitive Type, uint32_t nPrimitives, const void* pData, uint32_t nStride, uint32_t nBuffer,
                         uint32_t nStartVertex, uint32_t nIndexBuffer )
{
    if ( !_bInScene )
        return ERR_INVALIDCALL;
    const uint32_t nVertices = CountPrimitiveVertices( Type, nPrimitives );
    if ( nVertices == 0 )
        return OK;
    SImpl& Impl = *_pImpl;
    ++Impl.Counts.nDraws;
    if ( Type == PT_TRIANGLELIST || Type == PT_TRIANGLESTRIP || Type == PT_TRIANGLEFAN )
        Impl.Counts.nTriangles += nPrimitives;
    Impl.BindTargets();

    // Pipeline state.
    const auto& rs = _RenderStates;
    glViewport( GLint( _Viewport.X ), GLint( _Viewport.Y ), GLsizei( _Viewport.Width ), GLsizei( _Viewport.Height ) );
    glDepthRange( _Viewport.MinZ, _Viewport.MaxZ );
    if ( rs[RS_SCISSORTESTENABLE] )
    {
        glEnable( GL_SCISSOR_TEST );
        glScissor( _Scissor.left, _Scissor.top, std::max( 0, _Scissor.right - _Scissor.left ),
                   std::max( 0, _Scissor.bottom - _Scissor.top ) );
    }
    else
        glDisable( GL_SCISSOR_TEST );
    if ( rs[RS_ZENABLE] && Impl.pDepth )
    {
        glEnable( GL_DEPTH_TEST );
        glDepthFunc( DepthFunction( rs[RS_ZFUNC] ) );
    }
    else
        glDisable( GL_DEPTH_TEST );
    glDepthMask( rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE );
    // A kept picture marks its pixels 255; the layers under it 254, 253, ...,
    // each drawing where nothing or only itself drew.
    if ( Impl.bMarking && Impl.pDepth )
    {
        glEnable( GL_STENCIL_TEST );
        glStencilFunc( GL_ALWAYS, 255, 0xFF );
        glStencilOp( GL_KEEP, GL_KEEP, GL_REPLACE );
        glStencilMask( 0xFF );
    }
    else if ( Impl.nUnderLayer > 0 && Impl.pDepth )
    {
        glEnable( GL_STENCIL_TEST );
        glStencilFunc( GL_GEQUAL, 255 - std::min( Impl.nUnderLayer, 254 ), 0xFF );
        glStencilOp( GL_KEEP, GL_KEEP, GL_REPLACE );
        glStencilMask( 0xFF );
    }
    else
        glDisable( GL_STENCIL_TEST );
    glColorMask( GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE );
    if ( Impl.bKeepCoverage )
        CoverageBlend( rs[RS_ALPHABLENDENABLE] != 0, rs[RS_SRCBLEND], rs[RS_DESTBLEND] );
    else if ( rs[RS_ALPHABLENDENABLE] )
    {
        glEnable( GL_BLEND );
        glBlendFunc( BlendFactor( rs[RS_SRCBLEND] ), BlendFactor( rs[RS_DESTBLEND] ) );
    }
    else
        glDisable( GL_BLEND );
    // The picture is drawn upside down in GL's terms, which turns windings.
    glFrontFace( GL_CW );
    if ( rs[RS_CULLMODE] == CULL_NONE )
        glDisable( GL_CULL_FACE );
    else
    {
        glEnable( GL_CULL_FACE );
        glCullFace( rs[RS_CULLMODE] == CULL_CCW ? GL_FRONT : GL_BACK );
    }
    glPolygonMode( GL_FRONT_AND_BACK,
                   rs[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE : rs[RS_FILLMODE] == FILL_POINT ? GL_POINT : GL_FILL );

    // Vertices.
    glBindVertexArray( Impl.nVertexArray );
    const uint32_t nFVF = _nFVF;
    size_t nOffset = 0;
    if ( pData )
        nOffset = Impl.Stream( pData, size_t( nVertices ) * nStride );
    else
    {
        glBindBuffer( GL_ARRAY_BUFFER, nBuffer );
        nOffset = nIndexBuffer ? 0 : size_t( nStartVertex ) * nStride;
    }
    auto Attribute = [&]( GLuint nIndex, bool bPresent, GLint nSize, GLenum Kind, GLboolean bNormalise, size_t nBytes ) {
        if ( !bPresent )
        {
            glDisableVertexAttribArray( nIndex );
            return;
        }
        glEnableVertexAttribArray( nIndex );
        glVertexAttribPointer( nIndex, nSize, Kind, bNormalise, GLsizei( nStride ),
                               reinterpret_cast<const void*>( nOffset ) );
        nOffset += nBytes;
    };
    const int nTexCoords = int( ( nFVF >> 8 ) & 0xF );
    Attribute( 0, nFVF & FVF_XYZ, 3, GL_FLOAT, GL_FALSE, 12 );
    Attribute( 6, nFVF & FVF_BLENDINDEXED, 3, GL_FLOAT, GL_FALSE, 12 );
    Attribute( 7, nFVF & FVF_BLENDINDEXED, 4, GL_UNSIGNED_BYTE, GL_FALSE, 4 );
    Attribute( 1, nFVF & FVF_NORMAL, 3, GL_FLOAT, GL_FALSE, 12 );
    Attribute( 2, nFVF & FVF_DIFFUSE, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4 );
    Attribute( 3, nFVF & FVF_SPECULAR, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4 );
    Attribute( 4, nTexCoords >= 1, 2, GL_FLOAT, GL_FALSE, 8 );
    Attribute( 5, nTexCoords >= 2, 2, GL_FLOAT, GL_FALSE, 8 );

    if ( Impl.nEffectProgram )
    {
        // The device's transforms, for the programs that ask for them.
        Impl.UseProgram( Impl.nEffectProgram );
        SEffectProgram& P = *Impl.pEffectProgram;
        P.World.Set( _Transforms[TS_WORLD].Data() );
        P.View.Set( _Transforms[TS_VIEW].Data() );
        P.Projection.Set( _Transforms[TS_PROJECTION].Data() );
        if ( P.WorldView.nLocation >= 0 )
            P.WorldView.Set( ( _Transforms[TS_WORLD] * _Transforms[TS_VIEW] ).Data() );
        // The tint the texture stages give the colour (the texture factor
        // laid over what stage 0 made), for the programs that honour it:
        // 0 none, 1 modulated, 2 added.
        if ( P.nTintMode >= 0 )
        {
            const auto& Stage = _StageStates[1];
            const bool bFactor = Stage[TSS_COLORARG1] == TA_TFACTOR || Stage[TSS_COLORARG2] == TA_TFACTOR;
            const GLint nMode = !bFactor ? 0 : Stage[TSS_COLOROP] == TOP_MODULATE ? 1 : Stage[TSS_COLOROP] == TOP_ADD ? 2 : 0;
            glUniform1i( P.nTintMode, nMode );
            float Factor[4];
            ToRgba( rs[RS_TEXTUREFACTOR], Factor );
            glUniform4fv( P.nTextureFactor, 1, Factor );
        }
    }
    else
    {
        const bool bBlend = ( nFVF & FVF_BLENDINDEXED ) && rs[RS_INDEXEDVERTEXBLENDENABLE] != 0;
        SFixedKey Key;
        auto& k = Key.Values;
        k[0] = bBlend ? std::min<uint32_t>( rs[RS_VERTEXBLEND], VBF_3WEIGHTS ) + 1 : 0;
        k[1] = ( nFVF & FVF_NORMAL ) != 0;
        k[2] = ( nFVF & FVF_DIFFUSE ) != 0;
        k[3] = ( nFVF & FVF_SPECULAR ) != 0;
        k[4] = rs[RS_LIGHTING] != 0;
        k[5] = rs[RS_COLORVERTEX] != 0;
        k[6] = rs[RS_SPECULARENABLE] != 0;
        k[7] = _StageStates[0][TSS_TEXCOORDINDEX] == TCI_CAMERASPACEPOSITION ? 1 : 0;
        k[8] = _StageStates[0][TSS_TEXTURETRANSFORMFLAGS];
        for ( int i = 0; i < 8; ++i )
            k[9 + size_t( i )] = rs[RS_LIGHTING] && _LightEnabled[i] ? _Lights[i].Type : 0;
        // A stage after a disabled one is never reached.
        for ( uint32_t s = 0; s < 2 && ( s == 0 || _StageStates[0][TSS_COLOROP] != TOP_DISABLE ); ++s )
        {
            const size_t nFirst = 17 + 7 * size_t( s );
            k[nFirst] = _Textures[s] != nullptr;
            for ( int i = 0; i < 6; ++i )
                k[nFirst + 1 + size_t( i )] = _StageStates[s][i];
        }
        k[31] = rs[RS_ALPHATESTENABLE] != 0;
        k[32] = rs[RS_ALPHATESTENABLE] ? rs[RS_ALPHAFUNC] : 0;
        SFixedProgram* pProgram = Impl.FixedProgram( Key );
        if ( !pProgram )
            return ERR_INVALIDCALL;
        SFixedProgram& P = *pProgram;
        Impl.UseProgram( P.nProgram );
        const CMatrix WorldView = _Transforms[TS_WORLD] * _Transforms[TS_VIEW];
        glUniformMatrix4fv( P.Uniform( "uWorldView" ), 1, GL_FALSE, WorldView.Data() );
        if ( bBlend )
        {
            std::vector<float>& Palette = Impl.Palette;
            Palette.resize( size_t( MAX_WORLD_MATRICES ) * 16 );
            for ( int i = 0; i < MAX_WORLD_MATRICES; ++i )
            {
                const CMatrix m = _Transforms[TS_WORLDMATRIX( i )] * _Transforms[TS_VIEW];
                std::copy( m.Data(), m.Data() + 16, Palette.begin() + i * 16 );
            }
            glUniformMatrix4fv( P.Uniform( "uBlendWorldView" ), MAX_WORLD_MATRICES, GL_FALSE, Palette.data() );
        }
        glUniformMatrix4fv( P.Uniform( "uProjection" ), 1, GL_FALSE, _Transforms[TS_PROJECTION].Data() );
        glUniformMatrix4fv( P.Uniform( "uTexture0" ), 1, GL_FALSE, _Transforms[TS_TEXTURE0].Data() );
        float Ambient[4], Factor[4];
        ToRgba( rs[RS_AMBIENT], Ambient );
        ToRgba( rs[RS_TEXTUREFACTOR], Factor );
        glUniform4fv( P.Uniform( "uAmbient" ), 1, Ambient );
        glUniform4fv( P.Uniform( "uTextureFactor" ), 1, Factor );
        glUniform4fv( P.Uniform( "uMatDiffuse" ), 1, &_Material.Diffuse.r );
        glUniform4fv( P.Uniform( "uMatAmbient" ), 1, &_Material.Ambient.r );
        glUniform4fv( P.Uniform( "uMatSpecular" ), 1, &_Material.Specular.r );
        glUniform4fv( P.Uniform( "uMatEmissive" ), 1, &_Material.Emissive.r );
        glUniform1f( P.Uniform( "uMatPower" ), _Material.Power );
        if ( rs[RS_LIGHTING] )
        {
            float Positions[24], Directions[24], Diffuse[32], Specular[32], AmbientLights[32], Attenuation[32], Spot[24];
            for ( int i = 0; i < 8; ++i )
            {
                const SLight& L = _Lights[i];
                const CVector3 p = d3dx::TransformCoord( L.Position, _Transforms[TS_VIEW] );
                const CVector3 d = d3dx::TransformNormal( L.Direction, _Transforms[TS_VIEW] );
                std::memcpy( Positions + 3 * i, &p.x, 12 );
                std::memcpy( Directions + 3 * i, &d.x, 12 );
                std::memcpy( Diffuse + 4 * i, &L.Diffuse.r, 16 );
                std::memcpy( Specular + 4 * i, &L.Specular.r, 16 );
                std::memcpy( AmbientLights + 4 * i, &L.Ambient.r, 16 );
                const float a[4] = { L.Range > 0 ? L.Range : 1e30f, L.Attenuation0, L.Attenuation1, L.Attenuation2 };
                std::memcpy( Attenuation + 4 * i, a, 16 );
                const float s[3] = { L.Falloff, std::cos( L.Theta / 2 ), std::cos( L.Phi / 2 ) };
                std::memcpy( Spot + 3 * i, s, 12 );
            }
            glUniform3fv( P.Uniform( "uLightPosition" ), 8, Positions );
            glUniform3fv( P.Uniform( "uLightDirection" ), 8, Directions );
            glUniform4fv( P.Uniform( "uLightDiffuse" ), 8, Diffuse );
            glUniform4fv( P.Uniform( "uLightSpecular" ), 8, Specular );
            glUniform4fv( P.Uniform( "uLightAmbient" ), 8, AmbientLights );
            glUniform4fv( P.Uniform( "uLightAttenuation" ), 8, Attenuation );
            glUniform3fv( P.Uniform( "uLightSpot" ), 8, Spot );
        }
        for ( uint32_t s = 0; s < 2; ++s )
        {
            CGLTexture* pTexture = dynamic_cast<CGLTexture*>( _Textures[s] );
            Impl.BindTexture( s, pTexture, pTexture ? pTexture->_nTexture : 0 );
            if ( pTexture )
            {
                glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                 MinFilter( _SamplerStates[s][SAMP_MINFILTER], _SamplerStates[s][SAMP_MIPFILTER] ) );
                glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                                 _SamplerStates[s][SAMP_MAGFILTER] >= TEXF_LINEAR ? GL_LINEAR : GL_NEAREST );
                glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                                 _SamplerStates[s][SAMP_ADDRESSU] == TADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT );
                glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                                 _SamplerStates[s][SAMP_ADDRESSV] == TADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT );
            }
        }
        glActiveTexture( GL_TEXTURE0 );
        glUniform1f( P.Uniform( "uAlphaRef" ), float( rs[RS_ALPHAREF] & 0xFF ) );
    }
    if ( nIndexBuffer )
    {
        glBindBuffer( GL_ELEMENT_ARRAY_BUFFER, nIndexBuffer );
        glDrawElements( PrimitiveMode( Type ), GLsizei( nVertices ), GL_UNSIGNED_INT,
                        reinterpret_cast<const void*>( size_t( nStartVertex ) * sizeof( uint32_t ) ) );
    }
    else
        glDrawArrays( PrimitiveMode( Type ), 0, GLsizei( nVertices ) );
    return glGetError() == GL_NO_ERROR ? OK : ERR_INVALIDCALL;
}

// --------------------------------------------------------------------------
// Effects

class CGLEffect : public IEffect
{
public:
    CGLEffect( CGLDevice* pDevice, const CEffectDescription& Description, std::shared_ptr<TParameters> pParameters )
        : _pDevice( pDevice ), _Description( Description ), _pParameters( std::move( pParameters ) )
    {
        if ( !_Description.GetTechniques().empty() )
            _Current = _Description.GetTechniques().front().Name;
    }
    ~CGLEffect() override
    {
        for ( auto& Entry : _Programs )
            if ( Entry.second.nProgram )
                glDeleteProgram( Entry.second.nProgram );
    }

    EResult SetTechnique( const char* pName ) override
    {
        if ( !pName || !_Description.FindTechnique( pName ) )
            return ERR_INVALIDCALL;
        _Current = pName;
        return OK;
    }
    std::string GetCurrentTechnique() const override { return _Current; }
    // Valid when every pass compiles and links.
    EResult ValidateTechnique( const char* pName ) override
    {
        const SEffectTechnique* pTechnique = pName ? _Description.FindTechnique( pName ) : nullptr;
        if ( !pTechnique )
            return ERR_INVALIDCALL;
        for ( size_t i = 0; i < pTechnique->Passes.size(); ++i )
            if ( !Program( *pTechnique, i ).nProgram )
                return ERR_NOTAVAILABLE;
        return OK;
    }
    EResult FindNextValidTechnique( const char* pStart, std::string& Result ) override
    {
        bool bSeen = pStart == nullptr;
        for ( const SEffectTechnique& Technique : _Description.GetTechniques() )
        {
            if ( bSeen && ValidateTechnique( Technique.Name.c_str() ) == OK )
            {
                Result = Technique.Name;
                return OK;
            }
            bSeen = bSeen || Technique.Name == pStart;
        }
        return ERR_NOTAVAILABLE;
    }
    EResult SetMatrix( const char* pName, const CMatrix& m ) override
    {
        SParameter& p = ( *_pParameters )[pName];
        p.Kind = SParameter::MATRIX;
        std::memcpy( p.Values, m.Data(), sizeof( p.Values ) );
        return Commit();
    }
    EResult SetVector( const char* pName, const CVector4& v ) override
    {
        SParameter& p = ( *_pParameters )[pName];
        p.Kind = SParameter::VECTOR;
        const float f[4] = { v.x, v.y, v.z, v.w };
        std::memcpy( p.Values, f, sizeof( f ) );
        return Commit();
    }
    EResult SetFloat( const char* pName, float f ) override
    {
        SParameter& p = ( *_pParameters )[pName];
        p.Kind = SParameter::FLOAT;
        p.Values[0] = f;
        return Commit();
    }
    EResult SetTexture( const char* pName, ITexture* pTexture ) override
    {
        SParameter& p = ( *_pParameters )[pName];
        p.Kind = SParameter::TEXTURE;
        p.SetTexture( pTexture );
        return Commit();
    }
    bool HasParameter( const char* pName ) override { return pName && _Description.DeclaresParameter( pName ); }
    EResult Begin( uint32_t* pPasses, uint32_t ) override
    {
        const SEffectTechnique* pTechnique = _Description.FindTechnique( _Current );
        if ( !pTechnique )
            return ERR_INVALIDCALL;
        if ( pPasses )
            *pPasses = uint32_t( pTechnique->Passes.size() );
        _pTechnique = pTechnique;
        return OK;
    }
    EResult BeginPass( uint32_t nPass ) override
    {
        if ( !_pTechnique || nPass >= _pTechnique->Passes.size() )
            return ERR_INVALIDCALL;
        SEffectProgram& P = Program( *_pTechnique, nPass );
        if ( !P.nProgram )
            return ERR_INVALIDCALL;
        for ( const auto& State : _pTechnique->Passes[nPass].States )
            _pDevice->SetRenderState( State.first, State.second );
        _pDevice->_pImpl->nEffectProgram = P.nProgram;
        _pDevice->_pImpl->pEffectProgram = &P;
        _pActive = &P;
        return Commit();
    }
    EResult CommitChanges() override { return Commit(); }
    EResult EndPass() override
    {
        _pDevice->_pImpl->nEffectProgram = 0;
        _pDevice->_pImpl->pEffectProgram = nullptr;
        _pActive = nullptr;
        return OK;
    }
    EResult End() override
    {
        _pTechnique = nullptr;
        return EndPass();
    }
    EResult OnLostDevice() override { return OK; }
    EResult OnResetDevice() override { return OK; }

private:
    SEffectProgram& Program( const SEffectTechnique& Technique, size_t nPass )
    {
        const std::string Key = Technique.Name + "/" + std::to_string( nPass );
        auto It = _Programs.find( Key );
        if ( It != _Programs.end() )
            return It->second;
        std::string Error;
        const SEffectPass& Pass = Technique.Passes[nPass];
        const GLuint n = Link( WithDefinitions( Pass.VertexProgram ), Pass.FragmentProgram, Error );
        return _Programs.try_emplace( Key, n ).first->second;
    }
    // Gives the pass's program the parameters that changed since it last
    // drew, and binds its textures (a sampler that no parameter feeds reads
    // transparent black, not whatever its unit holds).
    EResult Commit()
    {
        if ( !_pActive )
            return OK;
        glUseProgram( _pActive->nProgram );
        for ( SEffectProgram::SUniform& u : _pActive->Uniforms )
        {
            if ( !u.pParameter )
            {
                auto Found = _pParameters->find( u.Name );
                if ( Found == _pParameters->end() )
                {
                    if ( u.nUnit >= 0 )
                        BindTexture( u.nUnit, nullptr );
                    continue;
                }
                u.pParameter = &Found->second;
            }
            const SParameter& p = *u.pParameter;
            if ( p.Kind == SParameter::TEXTURE || u.nUnit >= 0 )
            {
                if ( u.nUnit >= 0 )
                    BindTexture( u.nUnit, p.Kind == SParameter::TEXTURE ? p.pTexture : nullptr );
                continue;
            }
            const size_t nCount = p.Kind == SParameter::MATRIX ? 16 : p.Kind == SParameter::VECTOR ? 4 : 1;
            if ( u.bSet && u.Kind == p.Kind && std::memcmp( u.Last, p.Values, nCount * sizeof( float ) ) == 0 )
                continue;
            u.bSet = true;
            u.Kind = p.Kind;
            std::memcpy( u.Last, p.Values, nCount * sizeof( float ) );
            switch ( p.Kind )
            {
            case SParameter::MATRIX: glUniformMatrix4fv( u.nLocation, 1, GL_FALSE, p.Values ); break;
            case SParameter::VECTOR: glUniform4fv( u.nLocation, 1, p.Values ); break;
            case SParameter::FLOAT: glUniform1f( u.nLocation, p.Values[0] ); break;
            case SParameter::TEXTURE: break;
            }
        }
        return OK;
    }
    void BindTexture( GLint nUnit, ITexture* p )
    {
        CGLTexture* pTexture = dynamic_cast<CGLTexture*>( p );
        auto& Impl = *_pDevice->_pImpl;
        Impl.BindTexture( GLuint( nUnit ), pTexture, pTexture ? pTexture->_nTexture : Impl.nBlackTexture );
        glActiveTexture( GL_TEXTURE0 );
    }

    CGLDevice* _pDevice;
    CEffectDescription _Description;
    std::shared_ptr<TParameters> _pParameters;
    std::string _Current;
    const SEffectTechnique* _pTechnique = nullptr;
    SEffectProgram* _pActive = nullptr;
    std::map<std::string, SEffectProgram> _Programs;
};

EResult CGLDevice::CreateEffectPool( IEffectPool** ppPool )
{
    if ( !ppPool )
        return ERR_INVALIDCALL;
    *ppPool = new CGLEffectPool;
    return OK;
}

EResult CGLDevice::CreateEffect( const CEffectDescription& Description, IEffectPool* pPool, IEffect** ppEffect )
{
    if ( !ppEffect || Description.GetTechniques().empty() )
        return ERR_INVALIDCALL;
    CGLEffectPool* pGLPool = dynamic_cast<CGLEffectPool*>( pPool );
    *ppEffect = new CGLEffect( this, Description,
                               pGLPool ? pGLPool->_pParameters : std::make_shared<TParameters>() );
    return OK;
}
} // namespace render
