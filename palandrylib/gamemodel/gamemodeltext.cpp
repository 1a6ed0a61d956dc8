/*
 * Keeps one process-wide screen language in a function-local static, created in English on first
 * use. The getters return fresh grammars by value, so a caller that alters its copy leaves the
 * setting alone; only SetScreenLanguage changes it.
 */
#include "gamemodel/gamemodeltext.h"

namespace
{
CGrammar& ScreenLanguage()
{
    static CGrammar s_Language( 0, 0, 0, LANGUAGE_ENGLISH );
    return s_Language;
}
}

CGrammar GetEnglishLanguage()
{
    return CGrammar( 0, 0, 0, LANGUAGE_ENGLISH );
}

CGrammar GetScreenLanguage()
{
    return CGrammar( 0, 0, 0, ScreenLanguage().GetLanguage() );
}

void SetScreenLanguage( int nLanguage )
{
    // A language the table has no column for shows English.
    ScreenLanguage().SetLanguage( nLanguage >= LANGUAGE_ENGLISH && nLanguage <= LANGUAGE_SWEDISH ? nLanguage
                                                                                                 : LANGUAGE_ENGLISH );
}
