#ifndef PALANDRY_TESTS_PLAYTHROUGH_SCREENREADER_H
#define PALANDRY_TESTS_PLAYTHROUGH_SCREENREADER_H

// Reads texts back from a window's pixels with tesseract, its dictionaries
// off (no word lists, no user words), so that a damaged or missing letter is
// read as it stands instead of being corrected into a word; and judges a
// reading against the text the game meant to show: whole, cut at an edge of
// its box, misread, or nearer the English wording than the chosen
// language's.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace xpixels
{
struct SShot;
}

namespace screenreader
{

// A rectangle of a picture, the right and lower edges outside.
struct SBox
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

enum class EVerdict
{
    WHOLE,     // reads as the text, within a small tolerance
    CUT,       // letters or a row missing at an edge, or an ellipsis
    MISREAD,   // differs beyond the tolerance in the middle
    ENGLISH,   // nearer the English wording than the chosen language's
    UNREADABLE // nothing read at all
};

const char* VerdictName( EVerdict eVerdict );

struct SJudgement
{
    EVerdict eVerdict = EVerdict::WHOLE;
    std::string Read; // what the pixels say
    std::string Why;  // for a failure's message
};

// One tesseract engine for one language ("eng", "deu", "fra", "swe").
class COcr
{
public:
    explicit COcr( const std::string& Language );
    ~COcr();
    COcr( const COcr& ) = delete;
    COcr& operator=( const COcr& ) = delete;

    bool IsReady() const;
    // The text in the rectangle of the picture (clipped to it), in UTF-8;
    // the rows joined by line breaks. As one row, the text is not looked
    // for in blocks.
    // With the ink's colour (0x00RRGGBB) known, only pixels near it are
    // letters, whatever shows behind them; else letters are what stands
    // out from the box's commonest grey.
    std::string Read( const xpixels::SShot& Shot, const SBox& Box, bool bOneRow = false, int64_t nInkColour = -1 );

    // The words found anywhere in the picture, with tesseract's confidence
    // in each (0 to 100).
    std::vector<std::pair<std::string, float>> Words( const xpixels::SShot& Shot );

private:
    struct SEngine;
    std::unique_ptr<SEngine> _pEngine;
};

// The engine for the game's language number (English 1 to Swedish 4), made
// once per program.
COcr& ReaderFor( int nLanguage );

// How a reading compares with the text meant (and, where it differs, the
// English wording of the same text).
SJudgement Judge( const std::string& Read, const std::string& Expected, const std::string& English );

// Reads the rectangle and judges it; a box that runs off the picture is cut.
SJudgement Check( COcr& Reader, const xpixels::SShot& Shot, const SBox& Box, const std::string& Expected,
                  const std::string& English, int64_t nInkColour = -1 );

// The words of the game's texts in a language and in English, from the
// text table (interface/text.csv, Latin-1); lower case, UTF-8.
class CVocabulary
{
public:
    CVocabulary( const std::string& TextTable, int nLanguage );
    // A word of the English texts that no text of the language uses.
    bool IsEnglishOnly( const std::string& Word ) const;

private:
    std::vector<std::string> _EnglishOnly; // sorted
};

// Lower case of a UTF-8 word (ASCII and Latin-1 letters).
std::string LowerCase( const std::string& Word );

// Texts that tesseract cannot read reliably, from a small data file: each
// line "font NAME ; reason" or "text PATTERN ; reason" (an ECMAScript
// regular expression that matches the whole text); '#' begins a comment.
class CExceptions
{
public:
    explicit CExceptions( const std::string& File );
    bool Excepts( const std::string& Text, const std::string& Font ) const;
    size_t Size() const { return _Fonts.size() + _Patterns.size(); }

private:
    std::vector<std::string> _Fonts;
    std::vector<std::string> _Patterns;
};

} // namespace screenreader

#endif
