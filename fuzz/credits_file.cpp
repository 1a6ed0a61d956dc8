// Fuzz target: "credits.txt", whose lines the credits screen scrolls. Every
// byte is one character; a line is cut at the screen's longest line and
// loses its bold marker; an empty file holds no line, and every line break
// ends one.
#include "fuzzsupport.h"
#include "gameentry/creditsscreen.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    const std::string Bytes( reinterpret_cast<const char*>( pData ), nSize );
    const std::vector<CCreditsLine> Lines = CCreditsScreen::ParseLines( Bytes );
    const size_t nBreaks = size_t( std::count( Bytes.begin(), Bytes.end(), '\n' ) );
    if ( Lines.size() != ( Bytes.empty() ? 0 : nBreaks + 1 ) )
        std::abort();
    for ( const CCreditsLine& Line : Lines )
    {
        if ( size_t( Line.Text.GetLength() ) > CCreditsScreen::MAX_LINE_LENGTH )
            std::abort();
        for ( int i = 0; i < Line.Text.GetLength(); ++i )
            if ( Line.Text[i] == u'\n' || Line.Text[i] > 0xFF )
                std::abort();
    }
    return 0;
}
