#ifndef PALANDRY_GAMEMODEL_GAMEMODELTEXT_H
#define PALANDRY_GAMEMODEL_GAMEMODELTEXT_H

// Contexts under which the game model looks up its texts in the localisation
// table (column 0 of "interface\text.csv"), and the language texts are
// rendered in.

#include "foundation/grammar.h"
#include "foundation/string.h"

#define GAMEMODEL_CONTEXT_MAP "gamemodel\\map.cpp"
#define GAMEMODEL_CONTEXT_NATION "gamemodel\\nation.cpp"
#define GAMEMODEL_CONTEXT_PALANDRYTIME "gamemodel\\palandrytime.cpp"

// The grammar that screen texts are rendered for: the language of the game
// settings (english until settings say otherwise).
CGrammar GetScreenLanguage();
// The client sets it from the game settings when it starts; a number that is
// no language of the table (1 to 4) gives English.
void SetScreenLanguage( int nLanguage );
// English, the language the rules name provinces in.
CGrammar GetEnglishLanguage();

#endif
