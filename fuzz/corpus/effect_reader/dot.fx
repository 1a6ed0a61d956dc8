# "mapBump": the provinces of the map, their picture (tex0) lit through its
# normal map (tex1) by the first light ("lightDir", "lightColor"), with the material's
# colours and the highlight added ("HighAmbient"). Without a normal map the
# mesh's own normals light it. The object's tint (its owner's colour, fed
# by the device as d3d_TextureFactor) is laid over the lit picture as the
# texture stages say: multiplied (d3d_TintMode 1) or added (2).
technique Bump
pass P0
state ZENABLE 1
state ZWRITEENABLE 1
state ALPHABLENDENABLE 0
vertex
#version 330 core
layout( location = 0 ) in vec3 Position;
layout( location = 1 ) in vec3 Normal;
layout( location = 4 ) in vec2 Tex0;
uniform mat4 d3d_World;
uniform mat4 d3d_WorldView;
uniform mat4 d3d_Projection;
out vec3 WorldNormal;
out vec2 Coordinate;
void main()
{
    gl_Position = D3D_POSITION( d3d_Projection * ( d3d_WorldView * vec4( Position, 1.0 ) ) );
    WorldNormal = normalize( ( d3d_World * vec4( Normal, 0.0 ) ).xyz );
    Coordinate = Tex0;
}
endvertex
fragment
#version 330 core
in vec3 WorldNormal;
in vec2 Coordinate;
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform vec4 lightDir;
uniform vec4 lightColor;
uniform vec4 HighAmbient;
uniform vec4 Ambient;
uniform vec4 Diffuse;
uniform vec4 Emissive;
uniform vec4 d3d_TextureFactor;
uniform int d3d_TintMode;
out vec4 Colour;
void main()
{
    vec3 Bump = texture( tex1, Coordinate ).rgb;
    // A normal map stores x, y and z in red, green and blue; the map lies
    // flat, its z pointing up the world's y.
    vec3 N = dot( Bump, Bump ) > 0.01 ? normalize( vec3( Bump.r, Bump.b, Bump.g ) * 2.0 - 1.0 )
                                      : normalize( WorldNormal );
    float Light = max( dot( N, -normalize( lightDir.xyz ) ), 0.0 );
    vec4 Picture = texture( tex0, Coordinate );
    // An unfed light colour (all zero) counts as white.
    vec3 Sun = lightColor.a > 0.0 ? lightColor.rgb : vec3( 1.0 );
    vec3 Lit = Picture.rgb * ( Ambient.rgb + Diffuse.rgb * Sun * Light ) + Emissive.rgb;
    if ( d3d_TintMode == 1 )
        Lit *= d3d_TextureFactor.rgb;
    else if ( d3d_TintMode == 2 )
        Lit += d3d_TextureFactor.rgb;
    Lit += HighAmbient.rgb;
    Colour = vec4( min( Lit, 1.0 ), Picture.a * Diffuse.a );
}
endfragment

# "BumpFlat": the same light for a mesh whose picture is one colour
# ("PictureColour") and whose normal map is one value or none ("FlatBump",
# zero for none), as the mesh's blocks find them when they load: the
# pixels come out as Bump's without reading either texture.
technique BumpFlat
pass P0
state ZENABLE 1
state ZWRITEENABLE 1
state ALPHABLENDENABLE 0
vertex
#version 330 core
layout( location = 0 ) in vec3 Position;
layout( location = 1 ) in vec3 Normal;
layout( location = 4 ) in vec2 Tex0;
uniform mat4 d3d_World;
uniform mat4 d3d_WorldView;
uniform mat4 d3d_Projection;
out vec3 WorldNormal;
out vec2 Coordinate;
void main()
{
    gl_Position = D3D_POSITION( d3d_Projection * ( d3d_WorldView * vec4( Position, 1.0 ) ) );
    WorldNormal = normalize( ( d3d_World * vec4( Normal, 0.0 ) ).xyz );
    Coordinate = Tex0;
}
endvertex
fragment
#version 330 core
in vec3 WorldNormal;
in vec2 Coordinate;
uniform vec4 PictureColour;
uniform vec4 FlatBump;
uniform vec4 lightDir;
uniform vec4 lightColor;
uniform vec4 HighAmbient;
uniform vec4 Ambient;
uniform vec4 Diffuse;
uniform vec4 Emissive;
uniform vec4 d3d_TextureFactor;
uniform int d3d_TintMode;
out vec4 Colour;
void main()
{
    vec3 Bump = FlatBump.rgb;
    vec3 N = dot( Bump, Bump ) > 0.01 ? normalize( vec3( Bump.r, Bump.b, Bump.g ) * 2.0 - 1.0 )
                                      : normalize( WorldNormal );
    float Light = max( dot( N, -normalize( lightDir.xyz ) ), 0.0 );
    vec4 Picture = PictureColour;
    vec3 Sun = lightColor.a > 0.0 ? lightColor.rgb : vec3( 1.0 );
    vec3 Lit = Picture.rgb * ( Ambient.rgb + Diffuse.rgb * Sun * Light ) + Emissive.rgb;
    if ( d3d_TintMode == 1 )
        Lit *= d3d_TextureFactor.rgb;
    else if ( d3d_TintMode == 2 )
        Lit += d3d_TextureFactor.rgb;
    Lit += HighAmbient.rgb;
    Colour = vec4( min( Lit, 1.0 ), Picture.a * Diffuse.a );
}
endfragment
