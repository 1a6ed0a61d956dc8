#include "gamemodel/gamemodeltext.h"

CGrammar GetEnglishLanguage()
{
    return CGrammar( 0, 0, 0, 1 );
}

CGrammar GetScreenLanguage()
{
    return CGrammar( 0, 0, 0, 1 );
}
