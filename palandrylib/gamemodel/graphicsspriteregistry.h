#ifndef PALANDRY_GAMEMODEL_GRAPHICSSPRITEREGISTRY_H
#define PALANDRY_GAMEMODEL_GRAPHICSSPRITEREGISTRY_H

// The graphics object as the registry of the map previews' sprite types:
// the game model hands it the generated type text, and the graphics object
// reads, loads and registers the types. (The engine knows nothing of the
// game, so the game side holds this adapter.)

#include "gamemodel/maprepository.h"
#include "graphics/graphics.h"

class CGraphicsSpriteTypeRegistry : public TSpriteTypeRegistry
{
public:
    explicit CGraphicsSpriteTypeRegistry( CGraphics& Graphics ) : _Graphics( Graphics ) {}
    void AddSpriteTypes( CParser& Parser ) override { _Graphics.AddSpriteTypes( Parser ); }

private:
    CGraphics& _Graphics;
};

#endif
