#ifndef MORVANE_GRAPHICSTYPES_TRIANGLEPRIMITIVES_H
#define MORVANE_GRAPHICSTYPES_TRIANGLEPRIMITIVES_H

// Drawing the two vertex-buffer holders the graphics object makes: a
// triangle list with its own texture (by name) and a triangle strip drawn
// with whatever texture its owner bound.

#include "graphics/graphics.h"

// Draws the list unlit with a white material; with a texture name, the
// texture the handler already holds under it, alpha-tested at 8 (texels of
// a lower alpha are not drawn). Leaves lighting on and alpha blending and
// testing off.
void RenderTriangleList( CTexturedStripPrimitive& List, CTextureHandler& Textures );

// Draws the strip unlit: its vertex count less two triangles.
void DrawTriangleStrip( CTriangleStripPrimitive& Strip );

#endif
