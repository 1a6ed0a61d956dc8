#ifndef MORVANE_GRAPHICSTYPES_GFXTYPEFACTORY_H
#define MORVANE_GRAPHICSTYPES_GFXTYPEFACTORY_H

// The factory of the graphics types: the graphics object calls it for every
// entry keyword of a graphics definition file.

#include "graphics/gfxtype.h"

// The type object for the keyword, or null for a keyword that names no
// type built here.
CGfxType* CreateGfxType( CGraphics& Graphics, int nKeyword );

// Makes CreateGfxType the graphics object's factory.
void InstallGfxTypeFactory();

#endif
