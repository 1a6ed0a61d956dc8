# The shadow map: every caster pixel seen from the light writes the amount
# of shadow it casts; the apply pass multiplies the frame by one minus it.
technique RenderShadow
pass P0
state ZENABLE 1
state ZWRITEENABLE 1
state CULLMODE 1
state ALPHABLENDENABLE 0
vertex
#version 330 core
layout( location = 0 ) in vec3 Position;
uniform mat4 WorldViewMatrix;
uniform mat4 ProjectionMatrix;
void main()
{
    gl_Position = D3D_POSITION( ProjectionMatrix * ( WorldViewMatrix * vec4( Position, 1.0 ) ) );
}
endvertex
fragment
#version 330 core
out vec4 Colour;
void main()
{
    Colour = vec4( 0.6, 0.6, 0.6, 1.0 );
}
endfragment
