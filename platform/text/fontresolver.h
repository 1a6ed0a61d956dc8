#ifndef PLATFORM_TEXT_FONTRESOLVER_H
#define PLATFORM_TEXT_FONTRESOLVER_H

// Finds the font file for a typeface name. The definitions name the usual
// Windows faces (Arial, Times New Roman, Courier New, Tahoma, Verdana...);
// they are answered with installed faces of the same metrics where such
// exist (Liberation) and with a close sans, serif or monospace face
// otherwise (DejaVu). Any other name goes to fontconfig as it stands.

#include <string>

namespace platform
{

// The character sets a font may ask for; the values are those of the
// text-drawing calls the engine is written against.
enum : int
{
    FONT_CHARSET_ANSI = 0,
    FONT_CHARSET_GB2312 = 134,
};

// The language a character set stands for, as fontconfig names languages
// ("zh-cn" for GB2312); empty for the Western set and any unknown one.
std::string LanguageOfCharSet( int nCharSet );

// The family asked of fontconfig for a face name: the substitute for a known
// Windows face (compared without regard to letter case), else the name.
std::string SubstituteFontFamily( const std::string& FaceName );

// The path of the font file that fontconfig matches best for the face name,
// or an empty text when fontconfig finds no scalable font at all. A
// character set other than the Western one asks for a face that covers its
// language: when the named face does not, the best face that does is taken.
// Answers are remembered, so a name is matched once per run and set.
std::string ResolveFontFile( const std::string& FaceName, int nCharSet = FONT_CHARSET_ANSI );

} // namespace platform

#endif
