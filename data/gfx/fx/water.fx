# The sea: its picture (tex0) rippled by a bump texture (tex1).
technique Water
pass P0
state ZENABLE 1
state ZWRITEENABLE 0
state ALPHABLENDENABLE 1
state SRCBLEND 5
state DESTBLEND 6
vertex
#version 330 core
layout( location = 0 ) in vec3 Position;
layout( location = 4 ) in vec2 Tex0;
layout( location = 5 ) in vec2 Tex1;
uniform mat4 d3d_WorldView;
uniform mat4 d3d_Projection;
out vec2 Coordinate0;
out vec2 Coordinate1;
void main()
{
    gl_Position = D3D_POSITION( d3d_Projection * ( d3d_WorldView * vec4( Position, 1.0 ) ) );
    Coordinate0 = Tex0;
    Coordinate1 = Tex1 * 4.0;
}
endvertex
fragment
#version 330 core
in vec2 Coordinate0;
in vec2 Coordinate1;
uniform sampler2D tex0;
uniform sampler2D tex1;
out vec4 Colour;
void main()
{
    vec2 Ripple = ( texture( tex1, Coordinate1 ).rg - 0.5 ) * 0.02;
    vec4 Sea = texture( tex0, Coordinate0 + Ripple );
    Colour = vec4( Sea.rgb, 0.8 );
}
endfragment
