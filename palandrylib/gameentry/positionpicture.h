#ifndef PALANDRY_GAMEENTRY_POSITIONPICTURE_H
#define PALANDRY_GAMEENTRY_POSITIONPICTURE_H

// The small picture of a match's position that the setup screens show for a
// saved game: the map's province picture (gfx/map/<map>/provinces.png, each
// pixel naming its province) coloured as the board stands: the sea blue,
// each land province in its holder's colour (the owner of its supply
// centre, else the nation whose unit stood there last, else its home
// nation), borders darker, and a dot in the nation's colour for each unit
// (round for an army, square for a fleet).

#include <string>

#include "platform/render/image.h"

class Match;

// False, and the picture untouched, when the map has no province picture.
bool DrawPositionPicture( Match& Game, SImage& Picture );
// Draws the picture and writes it as PNG under the file's name.
bool WritePositionPicture( Match& Game, const std::string& FileName );

#endif
