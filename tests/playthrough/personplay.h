#ifndef PALANDRY_TESTS_PLAYTHROUGH_PERSONPLAY_H
#define PALANDRY_TESTS_PLAYTHROUGH_PERSONPLAY_H

// A whole game as a person plays it: the client on its real window under the
// test's X server, in a scratch working folder, driven only by the mouse and
// the keyboard through the platform layer. Pictures of the X window are kept
// in the build folder and a few are compared with small committed references
// (the mean colour of each cell of a coarse grid, so that the software
// renderer's small differences pass). Every log line that tells of a missing
// type or file, or of an assertion, fails the test.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gameentry/frontendfixture.h"

#include "adjudication/match.h"
#include "foundation/log.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/nation.h"
#include "gui/fixedwindow.h"
#include "gui/hovertooltip.h"
#include "gui/textbox.h"
#include "mapscreen/objecttooltipview.h"
#include "panels/briefingwindows.h"
#include "panels/endofyeardialog.h"
#include "panels/ingamepanels.h"
#include "mapscreen/mapcontroller.h"
#include "markers/markercontroller.h"
#include "platform/render/image.h"
#include "tests/markers/screenpoints.h"
#include "screentexts.h"

namespace personplay
{

// Every line logged while the game runs, also written to standard error.
class CLogLines : public CLogger
{
public:
    void Log( uint32_t nCategory, const CString& SourceFile, int nLine, const CString& Text ) override
    {
        const CString Line = FormatLogLine( nCategory, SourceFile, nLine, Text );
        std::fputs( Line.GetCharPtr(), stderr );
        std::fputs( "\n", stderr );
        const std::lock_guard<std::mutex> Lock( Mutex() );
        Lines().push_back( Line.GetCharPtr() );
    }
    static std::vector<std::string> Take()
    {
        const std::lock_guard<std::mutex> Lock( Mutex() );
        std::vector<std::string> Taken;
        Taken.swap( Lines() );
        return Taken;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex s_Mutex;
        return s_Mutex;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> s_Lines;
        return s_Lines;
    }
};

// Whether a log line tells of a fault: a missing type or file, or an
// assertion.
inline bool IsFaultLine( const std::string& Line )
{
    std::string Lower = Line;
    std::transform( Lower.begin(), Lower.end(), Lower.begin(), []( unsigned char c ) { return char( std::tolower( c ) ); } );
    for ( const char* pSign : { "missing", "no gui type", "has no type", "no such type", "not found", "cannot open",
                                "could not open", "can't open", "no such file", "assert" } )
        if ( Lower.find( pSign ) != std::string::npos )
            return true;
    return false;
}

// A picture reduced to the mean colour of each cell of a grid.
struct SCells
{
    static constexpr int COLUMNS = 32;
    static constexpr int ROWS = 24;
    std::vector<uint32_t> Means;

    static SCells Of( const xpixels::SShot& Shot )
    {
        SCells Cells;
        for ( int r = 0; r < ROWS; ++r )
            for ( int c = 0; c < COLUMNS; ++c )
                Cells.Means.push_back( Shot.Mean( c * Shot.nWidth / COLUMNS, r * Shot.nHeight / ROWS,
                                                  ( c + 1 ) * Shot.nWidth / COLUMNS, ( r + 1 ) * Shot.nHeight / ROWS ) );
        return Cells;
    }
    static bool Read( const std::filesystem::path& File, SCells& Cells )
    {
        SImage Image;
        std::string Error;
        std::ifstream In( File, std::ios::binary );
        const std::vector<unsigned char> Bytes( ( std::istreambuf_iterator<char>( In ) ), std::istreambuf_iterator<char>() );
        if ( Bytes.empty() || !image::DecodePNG( Bytes.data(), Bytes.size(), Image, Error ) ||
             Image.nWidth != uint32_t( COLUMNS ) || Image.nHeight != uint32_t( ROWS ) )
            return false;
        Cells.Means.clear();
        for ( uint32_t Pixel : Image.Pixels )
            Cells.Means.push_back( Pixel & 0xFFFFFF );
        return true;
    }
    bool Write( const std::filesystem::path& File ) const
    {
        xpixels::SShot Shot;
        Shot.nWidth = COLUMNS;
        Shot.nHeight = ROWS;
        Shot.Pixels = Means;
        return xpixels::SaveShot( Shot, File );
    }
};

// Where the pictures of a play-through go.
inline std::filesystem::path OutputFolder()
{
    return std::filesystem::path( PALANDRY_OUTPUT_DIR ) / "playthrough";
}

class CPersonPlay : public frontendtest::CFrontEndTest
{
protected:
    void SetUp() override
    {
        frontendtest::CFrontEndTest::SetUp();
        std::filesystem::create_directories( "logs" );
        std::filesystem::create_directories( OutputFolder() );
        CLogLines::Take();
    }
    void TearDown() override
    {
        // The game's own log file is read before the folder goes.
        std::vector<std::string> Lines = CLogLines::Take();
        std::error_code Error;
        for ( const auto& Entry : std::filesystem::directory_iterator( "logs", Error ) )
        {
            std::ifstream File( Entry.path() );
            for ( std::string Line; std::getline( File, Line ); )
                Lines.push_back( Line );
        }
        for ( const std::string& Line : Lines )
            EXPECT_FALSE( IsFaultLine( Line ) ) << "the log tells of a fault: " << Line;
        frontendtest::CFrontEndTest::TearDown();
    }

    // Runs the client with every log line caught.
    int Play( std::function<void()> Body )
    {
        return Run( [this, Body] {
            SetDebugSink( new CLogLines );
            Body();
            // A failed step leaves the game running: it is closed.
            if ( HasFailure() )
            {
                PlatformInjectClose( Window() );
                Frames( 1 );
            }
        } );
    }

    CMapController* Screen() const { return dynamic_cast<CMapController*>( _pApplication->GetCurrentState() ); }
    Match* Game() { return Screen()->GetMatch(); }

    // Closes, with the mouse, whatever window asks to be read: the opening
    // briefing and, unless it is to stay, the review of the year.
    void CloseWhatIsOpen( bool bReview = true )
    {
        CInGamePanels* pPanels = Screen()->GetPanels();
        if ( Game()->GetBriefings().GetOpening().IsShown() )
            if ( CFixedWindow* pWindow = pPanels->GetBriefingWindows()->GetWindow( Game()->GetBriefings().GetOpening() ) )
                PressIn( pWindow, "ContinueButton" );
        if ( CEndOfYearDialog* pYear = pPanels->GetEndOfYearDialog() )
            if ( pYear->IsShown() && bReview )
                PressIn( pYear->GetWindow(), "OkEndOfYearDialogButton" );
    }

    // A saved game of the tests' references put in the player's saves
    // under the name given.
    static void PutSave( const char* pReference, const char* pAs )
    {
        std::filesystem::create_directories( "saves" );
        std::filesystem::copy_file( std::filesystem::path( PALANDRY_TEST_DIR ) / "reference" / pReference,
                                    std::filesystem::path( "saves" ) / pAs );
    }

    void MoveTo( CPoint To )
    {
        // As the fixture's click: moved until the game sees the pointer there.
        for ( int nStep = 0; nStep < 12; ++nStep )
        {
            const CPoint Now = _pApplication->GetMouse()->GetPosition();
            if ( Now.x == To.x && Now.y == To.y )
                break;
            PlatformInjectMouseMotion( Window(), To.x - Now.x, To.y - Now.y );
            Frames( 1 );
        }
    }
    // The tooltip shown once the pointer has rested on the point (empty
    // when none shows): waited for frame by frame (a loaded machine draws
    // few frames in the half second the tooltip waits), for five seconds at
    // most.
    std::string TooltipAt( CPoint At )
    {
        MoveTo( At );
        const auto Shown = [&]() -> CTextBox* {
            CHoverTooltip* pTip = Screen()->GetTooltips()->GetObjectTooltipBox();
            CTextBox* pBox = pTip ? pTip->GetBox() : nullptr;
            if ( !pBox || !pBox->IsTextShown() || !pBox->GetSprite() || !pBox->GetSprite()->IsVisible() )
                return nullptr;
            return pBox;
        };
        // A tooltip of the object the pointer left may still stand for a
        // frame. The wait counts frames as well as seconds: on a slow
        // machine the tooltip's delay takes more than a few seconds.
        Frames( 2 );
        RunUntil( [&] { return Shown() != nullptr; } );
        CTextBox* pBox = Shown();
        return pBox ? pBox->GetText().GetCharPtr() : std::string();
    }
    // In the single game's set-up: Load, the saved game whose name holds the
    // text chosen in the list, and Load in its window.
    void LoadSavedGameNamed( CSinglePlayerSetupScreen* pSingle, const char* pPart )
    {
        Click( pSingle->GetWindow(), "LoadButton" );
        CGameEntryCheckboxOption* pRow = nullptr;
        for ( CGameEntryCheckboxOption* pCandidate : pSingle->GetFileList()->GetItems() )
            if ( pCandidate->GetText().FindString( CString( pPart ) ) >= 0 )
                pRow = pCandidate;
        ASSERT_NE( pRow, nullptr ) << "the save is offered";
        Frames( 2 );
        ClickSprite( pRow->GetCheckBox()->GetSprite() );
        Click( pSingle->GetLoadWindow(), "LoadButton" );
    }
    // The set-up's row of the nation, or null.
    static CAvatarSelectionOption* NationRow( CSinglePlayerSetupScreen* pSingle, const char* pNation )
    {
        for ( CAvatarSelectionOption* pRow : pSingle->GetNationList()->GetAvatarRows() )
            if ( pRow->GetNation() && pRow->GetNation()->GetName() == CString( pNation ) )
                return pRow;
        return nullptr;
    }
    void ClickAt( CPoint At ) { frontendtest::CFrontEndTest::ClickAt( At.x, At.y ); }
    // Presses the left button at one point, moves to another and lets go.
    void DragBetween( CPoint From, CPoint To )
    {
        MoveTo( From );
        Frames( 1 );
        PlatformInjectMouseButton( Window(), 0, true );
        Frames( 2 );
        MoveTo( CPoint( ( From.x + To.x ) / 2, ( From.y + To.y ) / 2 ) );
        MoveTo( To );
        Frames( 1 );
        PlatformInjectMouseButton( Window(), 0, false );
        Frames( 2 );
    }
    // Where a place of the map shows on the game screen.
    CPoint On( const char* pLocation )
    {
        // The markers' helper places the point on a screen of 1024 by 768.
        const CPoint At = markertest::ScreenPointOn( *Screen(), pLocation );
        const CPoint Size = _pApplication->GetScreenSize();
        return CPoint( At.x * Size.x / 1024, At.y * Size.y / 768 );
    }
    // A unit dragged from one place to another, and the menu's row chosen.
    void Order( const char* pFrom, const char* pTo, const char* pTitle )
    {
        SCOPED_TRACE( std::string( pFrom ) + " to " + pTo + ": " + pTitle );
        const CPoint From = On( pFrom );
        const CPoint To = On( pTo );
        const CPoint Size = _pApplication->GetScreenSize();
        ASSERT_TRUE( From.x > 0 && From.x < Size.x && From.y > 0 && From.y < Size.y ) << "on the screen";
        ASSERT_TRUE( To.x > 0 && To.x < Size.x && To.y > 0 && To.y < Size.y ) << "on the screen";
        DragBetween( From, To );
        ASSERT_TRUE( Choose( pTitle ) );
    }
    // The open command menu's row of that title, clicked.
    bool Choose( const std::string& Title )
    {
        CArmyCommandOption* pRow = markertest::RowTitled( *Screen()->GetMarkers(), Title );
        if ( !pRow )
            return false;
        ClickAt( markertest::MiddleOf( *pRow ) );
        Frames( 2 );
        return true;
    }
    std::vector<std::string> MenuTitles()
    {
        std::vector<std::string> Titles;
        if ( CUnitCommandMenu* pMenu = Screen()->GetMarkers()->GetCommandMenu() )
            for ( CArmyCommandOption* pRow : pMenu->GetItems() )
                Titles.push_back( pRow->GetCommand()->GetTitle().GetText( 0 ).GetCharPtr() );
        return Titles;
    }
    // A button of a window of the game screen, clicked where it shows.
    void Press( const char* pWindow, const char* pButton )
    {
        CFixedWindow* pFound = Screen()->GetWindow( CString( pWindow ) );
        ASSERT_NE( pFound, nullptr ) << pWindow;
        PressIn( pFound, pButton );
    }
    void PressIn( CFixedWindow* pWindow, const char* pButton )
    {
        CButton* pWidget = pWindow->GetButton( CString( pButton ) );
        ASSERT_NE( pWidget, nullptr ) << pButton;
        const CShortPair Origin = pWindow->CFixedWindow::GetPosition();
        const CShortPair At = pWidget->GetPosition();
        ClickAt( CPoint( Origin.GetFirst() + At.GetFirst() + 6, Origin.GetSecond() + At.GetSecond() + 6 ) );
    }

    // The settings of a person who plays in a window of the size, in the
    // language (english, german, french, swedish), with the lines added.
    static void WriteSettingsFor( int nWidth, int nHeight, const char* pLanguage, const std::string& Extra )
    {
        std::ofstream( "settings.txt" ) << "graphics = { fullScreen = no size = { x = " << nWidth << " y = " << nHeight
                                        << " } }\ngui = { language = " << pLanguage << " }\n"
                                        << Extra;
    }

    // The X window kept as a picture of the name; with a reference of the
    // name committed, the picture must match it cell by cell (the
    // references are of the English screens at 1024 by 768; at another
    // size or in another language the texts are read back instead).
    // Setting PALANDRY_UPDATE_REFERENCES writes the references anew.
    xpixels::SShot Keep( const std::string& Name, bool bCompare = false )
    {
        Frames( 2 );
        const xpixels::SShot Picture = WindowPixels( Name );
        xpixels::SaveShot( Picture, OutputFolder() / ( Name + ".png" ) );
        const bool bReferenceScreen = Picture.nWidth == 1024 && Picture.nHeight == 768 &&
                                      _pApplication->GetSettings()->GetLanguage().GetLanguage() == LANGUAGE_ENGLISH;
        if ( bCompare && bReferenceScreen )
            CompareWithReference( Picture, Name );
        // Every text shown is read back, but for what the pointer covers.
        const CPoint Pointer = _pApplication->GetMouse()->GetPosition();
        screentexts::ExpectTextsRead( *_pApplication->GetGraphics(), _pApplication->GetSettings()->GetLanguage().GetLanguage(),
                                      Picture, OutputFolder() / ( Name + ".png" ),
                                      { { Pointer.x - 2, Pointer.y - 2, Pointer.x + 22, Pointer.y + 30 } } );
        return Picture;
    }
    static void CompareWithReference( const xpixels::SShot& Picture, const std::string& Name )
    {
        const std::filesystem::path File = std::filesystem::path( PALANDRY_TEST_DIR ) / "reference" / ( Name + ".png" );
        const SCells Now = SCells::Of( Picture );
        if ( std::getenv( "PALANDRY_UPDATE_REFERENCES" ) )
        {
            EXPECT_TRUE( Now.Write( File ) ) << File;
            return;
        }
        SCells Reference;
        ASSERT_TRUE( SCells::Read( File, Reference ) ) << "no reference picture " << File;
        // A cell may differ a little everywhere (filtering, dithering) and
        // more in a few places (a moving figure, a blinking caret).
        int nOff = 0;
        for ( size_t i = 0; i < Now.Means.size(); ++i )
            nOff += xpixels::Near( Now.Means[i], Reference.Means[i], 40 ) ? 0 : 1;
        EXPECT_LE( nOff, int( Now.Means.size() ) / 20 ) << Name << ": cells unlike the reference";
    }
};

} // namespace personplay

#endif
