// Driving the client that runs in the benchmark's own process as a player
// does: a working folder of its own, clicks on buttons where the screen
// shows them, and the way from the main menu to a single-player game.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "clientbase/clientapplication.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/mainmenu.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/nation.h"
#include "gamemodel/player.h"
#include "graphics/graphicalobject.h"
#include "gui/buttonstandard.h"
#include "gui/window.h"
#include "adjudication/match.h"
#include "gameworld/gameworld.h"
#include "gui/button.h"
#include "gui/fixedwindow.h"
#include "mapscreen/mapcontroller.h"
#include "markers/resolutiondirector.h"
#include "markers/markercontroller.h"
#include "panels/briefingwindows.h"
#include "panels/endofyeardialog.h"
#include "panels/ingamepanels.h"
#include "platform/sound/audiodevice.h"
#include "platform/window/window.h"
#include "system/inputdevice.h"

namespace benchclient
{

using Clock = std::chrono::steady_clock;

// A working folder that sees the game's data and keeps its own settings:
// a window of the size given.
inline std::filesystem::path MakeFolder( int nWidth = 1024, int nHeight = 768 )
{
    char Template[] = "/tmp/palandry_benchXXXXXX";
    const std::filesystem::path Folder = mkdtemp( Template );
    for ( const auto& Entry : std::filesystem::directory_iterator( PALANDRY_DATA_DIR ) )
        if ( Entry.path().filename() != "settings.txt" && Entry.path().filename() != "logs" )
        {
            if ( Entry.is_directory() && ( Entry.path().filename() == "gfx" || Entry.path().filename() == "interface" ||
                                         Entry.path().filename() == "Scenario" ) )
                std::filesystem::copy( Entry.path(), Folder / Entry.path().filename(),
                                       std::filesystem::copy_options::recursive );
            else
                std::filesystem::create_symlink( Entry.path(), Folder / Entry.path().filename() );
        }
    std::ofstream( Folder / "settings.txt" ) << "graphics = { fullScreen = no size = { x = " << nWidth << " y = " << nHeight << " } }\n"
                                             << "last_playername = \"Bench\"\navatar = 0\n";
    return Folder;
}

// The load average of the last minute.
inline double LoadAverage()
{
    double fLoad = -1;
    std::ifstream( "/proc/loadavg" ) >> fLoad;
    return fLoad;
}

// The client run in this process works in a fresh folder of its own, with
// the loopback sound device; both undone when this goes.
struct SClientFolder
{
    explicit SClientFolder( int nWidth = 1024, int nHeight = 768 )
        : Folder( MakeFolder( nWidth, nHeight ) ), OldFolder( std::filesystem::current_path() )
    {
        std::filesystem::current_path( Folder );
        CAudioDevice::UseLoopback( 44100 );
    }
    ~SClientFolder()
    {
        CAudioDevice::UseLoopback( 0 );
        std::filesystem::current_path( OldFolder );
        std::filesystem::remove_all( Folder );
    }
    SClientFolder( const SClientFolder& ) = delete;
    SClientFolder& operator=( const SClientFolder& ) = delete;

    const std::filesystem::path Folder, OldFolder;
};

// The middle of a button of a window, where the screen shows it; false
// without one.
inline bool ButtonMiddle( CWindow* pWindow, const char* pButton, CPoint& Middle )
{
    auto* pFound = pWindow ? dynamic_cast<CButtonStandard*>( pWindow->GetButton( CString( pButton ) ) ) : nullptr;
    if ( !pFound )
        return false;
    const SPosition Corner = pFound->GetSprite()->GetPosition();
    const SSize16 Size = pFound->GetSprite()->GetSize();
    Middle = CPoint( int( Corner.x ) + Size.nWidth / 2, int( Corner.y ) + Size.nHeight / 2 );
    return true;
}

// The pointer moved onto the point and pressed there (released by the
// caller).
inline void PressAt( CClientApplication& Application, const CPoint& Point )
{
    const CPoint Now = Application.GetMouse()->GetPosition();
    PlatformInjectMouseMotion( Application.GetWindow(), Point.x - Now.x, Point.y - Now.y );
    Application.RunFrames( 2 );
    PlatformInjectMouseButton( Application.GetWindow(), 0, true );
    Application.RunFrames( 2 );
}

template <class F>
inline bool RunUntil( CClientApplication& Application, F Condition, int nMaxFrames = 600 )
{
    for ( int i = 0; i < nMaxFrames && !Condition(); ++i )
        Application.RunFrames( 1 );
    return Condition();
}

// From the main menu (its buttons enabled) to the first frame of a
// single-player game with France taken, as a person clicks through it: the
// seconds from the Single player button's click to the set-up screen with
// the person in it, and from Start's click to the game screen's first
// frame. False with the reason in Error when a screen never shows.
inline bool MainMenuToGame( CClientApplication& Application, double& fSetup, double& fGame, std::string& Error )
{
    auto* pMenu = dynamic_cast<CMainMenu*>( Application.GetCurrentState() );
    CPoint Single, Start;
    auto* pSetup = static_cast<CSinglePlayerSetupScreen*>( nullptr );
    const bool bMenu = RunUntil( Application, [&] {
        pMenu = dynamic_cast<CMainMenu*>( Application.GetCurrentState() );
        return pMenu && pMenu->AreButtonsEnabled();
    } );
    if ( bMenu )
        Application.RunFrames( 10 ); // the buttons in their places, as a person sees them
    if ( !bMenu || !ButtonMiddle( pMenu->GetMainWindow(), "MainMenuSingleGameButton", Single ) )
    {
        Error = "the main menu never showed";
        return false;
    }
    PressAt( Application, Single );
    Clock::time_point Clicked = Clock::now();
    PlatformInjectMouseButton( Application.GetWindow(), 0, false );
    const bool bSetup = RunUntil( Application, [&] {
        pSetup = dynamic_cast<CSinglePlayerSetupScreen*>( pMenu->GetCurrentScreen() );
        return pSetup && pSetup->GetNationList()->GetUsers().GetSize() == 1;
    } );
    fSetup = std::chrono::duration<double>( Clock::now() - Clicked ).count();
    CAvatarSelectionOption* pFrance = nullptr;
    if ( bSetup )
        for ( CAvatarSelectionOption* pRow : pSetup->GetNationList()->GetAvatarRows() )
            if ( pRow->GetNation()->GetName() == CString( "France" ) )
                pFrance = pRow;
    if ( pFrance )
    {
        // The figure's click, as its icon reports it.
        pFrance->OnPortraitClicked();
        RunUntil( Application, [&] { return pFrance->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; } );
        Application.RunFrames( 2 );
    }
    if ( !pFrance || !ButtonMiddle( pSetup->GetWindow(), "StartButton", Start ) )
    {
        Error = "the single-player set-up never showed";
        return false;
    }
    PressAt( Application, Start );
    Clicked = Clock::now();
    PlatformInjectMouseButton( Application.GetWindow(), 0, false );
    if ( !RunUntil( Application, [&] { return dynamic_cast<CMapController*>( Application.GetCurrentState() ) != nullptr; } ) )
    {
        Error = "the game screen never showed";
        return false;
    }
    Application.RunFrames( 1 ); // the game screen's first frame
    fGame = std::chrono::duration<double>( Clock::now() - Clicked ).count();
    return true;
}

// The game screen shown, or null.
inline CMapController* GameScreen( CClientApplication& Application )
{
    return dynamic_cast<CMapController*>( Application.GetCurrentState() );
}

// A button of a window of the game screen clicked where it shows; false
// without it.
inline bool PressIn( CClientApplication& Application, CFixedWindow* pWindow, const char* pButton )
{
    CButton* pWidget = pWindow ? pWindow->GetButton( CString( pButton ) ) : nullptr;
    if ( !pWidget )
        return false;
    const CShortPair Origin = pWindow->CFixedWindow::GetPosition();
    PressAt( Application, CPoint( Origin.GetFirst() + pWidget->GetPosition().GetFirst() + 6,
                                  Origin.GetSecond() + pWidget->GetPosition().GetSecond() + 6 ) );
    PlatformInjectMouseButton( Application.GetWindow(), 0, false );
    Application.RunFrames( 2 );
    return true;
}

// Closes on the game screen what a player closes before she plays on: the
// briefing, the review of the year.
inline void CloseWhatIsOpen( CClientApplication& Application )
{
    CMapController* pScreen = GameScreen( Application );
    Match* pMatch = pScreen ? pScreen->GetMatch() : nullptr;
    CInGamePanels* pPanels = pScreen ? pScreen->GetPanels() : nullptr;
    if ( !pMatch || !pPanels )
        return;
    if ( pMatch->GetBriefings().GetOpening().IsShown() && pPanels->GetBriefingWindows() )
        PressIn( Application, pPanels->GetBriefingWindows()->GetWindow( pMatch->GetBriefings().GetOpening() ), "ContinueButton" );
    if ( CEndOfYearDialog* pYear = pPanels->GetEndOfYearDialog(); pYear && pYear->IsShown() )
        PressIn( Application, pYear->GetWindow(), "OkEndOfYearDialogButton" );
}

// The Resolve button of the game screen pressed, and the question after it
// answered; false without the button.
inline bool PressResolve( CClientApplication& Application )
{
    CMapController* pScreen = GameScreen( Application );
    if ( !pScreen || !PressIn( Application, pScreen->GetWindow( CString( "ButtomWindow" ) ), "ResolveButton" ) )
        return false;
    if ( pScreen->IsWindowShown( CString( "EndOfTurnConfirmDialog" ) ) )
        return PressIn( Application, pScreen->GetWindow( CString( "EndOfTurnConfirmDialog" ) ), "OKButton" );
    return true;
}

// Whether a turn's playback is on the game screen.
inline bool IsPlayingBack( CClientApplication& Application )
{
    CMapController* pScreen = GameScreen( Application );
    CResolutionDirector* pPlayback = pScreen && pScreen->GetMarkers() ? pScreen->GetMarkers()->GetPlayback() : nullptr;
    return pPlayback && !pPlayback->IsEnded();
}

// Ends the phase as a player does, without orders: Resolve pressed (again
// when a window was in the way), and the game run, Step by Step, until a
// later phase that the player can order in has come (false with the reason
// in Error when none comes within three minutes).
template <class F>
bool PlayPhase( CClientApplication& Application, F Step, std::string& Error )
{
    CMapController* pScreen = GameScreen( Application );
    if ( !pScreen )
    {
        Error = "no game screen";
        return false;
    }
    Match* pMatch = pScreen->GetMatch();
    const TPlayer* pPlayer = pScreen->GetGameWorld()->GetFirstLocalPlayer();
    const TPalandryTime Before = pMatch->GetTurn();
    CloseWhatIsOpen( Application );
    if ( !PressResolve( Application ) )
    {
        Error = "no Resolve button on the game screen";
        return false;
    }
    const Clock::time_point Start = Clock::now();
    Clock::time_point Pressed = Start;
    while ( GameScreen( Application ) == pScreen && !pScreen->GetGameWorld()->HasGameEnded() &&
            ( pMatch->GetTurn() == Before || pMatch->GetTurn().IsResolutionPhase() || IsPlayingBack( Application ) ) )
    {
        if ( Clock::now() - Start > std::chrono::minutes( 3 ) )
        {
            Error = std::string( "the phase did not end within three minutes (the player " ) +
                    ( pMatch->IsReadyToResolve( pPlayer ) ? "ready" : "not ready" ) + ")";
            return false;
        }
        Step();
        // Not taken (a window in the way): the player presses again.
        if ( Clock::now() - Pressed > std::chrono::seconds( 3 ) && pMatch->GetTurn() == Before &&
             !pMatch->GetTurn().IsResolutionPhase() && !pMatch->IsReadyToResolve( pPlayer ) )
        {
            CloseWhatIsOpen( Application );
            PressResolve( Application );
            Pressed = Clock::now();
        }
    }
    if ( GameScreen( Application ) == pScreen )
        CloseWhatIsOpen( Application );
    return true;
}

// Plays phase after phase until the years given have passed (or the game
// ended); false with the reason in Error when a phase does not end.
inline bool PlayYears( CClientApplication& Application, int nYears, std::string& Error )
{
    CMapController* pScreen = GameScreen( Application );
    if ( !pScreen )
    {
        Error = "no game screen";
        return false;
    }
    const int nUntil = pScreen->GetMatch()->GetTurn().GetYear() + nYears;
    while ( GameScreen( Application ) == pScreen && !pScreen->GetGameWorld()->HasGameEnded() &&
            pScreen->GetMatch()->GetTurn().GetYear() < nUntil )
        if ( !PlayPhase( Application, [&] { Application.RunFrames( 1 ); }, Error ) )
            return false;
    return true;
}

} // namespace benchclient
