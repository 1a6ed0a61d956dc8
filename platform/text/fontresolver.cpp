#include "platform/text/fontresolver.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace platform
{

namespace
{

struct TFontSubstitute
{
    const char* pWindowsName;
    const char* pFamily;
};

// Liberation Sans, Serif and Mono are metric-compatible with Arial, Times New
// Roman and Courier New; the others have no metric twin installed and take
// the DejaVu face of their kind.
const TFontSubstitute FontSubstitutes[] = {
    { "arial", "Liberation Sans" },
    { "arial narrow", "Liberation Sans Narrow" },
    { "helvetica", "Liberation Sans" },
    { "microsoft sans serif", "Liberation Sans" },
    { "ms sans serif", "Liberation Sans" },
    { "times new roman", "Liberation Serif" },
    { "times", "Liberation Serif" },
    { "ms serif", "Liberation Serif" },
    { "courier new", "Liberation Mono" },
    { "courier", "Liberation Mono" },
    { "tahoma", "DejaVu Sans" },
    { "verdana", "DejaVu Sans" },
    { "segoe ui", "DejaVu Sans" },
    { "trebuchet ms", "DejaVu Sans" },
    { "comic sans ms", "DejaVu Sans" },
    { "georgia", "DejaVu Serif" },
    { "lucida console", "DejaVu Sans Mono" },
    { "consolas", "DejaVu Sans Mono" },
    { "simsun", "DejaVu Sans" },
};

std::string Lowered( const std::string& Text )
{
    std::string Result = Text;
    std::transform( Result.begin(), Result.end(), Result.begin(),
                    []( unsigned char c ) { return static_cast<char>( std::tolower( c ) ); } );
    return Result;
}

// Fontconfig keeps its configuration for the program; it is given back when
// the program ends.
struct TFontconfigSession
{
    TFontconfigSession() { FcInit(); }
    ~TFontconfigSession() { FcFini(); }
};

std::string MatchFile( const std::string& Family )
{
    static TFontconfigSession Session;
    std::string Result;
    FcPattern* pPattern = FcPatternCreate();
    if ( !pPattern )
        return Result;
    if ( !Family.empty() )
        FcPatternAddString( pPattern, FC_FAMILY, reinterpret_cast<const FcChar8*>( Family.c_str() ) );
    FcPatternAddInteger( pPattern, FC_WEIGHT, FC_WEIGHT_REGULAR );
    FcPatternAddInteger( pPattern, FC_SLANT, FC_SLANT_ROMAN );
    FcPatternAddBool( pPattern, FC_SCALABLE, FcTrue );
    FcConfigSubstitute( nullptr, pPattern, FcMatchPattern );
    FcDefaultSubstitute( pPattern );
    FcResult Outcome = FcResultNoMatch;
    FcPattern* pMatch = FcFontMatch( nullptr, pPattern, &Outcome );
    if ( pMatch )
    {
        FcChar8* pFile = nullptr;
        if ( FcPatternGetString( pMatch, FC_FILE, 0, &pFile ) == FcResultMatch && pFile )
            Result = reinterpret_cast<const char*>( pFile );
        FcPatternDestroy( pMatch );
    }
    FcPatternDestroy( pPattern );
    return Result;
}

} // namespace

std::string SubstituteFontFamily( const std::string& FaceName )
{
    const std::string Key = Lowered( FaceName );
    for ( const TFontSubstitute& Substitute : FontSubstitutes )
        if ( Key == Substitute.pWindowsName )
            return Substitute.pFamily;
    return FaceName;
}

std::string ResolveFontFile( const std::string& FaceName )
{
    static std::mutex Lock;
    static std::map<std::string, std::string> Resolved;
    const std::string Key = Lowered( FaceName );
    std::lock_guard<std::mutex> Guard( Lock );
    const auto Found = Resolved.find( Key );
    if ( Found != Resolved.end() )
        return Found->second;
    std::string File = MatchFile( SubstituteFontFamily( FaceName ) );
    Resolved.emplace( Key, File );
    return File;
}

} // namespace platform
