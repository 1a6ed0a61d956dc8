// The screen reader on a row of the settings screen as an earlier build
// drew it in German, whose last label lost its second row to its box; and
// its judgement of readings against the texts meant.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "foundation/grammar.h"
#include "screenreader.h"
#include "tests/client/xwindowpixels.h"

namespace
{
using namespace screenreader;

xpixels::SShot Fixture()
{
    std::ifstream In( std::string( PALANDRY_TEST_DIR ) + "/reference/ocr_settings_row_cut.png", std::ios::binary );
    const std::vector<unsigned char> Bytes( ( std::istreambuf_iterator<char>( In ) ), std::istreambuf_iterator<char>() );
    SImage Image;
    std::string Error;
    xpixels::SShot Shot;
    if ( !Bytes.empty() && image::DecodePNG( Bytes.data(), Bytes.size(), Image, Error ) )
    {
        Shot.nWidth = int( Image.nWidth );
        Shot.nHeight = int( Image.nHeight );
        for ( uint32_t Pixel : Image.Pixels )
            Shot.Pixels.push_back( Pixel & 0xFFFFFF );
    }
    return Shot;
}

TEST( ScreenReader, ReadsWholeLabelsAndFindsTheCutOnes )
{
    const xpixels::SShot Shot = Fixture();
    ASSERT_GT( Shot.nWidth, 0 );
    COcr& German = ReaderFor( LANGUAGE_GERMAN );
    ASSERT_TRUE( German.IsReady() );
    struct SCase
    {
        SBox Box;
        const char* pExpected;
        const char* pEnglish;
        EVerdict eVerdict;
    };
    const SCase Cases[] = {
        { { 8, 2, 150, 30 }, "Bildschirmauflösung", "Screen resolution", EVerdict::WHOLE },
        { { 436, 2, 560, 30 }, "Bildwiederholrate", "Refresh rate", EVerdict::WHOLE },
        // The same label with its box narrowed by a third.
        { { 8, 2, 105, 30 }, "Bildschirmauflösung", "Screen resolution", EVerdict::CUT },
        // Narrowed from the left.
        { { 470, 2, 560, 30 }, "Bildwiederholrate", "Refresh rate", EVerdict::CUT },
        // Two rows in a box of one and a half: the second is cut off.
        { { 586, 0, 740, 28 }, "Eigene Bildwiederholrate des Bildschirms", "Display's own rate", EVerdict::CUT },
        // A box reaching past the window.
        { { 430, 2, 760, 40 }, "Bildwiederholrate", "Refresh rate", EVerdict::CUT },
    };
    for ( const SCase& Case : Cases )
    {
        const SJudgement Judgement = Check( German, Shot, Case.Box, Case.pExpected, Case.pEnglish );
        EXPECT_EQ( Judgement.eVerdict, Case.eVerdict )
            << Case.pExpected << " in (" << Case.Box.x0 << ", " << Case.Box.y0 << ")-(" << Case.Box.x1 << ", " << Case.Box.y1
            << ") reads \"" << Judgement.Read << "\": " << Judgement.Why;
    }
}

TEST( ScreenReader, JudgesAReadingAgainstTheTextMeant )
{
    struct SCase
    {
        const char* pRead;
        const char* pExpected;
        const char* pEnglish;
        EVerdict eVerdict;
    };
    const SCase Cases[] = {
        // Blanks, case, line breaks and the look-alikes of the fonts do not
        // count; a letter in eight may be misread.
        { "Spiel laden", "Spiel laden", "", EVerdict::WHOLE },
        { "SPIEL\nIaden", "Spiel laden", "", EVerdict::WHOLE },
        { "Ubernehmen", "Übernehmen", "Apply", EVerdict::WHOLE },
        { "Bildschirmauflosung", "Bildschirmauflösung", "Screen resolution", EVerdict::WHOLE },
        // Missing ends, a missing row, an ellipsis.
        { "Bildschirmaufl", "Bildschirmauflösung", "", EVerdict::CUT },
        { "chirmauflösung", "Bildschirmauflösung", "", EVerdict::CUT },
        { "Eigene", "Eigene Bildwiederholrate des Bildschirms", "", EVerdict::CUT },
        { "Eigene Bildwie...", "Eigene Bildwiederholrate des Bildschirms", "", EVerdict::CUT },
        { "Eigene Bildwie…", "Eigene Bildwiederholrate des Bildschirms", "", EVerdict::CUT },
        // The English wording where German was chosen.
        { "Settings", "Einstellungen", "Settings", EVerdict::ENGLISH },
        { "End turn", "Zug beenden", "End turn", EVerdict::ENGLISH },
        // Another text altogether, and nothing.
        { "Optionen", "Spiel laden", "", EVerdict::MISREAD },
        { "", "Spiel laden", "", EVerdict::UNREADABLE },
    };
    for ( const SCase& Case : Cases )
    {
        const SJudgement Judgement = Judge( Case.pRead, Case.pExpected, Case.pEnglish );
        EXPECT_EQ( Judgement.eVerdict, Case.eVerdict ) << "\"" << Case.pRead << "\" for \"" << Case.pExpected << "\": " << Judgement.Why;
    }
}

TEST( ScreenReader, ExceptionsNameFontsAndWholeTexts )
{
    const std::string File = testing::TempDir() + "ocr_exceptions_test.txt";
    std::ofstream( File ) << "# comment\nfont TitleFont ; stylised capitals\ntext [0-9/]+ ; digits alone\n";
    const CExceptions Exceptions( File );
    EXPECT_TRUE( Exceptions.Excepts( "Anything", "TitleFont" ) );
    EXPECT_TRUE( Exceptions.Excepts( "12/34", "Body" ) );
    EXPECT_FALSE( Exceptions.Excepts( "12 armies", "Body" ) );
    EXPECT_FALSE( Exceptions.Excepts( "Anything", "Body" ) );
}


// The words that tell an English text on a German screen: words of the
// English column only, and not a piece of a German word (a name half hidden
// under a unit reads as its end).
TEST( ScreenReader, EnglishOnlyWordsAreNoPieceOfTheLanguagesOwn )
{
    const std::string File = testing::TempDir() + "vocabulary_test.csv";
    // Context, key, English, German.
    std::ofstream( File ) << "ctx;Greece;Greece land army;Griechenland Armee\n"
                             "ctx;Moscow;Moscow;Moskau\n";
    const CVocabulary German( File, 2 /* German */ );
    EXPECT_TRUE( German.IsEnglishOnly( "army" ) );
    EXPECT_TRUE( German.IsEnglishOnly( "Moscow" ) );
    EXPECT_FALSE( German.IsEnglishOnly( "land" ) ) << "the end of Griechenland";
    EXPECT_FALSE( German.IsEnglishOnly( "Armee" ) );
}

} // namespace
