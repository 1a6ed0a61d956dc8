#ifndef PALANDRY_TESTS_PANELS_PANELSFIXTURE_H
#define PALANDRY_TESTS_PANELS_PANELSFIXTURE_H

// The panels on the game screen as a player meets them: the game screen's
// fixture (the game's definitions on Mesa through EGL, the test mouse), and
// tutorial scripts written into the scratch folder.

#include <fstream>
#include <string>

#include "tests/mapscreen/gamescreenfixture.h"
#include "adjudication/match.h"
#include "panels/briefingwindows.h"
#include "panels/ingamepanels.h"
#include "panels/tutorial.h"
#include "tests/markers/screenpoints.h"

namespace panelstest
{

class PanelsTest : public gamescreentest::GameScreenTest
{
protected:
    // Writes the text to a file of the scratch folder and reads it as a
    // tutorial for the match.
    std::unique_ptr<CTutorial> ReadTutorial( const std::string& Text, Match* pMatch, CBriefingScene* pBriefings = nullptr )
    {
        {
            std::ofstream File( "lesson.txt" );
            File << Text;
        }
        STutorialContext Context;
        Context.pMatch = pMatch;
        Context.pGui = _pGui.get();
        Context.pGraphics = _pGraphics.get();
        Context.pBriefings = pBriefings;
        return CTutorial::ReadFile( CString( "lesson.txt" ), Context );
    }

    // Presses and releases the left button at a point, a frame each.
    void ClickAt( CPoint Point )
    {
        _Mouse._Position = Point;
        Frame();
        _Mouse._bLeft = true;
        Frame();
        _Mouse._bLeft = false;
        Frame();
    }

    // Presses at one point, moves to another and releases there. A flick reaches the target and lets go
    // in one frame, as a quick hand does (or a move and a release read
    // together): what the pointer left stood under it the frame before.
    void DragBetween( CPoint From, CPoint To, bool bFlick = false )
    {
        _Mouse._Position = From;
        Frame();
        _Mouse._bLeft = true;
        Frame();
        if ( bFlick )
            Frame();
        _Mouse._Position = To;
        if ( !bFlick )
        {
            Frame();
            Frame();
        }
        _Mouse._bLeft = false;
        Frame();
    }

    // The titles of the open command menu's rows, in order.
    std::vector<std::string> MenuTitles()
    {
        std::vector<std::string> Titles;
        if ( CUnitCommandMenu* pMenu = _pScreen->GetMarkers()->GetCommandMenu() )
            for ( CArmyCommandOption* pRow : pMenu->GetItems() )
                Titles.push_back( pRow->GetCommand()->GetTitle().GetText( 0 ).GetCharPtr() );
        return Titles;
    }

    // The open menu's row of that title, clicked with the mouse.
    bool Choose( const std::string& Title )
    {
        CArmyCommandOption* pRow = markertest::RowTitled( *_pScreen->GetMarkers(), Title );
        if ( !pRow )
            return false;
        ClickAt( markertest::MiddleOf( *pRow ) );
        return true;
    }

    // The match's nations take part: the named one played by a person at
    // this machine, the others by computers.
    void TakePart( Match& Game, const CString& Person )
    {
        std::vector<TParticipantRecord> Records;
        TMap* pMap = Game.GetMap();
        for ( TNation* pNation : pMap->GetNations() )
        {
            const bool bPerson = pNation->GetName() == Person;
            TPlayer* pPlayer = FindOrAddPlayer( _Players, CString( bPerson ? "Person " : "Computer " ) + pNation->GetName(),
                                                bPerson ? PLAYERTYPE_LOCAL_HUMAN : PLAYERTYPE_COMPUTER );
            Records.emplace_back( pPlayer, pNation, nullptr, pMap, &_Players );
        }
        Game.BuildParticipants( Records );
    }

    // Clicks the close button of the window a briefing has open.
    void CloseByMouse( CBriefing& Briefing )
    {
        CInGamePanels* pPanels = _pScreen->GetPanels();
        ASSERT_NE( pPanels, nullptr );
        CFixedWindow* pWindow = pPanels->GetBriefingWindows()->GetWindow( Briefing );
        ASSERT_NE( pWindow, nullptr ) << "the briefing has no window open";
        CButton* pButton = pWindow->GetButton( CString( "ContinueButton" ) );
        ASSERT_NE( pButton, nullptr );
        const CShortPair Origin = pWindow->CFixedWindow::GetPosition();
        const CShortPair At = pButton->GetPosition();
        ClickAt( CPoint( Origin.GetFirst() + At.GetFirst() + 6, Origin.GetSecond() + At.GetSecond() + 6 ) );
    }

    // The standard game with its victory at a number of supply centres,
    // every nation played by a computer but the named one.
    std::unique_ptr<Match> GameWithVictoryAt( int nCenters, const char* pPerson )
    {
        std::string Text = ReadText( PALANDRY_DATA_DIR "/Scenario/standard.txt" );
        const std::string Key = "supply_centers_for_victory = 18";
        Text.replace( Text.find( Key ), Key.size(), "supply_centers_for_victory = " + std::to_string( nCenters ) );
        {
            std::ofstream File( "victory.txt" );
            File << Text;
        }
        CString Errors;
        std::unique_ptr<Match> pMatch( CMatchDocument::LoadFile( CString( "victory.txt" ), &_Maps, &_Players, &Errors ) );
        EXPECT_NE( pMatch, nullptr ) << Errors.GetCharPtr();
        if ( pMatch )
            TakePart( *pMatch, CString( pPerson ) );
        return pMatch;
    }

    void Start( std::unique_ptr<Match> pMatch, int nKind, const char* pNation )
    {
        _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), std::move( pMatch ), nKind, SESSION_MODE_LOCAL, 0, pNation,
                               "PanelsTest" );
        _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
        _pScreen->Enter();
        ASSERT_TRUE( _pScreen->GetSession()->Connect() );
    }

    bool Logged( const std::string& Part ) const
    {
        for ( const std::string& Line : _pLog->_Lines )
            if ( Line.find( Part ) != std::string::npos )
                return true;
        return false;
    }
};

} // namespace panelstest

#endif
