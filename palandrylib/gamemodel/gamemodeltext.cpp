#include "gamemodel/gamemodeltext.h"

CGrammar GetScreenLanguage()
{
    return CGrammar( 0, 0, 0, 1 );
}
