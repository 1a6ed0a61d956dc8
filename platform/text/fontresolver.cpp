#include "platform/text/fontresolver.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <utility>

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

// The file of the best match for the family (any face when empty) and, when
// given, the language; with a language, the face must cover it or the result
// is empty.
std::string MatchFile( const std::string& Family, const std::string& Language )
{
    static TFontconfigSession Session;
    std::string Result;
    FcPattern* pPattern = FcPatternCreate();
    if ( !pPattern )
        return Result;
    if ( !Family.empty() )
        FcPatternAddString( pPattern, FC_FAMILY, reinterpret_cast<const FcChar8*>( Family.c_str() ) );
    if ( !Language.empty() )
        FcPatternAddString( pPattern, FC_LANG, reinterpret_cast<const FcChar8*>( Language.c_str() ) );
    FcPatternAddInteger( pPattern, FC_WEIGHT, FC_WEIGHT_REGULAR );
    FcPatternAddInteger( pPattern, FC_SLANT, FC_SLANT_ROMAN );
    FcPatternAddBool( pPattern, FC_SCALABLE, FcTrue );
    FcConfigSubstitute( nullptr, pPattern, FcMatchPattern );
    FcDefaultSubstitute( pPattern );
    FcResult Outcome = FcResultNoMatch;
    FcPattern* pMatch = FcFontMatch( nullptr, pPattern, &Outcome );
    if ( pMatch )
    {
        bool bCovers = true;
        if ( !Language.empty() )
        {
            FcLangSet* pLanguages = nullptr;
            bCovers = FcPatternGetLangSet( pMatch, FC_LANG, 0, &pLanguages ) == FcResultMatch && pLanguages &&
                      FcLangSetHasLang( pLanguages, reinterpret_cast<const FcChar8*>( Language.c_str() ) ) !=
                          FcLangDifferentLang;
        }
        FcChar8* pFile = nullptr;
        if ( bCovers && FcPatternGetString( pMatch, FC_FILE, 0, &pFile ) == FcResultMatch && pFile )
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

std::string LanguageOfCharSet( int nCharSet )
{
    return nCharSet == FONT_CHARSET_GB2312 ? "zh-cn" : "";
}

std::string ResolveFontFile( const std::string& FaceName, int nCharSet )
{
    static std::mutex Lock;
    static std::map<std::pair<std::string, std::string>, std::string> Resolved;
    const std::string Language = LanguageOfCharSet( nCharSet );
    const std::pair<std::string, std::string> Key( Lowered( FaceName ), Language );
    std::lock_guard<std::mutex> Guard( Lock );
    const auto Found = Resolved.find( Key );
    if ( Found != Resolved.end() )
        return Found->second;
    const std::string Family = SubstituteFontFamily( FaceName );
    std::string File = MatchFile( Family, Language );
    // The named face lacks the language: the best face that has it, and
    // failing that the named face after all.
    if ( File.empty() && !Language.empty() )
        File = MatchFile( std::string(), Language );
    if ( File.empty() && !Language.empty() )
        File = MatchFile( Family, std::string() );
    Resolved.emplace( Key, File );
    return File;
}

} // namespace platform
