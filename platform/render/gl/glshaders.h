#ifndef PALANDRY_PLATFORM_RENDER_GL_GLSHADERS_H
#define PALANDRY_PLATFORM_RENDER_GL_GLSHADERS_H

// The programs of the OpenGL device: Direct3D's fixed-function pipeline as
// one shader whose behaviour the device state selects, and the present pass
// with the gamma lookup (or a plain copy when the ramp changes nothing).

namespace render
{
// Direct3D clip space (y up, depth 0 to 1) to OpenGL's, drawing the picture
// with its top row first in memory as Direct3D keeps it.
inline const char* const D3D_POSITION_DEFINE =
    "#define D3D_POSITION( p ) vec4( ( p ).x, -( p ).y, 2.0 * ( p ).z - ( p ).w, ( p ).w )\n";

// The fixed-function program comes in one version for each combination
// of the states that choose its path: the device puts the "#version" line
// and those states, as constants of the names below, in front of these
// bodies, so that the compiled program keeps only the work its state asks
// for. The vertex body's constants: int uBlendMatrices, bool uHasNormal,
// uHasDiffuse, uHasSpecular, uLighting, uColorVertex, uSpecularEnable,
// int uLightType[8] (0: off, 1 point, 2 spot, 3 directional), int uTexGen0
// (1: camera-space position), int uTexTransform0 (Direct3D's texture
// transform flags).
inline const char* const FIXED_VERTEX_BODY = R"(
layout( location = 0 ) in vec3 aPosition;
layout( location = 1 ) in vec3 aNormal;
layout( location = 2 ) in vec4 aDiffuse;
layout( location = 3 ) in vec4 aSpecular;
layout( location = 4 ) in vec2 aTex0;
layout( location = 5 ) in vec2 aTex1;
layout( location = 6 ) in vec3 aBlendWeights;
layout( location = 7 ) in vec4 aBlendIndices;

uniform mat4 uWorldView;
// Each world matrix of the blending palette times the view.
uniform mat4 uBlendWorldView[32];
uniform mat4 uProjection;
uniform mat4 uTexture0;
uniform vec4 uAmbient;
uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;
uniform float uMatPower;
uniform vec3 uLightPosition[8];     // view space
uniform vec3 uLightDirection[8];    // view space
uniform vec4 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8];
uniform vec4 uLightAttenuation[8];  // range, a0, a1, a2
uniform vec3 uLightSpot[8];         // falloff, cos(theta / 2), cos(phi / 2)

out vec4 vDiffuse;
out vec4 vSpecular;
out vec4 vTex0;
out vec2 vTex1;

// The vertex (w = 1) or normal (w = 0) in view space, blended by its
// weights between the palette matrices it names when blending is on.
vec4 ToView( vec4 v )
{
    if ( uBlendMatrices == 0 )
        return uWorldView * v;
    vec4 Sum = vec4( 0.0 );
    float Rest = 1.0;
    for ( int i = 0; i < uBlendMatrices; ++i )
    {
        float Weight = i + 1 < uBlendMatrices ? aBlendWeights[i] : Rest;
        Rest -= Weight;
        Sum += Weight * ( uBlendWorldView[clamp( int( aBlendIndices[i] ), 0, 31 )] * v );
    }
    return Sum;
}

void main()
{
    vec4 ViewPosition = ToView( vec4( aPosition, 1.0 ) );
    vec4 Clip = uProjection * ViewPosition;
    gl_Position = vec4( Clip.x, -Clip.y, 2.0 * Clip.z - Clip.w, Clip.w );

    vec4 VertexDiffuse = uHasDiffuse ? aDiffuse : vec4( 1.0 );
    vec4 VertexSpecular = uHasSpecular ? aSpecular : vec4( 0.0 );
    if ( !uLighting )
    {
        vDiffuse = VertexDiffuse;
        vSpecular = VertexSpecular;
    }
    else
    {
        vec4 Md = ( uColorVertex && uHasDiffuse ) ? aDiffuse : uMatDiffuse;
        vec4 Ms = ( uColorVertex && uHasSpecular ) ? aSpecular : uMatSpecular;
        vec3 N = uHasNormal ? normalize( ToView( vec4( aNormal, 0.0 ) ).xyz ) : vec3( 0.0 );
        vec3 P = ViewPosition.xyz;
        vec3 Colour = uMatEmissive.rgb + uMatAmbient.rgb * uAmbient.rgb;
        vec3 Specular = vec3( 0.0 );
        for ( int i = 0; i < 8; ++i )
        {
            if ( uLightType[i] == 0 )
                continue;
            vec3 L;
            float Attenuation = 1.0;
            if ( uLightType[i] == 3 )
                L = -normalize( uLightDirection[i] );
            else
            {
                vec3 ToLight = uLightPosition[i] - P;
                float d = length( ToLight );
                if ( d > uLightAttenuation[i].x )
                    continue;
                L = ToLight / max( d, 1e-6 );
                float Denominator = uLightAttenuation[i].y + uLightAttenuation[i].z * d + uLightAttenuation[i].w * d * d;
                Attenuation = Denominator > 0.0 ? 1.0 / Denominator : 1.0;
                if ( uLightType[i] == 2 )
                {
                    float Rho = dot( -L, normalize( uLightDirection[i] ) );
                    if ( Rho <= uLightSpot[i].z )
                        Attenuation = 0.0;
                    else if ( Rho < uLightSpot[i].y )
                        Attenuation *= pow( ( Rho - uLightSpot[i].z ) / max( uLightSpot[i].y - uLightSpot[i].z, 1e-6 ),
                                            uLightSpot[i].x );
                }
            }
            float NdotL = max( dot( N, L ), 0.0 );
            Colour += Attenuation * ( uMatAmbient.rgb * uLightAmbient[i].rgb + Md.rgb * uLightDiffuse[i].rgb * NdotL );
            if ( uSpecularEnable && NdotL > 0.0 && uMatPower > 0.0 )
            {
                vec3 H = normalize( L - normalize( P ) );
                Specular += Attenuation * Ms.rgb * uLightSpecular[i].rgb * pow( max( dot( N, H ), 0.0 ), uMatPower );
            }
        }
        vDiffuse = vec4( clamp( Colour, 0.0, 1.0 ), Md.a );
        vSpecular = vec4( clamp( Specular, 0.0, 1.0 ), 0.0 );
    }
    vTex0 = uTexGen0 == 1 ? uTexture0 * vec4( ViewPosition.xyz, 1.0 ) : vec4( aTex0, 0.0, 1.0 );
    if ( uTexGen0 != 1 && ( uTexTransform0 & 255 ) != 0 )
        vTex0 = uTexture0 * vec4( aTex0, 1.0, 0.0 );
    vTex1 = aTex1;
}
)";

// The fragment body's constants: bool uHasTexture[2], int uColorOp[2],
// uColorArg1[2], uColorArg2[2], uAlphaOp[2], uAlphaArg1[2], uAlphaArg2[2],
// bool uSpecularEnable, int uTexTransform0, bool uAlphaTest, int uAlphaFunc.
inline const char* const FIXED_FRAGMENT_BODY = R"(
in vec4 vDiffuse;
in vec4 vSpecular;
in vec4 vTex0;
in vec2 vTex1;
out vec4 Colour;

uniform sampler2D uSampler0, uSampler1;
uniform vec4 uTextureFactor;
uniform float uAlphaRef;

vec4 Argument( int nArgument, vec4 Current, vec4 Texel )
{
    if ( nArgument == 0 ) return vDiffuse;
    if ( nArgument == 1 ) return Current;
    if ( nArgument == 2 ) return Texel;
    if ( nArgument == 3 ) return uTextureFactor;
    return vSpecular;
}

vec4 Operate( int nOperation, vec4 a, vec4 b )
{
    if ( nOperation == 2 ) return a;
    if ( nOperation == 3 ) return b;
    if ( nOperation == 4 ) return a * b;
    if ( nOperation == 5 ) return min( a * b * 2.0, 1.0 );
    if ( nOperation == 6 ) return min( a * b * 4.0, 1.0 );
    if ( nOperation == 7 ) return min( a + b, 1.0 );
    return a;
}

bool Passes( float a )
{
    if ( uAlphaFunc == 1 ) return false;
    if ( uAlphaFunc == 2 ) return a < uAlphaRef;
    if ( uAlphaFunc == 3 ) return a == uAlphaRef;
    if ( uAlphaFunc == 4 ) return a <= uAlphaRef;
    if ( uAlphaFunc == 5 ) return a > uAlphaRef;
    if ( uAlphaFunc == 6 ) return a != uAlphaRef;
    if ( uAlphaFunc == 7 ) return a >= uAlphaRef;
    return true;
}

void main()
{
    vec4 Current = vDiffuse;
    for ( int i = 0; i < 2; ++i )
    {
        if ( uColorOp[i] == 1 )
            break;
        vec4 Texel = vec4( 1.0 );
        if ( uHasTexture[i] )
        {
            vec2 Coordinate = i == 0 ? vTex0.xy : vTex1;
            if ( i == 0 && ( uTexTransform0 & 256 ) != 0 )
                Coordinate = vTex0.xy / vTex0.w;
            Texel = i == 0 ? texture( uSampler0, Coordinate ) : texture( uSampler1, Coordinate );
        }
        vec3 Rgb = Operate( uColorOp[i], Argument( uColorArg1[i], Current, Texel ),
                            Argument( uColorArg2[i], Current, Texel ) ).rgb;
        float Alpha = uAlphaOp[i] == 1 ? Current.a
                                       : Operate( uAlphaOp[i], Argument( uAlphaArg1[i], Current, Texel ),
                                                  Argument( uAlphaArg2[i], Current, Texel ) ).a;
        Current = vec4( Rgb, Alpha );
    }
    if ( uSpecularEnable )
        Current.rgb = min( Current.rgb + vSpecular.rgb, 1.0 );
    if ( uAlphaTest && !Passes( floor( Current.a * 255.0 + 0.5 ) ) )
        discard;
    Colour = Current;
}
)";

inline const char* const PRESENT_VERTEX = R"(#version 330 core
void main()
{
    vec2 p = vec2( ( gl_VertexID & 1 ) * 4.0 - 1.0, ( gl_VertexID >> 1 ) * 4.0 - 1.0 );
    gl_Position = vec4( p, 0.0, 1.0 );
}
)";

inline const char* const PRESENT_FRAGMENT = R"(#version 330 core
uniform sampler2D uImage;
uniform sampler2D uRamp;
out vec4 Colour;
float Ramp( float c )
{
    return texelFetch( uRamp, ivec2( int( c * 255.0 + 0.5 ), 0 ), 0 ).r;
}
void main()
{
    vec4 c = texelFetch( uImage, ivec2( gl_FragCoord.xy ), 0 );
    Colour = vec4( Ramp( c.r ), Ramp( c.g ), Ramp( c.b ), 1.0 );
}
)";

// A kept picture laid over the target, on the pixels its marks (copied in
// with its depth before) name: the others fail the stencil test and are
// never shaded.
inline const char* const KEPT_PICTURE_VERTEX = R"(#version 330 core
void main()
{
    vec2 p = vec2( ( gl_VertexID & 1 ) * 4.0 - 1.0, ( gl_VertexID >> 1 ) * 4.0 - 1.0 );
    gl_Position = vec4( p, 0.0, 1.0 );
}
)";

inline const char* const KEPT_PICTURE_FRAGMENT = R"(#version 330 core
uniform sampler2D uImage;
out vec4 Colour;
void main()
{
    Colour = texelFetch( uImage, ivec2( gl_FragCoord.xy ), 0 );
}
)";

// A picture laid over the target pixel for pixel on rectangles of it:
// each corner in clip space with the picture's coordinates there, each
// pixel the picture's own, nothing else computed, so that a software
// renderer may copy and blend it on its plain path.
inline const char* const COVERING_PICTURE_VERTEX = R"(#version 330 core
layout( location = 0 ) in vec4 aCorner;
out vec2 vCoord;
void main()
{
    gl_Position = vec4( aCorner.xy, 0.0, 1.0 );
    vCoord = aCorner.zw;
}
)";

inline const char* const COVERING_PICTURE_FRAGMENT = R"(#version 330 core
uniform sampler2D uImage;
in vec2 vCoord;
out vec4 Colour;
void main()
{
    Colour = texture( uImage, vCoord );
}
)";

} // namespace render

#endif
