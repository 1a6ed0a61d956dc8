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

// The family asked of fontconfig for a face name: the substitute for a known
// Windows face (compared without regard to letter case), else the name.
std::string SubstituteFontFamily( const std::string& FaceName );

// The path of the font file that fontconfig matches best for the face name,
// or an empty text when fontconfig finds no scalable font at all. Answers
// are remembered, so a name is matched once per run.
std::string ResolveFontFile( const std::string& FaceName );

} // namespace platform

#endif
