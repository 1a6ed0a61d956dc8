// The settings screen as a player meets it: opened from the main menu,
// drop-downs and check boxes clicked, Apply writing the settings file whole,
// Back keeping it, and a failed write shown.

#include "tests/gameentry/frontendfixture.h"

#include <sstream>
#include <algorithm>

#include "clientbase/gamesettings.h"
#include "gameentry/settingsscreen.h"
#include "gui/editbox.h"
#include "gui/checkbox.h"
#include "gui/scrollbar.h"
#include "gui/textbox.h"

namespace
{
using frontendtest::CFrontEndTest;

TEST( SettingsTextsTest, RowTextsReadBackAndNonsenseGivesNothing )
{
    int nWidth = 0, nHeight = 0;
    EXPECT_TRUE( CSettingsLists::ResolutionText( 1280, 1024 ) == CString( "  1280x1024" ) );
    EXPECT_TRUE( CSettingsLists::ParseResolution( CSettingsLists::ResolutionText( 1280, 1024 ), nWidth, nHeight ) );
    EXPECT_EQ( nWidth, 1280 );
    EXPECT_EQ( nHeight, 1024 );
    EXPECT_FALSE( CSettingsLists::ParseResolution( CString( "  wide" ), nWidth, nHeight ) );
    EXPECT_TRUE( CSettingsLists::RefreshText( 75 ) == CString( "  @75Hz" ) );
    EXPECT_EQ( CSettingsLists::ParseRefreshRate( CSettingsLists::RefreshText( 75 ) ), 75 );
    EXPECT_EQ( CSettingsLists::ParseRefreshRate( CString( "  @fastHz" ) ), 0 );
    EXPECT_EQ( CSettingsLists::ParseRefreshRate( CString( "75" ) ), 0 );
    // A display that does not tell its rate shows no number, and reads as 0.
    const std::string Own = CSettingsLists::RefreshText( 0 ).GetCharPtr();
    EXPECT_EQ( Own.find( '\\' ), std::string::npos ) << Own;
    EXPECT_EQ( Own.find( '0' ), std::string::npos ) << Own;
    EXPECT_EQ( CSettingsLists::ParseRefreshRate( CSettingsLists::RefreshText( 0 ) ), 0 );
}

std::string FileText( const char* pName )
{
    std::ifstream File( pName, std::ios::binary );
    std::stringstream Bytes;
    Bytes << File.rdbuf();
    return Bytes.str();
}

class SettingsScreenTest : public CFrontEndTest
{
protected:
    void TearDown() override
    {
        CSettingsScreen::FileName = CString( CSettings::FILE_NAME );
        CFrontEndTest::TearDown();
    }

    // Two modes beside the display's own: 1600x1200 at 60 and 75 Hz and
    // 1920x1200 at 60 Hz.
    static void AddTestModes()
    {
        CGraphicsSettings& Graphics = GetSettings()->GetGraphicsSettings();
        Graphics.EnumerateDisplayModes( { CDisplayMode{ 1600, 1200, { 60, 75 } }, CDisplayMode{ 1920, 1200, { 60 } },
                                          CDisplayMode{ 800, 600, { 60 } }, CDisplayMode{ 1600, 900, { 59 } } } );
    }

    CSettingsScreen* OpenSettings()
    {
        CMainMenu* pMenu = Menu();
        EXPECT_NE( pMenu, nullptr );
        if ( !pMenu )
            return nullptr;
        LeaveFirstStart();
        Click( pMenu->GetMainWindow(), "MainMenuSettingsButton" );
        return dynamic_cast<CSettingsScreen*>( pMenu->GetCurrentScreen() );
    }

    void ClickBox( CWindow* pWindow, const char* pName )
    {
        CCheckBox* pBox = pWindow->GetCheckBox( CString( pName ) );
        ASSERT_NE( pBox, nullptr ) << pName;
        ClickSprite( pBox->GetSprite() );
    }
    // Opens the drop-down and clicks the row of that text.
    template <class T>
    void Choose( CDropDownMenu<T>* pMenu, const CString& Text )
    {
        ClickSprite( pMenu->GetToggle()->GetSprite() );
        ASSERT_FALSE( pMenu->IsCollapsed() );
        for ( T* pRow : pMenu->GetItems() )
            if ( pRow->GetText() == Text )
            {
                ClickSprite( pRow->GetButton()->GetSprite() );
                return;
            }
        ADD_FAILURE() << "no row " << Text.GetCharPtr();
    }
    static std::vector<std::string> Texts( const std::vector<CGameEntryOption*>& Rows )
    {
        std::vector<std::string> Result;
        for ( CGameEntryOption* pRow : Rows )
            Result.push_back( pRow->GetText().GetCharPtr() );
        return Result;
    }
    void BackToMenu( CSettingsScreen* pScreen )
    {
        Click( pScreen->GetWindow(), "BackButton" );
        EXPECT_TRUE( RunUntil( [&] { return Menu()->GetCurrentScreen() == nullptr; } ) );
    }
    static bool Shown( CWindow* pWindow, const char* pButton )
    {
        auto* pFound = dynamic_cast<CButtonStandard*>( pWindow->GetButton( CString( pButton ) ) );
        return pFound && pFound->GetSprite() && pFound->GetSprite()->IsVisible();
    }
    void Quit()
    {
        PlatformInjectClose( Window() );
        Frames( 1 );
    }
};

TEST_F( SettingsScreenTest, ChosenModeAndBoxesAreWrittenAndReadBack )
{
    EXPECT_EQ( Run( [&] {
                   const size_t nDisplayModes = GetSettings()->GetGraphicsSettings().GetDisplayModes().size();
                   AddTestModes();
                   const auto& Modes = GetSettings()->GetGraphicsSettings().GetDisplayModes();
                   CSettingsScreen* pScreen = OpenSettings();
                   ASSERT_NE( pScreen, nullptr );
                   Frames( 2 );
                   Shot( "settings_01_video" );
                   // One row per mode the platform reported and per added
                   // mode wide and fast enough, and for a window of a size
                   // that is none of them a row of its own size: the size
                   // the game runs in is on show.
                   auto* pResolutions = pScreen->GetResolutionDropDown();
                   const CPoint Size = GetSettings()->GetGraphicsSettings().GetSize();
                   const bool bAMode = std::any_of( Modes.begin(), Modes.end(), [&]( const CDisplayMode& Mode ) {
                       return Mode.nWidth == Size.x && Mode.nHeight == Size.y;
                   } );
                   ASSERT_EQ( pResolutions->GetNoOfItems(), int( Modes.size() ) + ( bAMode ? 0 : 1 ) );
                   EXPECT_LE( Modes.size(), nDisplayModes + 2 );
                   EXPECT_TRUE( pResolutions->GetHeadingText() == CSettingsLists::ResolutionText( Size.x, Size.y ) );
                   EXPECT_TRUE( pResolutions->IsCollapsed() );

                   Choose( pResolutions, CSettingsLists::ResolutionText( 1600, 1200 ) );
                   EXPECT_TRUE( pResolutions->IsCollapsed() );
                   EXPECT_TRUE( pResolutions->GetHeadingText() == CSettingsLists::ResolutionText( 1600, 1200 ) );
                   std::vector<CGameEntryOption*> Rates = pScreen->GetRefreshDropDown()->GetItems();
                   EXPECT_EQ( Texts( Rates ), ( std::vector<std::string>{ "  @60Hz", "  @75Hz" } ) );
                   Choose( pScreen->GetRefreshDropDown(), CSettingsLists::RefreshText( 75 ) );
                   EXPECT_TRUE( pScreen->GetRefreshDropDown()->GetHeadingText() == CSettingsLists::RefreshText( 75 ) );

                   // Shadows off (on by default); anti-aliasing clicked twice
                   // stays off; avatars off on the Game pane.
                   ClickBox( pScreen->GetWindow(), "shadowsCheckbox" );
                   ClickBox( pScreen->GetWindow(), "AntiAliasCheckbox" );
                   ClickBox( pScreen->GetWindow(), "AntiAliasCheckbox" );
                   Click( pScreen->GetWindow(), "GameButton" );
                   EXPECT_TRUE( !pResolutions->GetHeading()->GetSprite()->IsVisible() );
                   ClickBox( pScreen->GetWindow(), "UseAvatarsCheckBox" );
                   // The lobby server: this machine until a friend's is
                   // typed in.
                   CEditBox* pLobbyHost = pScreen->GetLobbyHostBox();
                   ASSERT_NE( pLobbyHost, nullptr );
                   EXPECT_TRUE( pLobbyHost->GetUnwrappedText() == CString( "localhost" ) );
                   ClickSprite( pLobbyHost->GetTextSprite() );
                   for ( int i = 0; i < 9; ++i )
                   {
                       PlatformInjectKey( Window(), KEY_BACK, true );
                       PlatformInjectKey( Window(), KEY_BACK, false );
                       Frames( 1 );
                   }
                   Type( "lobby.example.org" );
                   ASSERT_TRUE( RunUntil( [&] { return pLobbyHost->GetUnwrappedText() == CString( "lobby.example.org" ); } ) )
                       << pLobbyHost->GetUnwrappedText().GetCharPtr();
                   Shot( "settings_02_game" );
                   Click( pScreen->GetWindow(), "ApplyButton" );

                   // A new mode needs a restart: the message stays until OK.
                   ASSERT_EQ( Menu()->GetCurrentScreen(), pScreen );
                   EXPECT_TRUE( Shown( pScreen->GetMustRestartWindow(), "MustRestart_OK_Button" ) );
                   Shot( "settings_03_restart" );
                   Click( pScreen->GetMustRestartWindow(), "MustRestart_OK_Button" );
                   EXPECT_FALSE( Shown( pScreen->GetMustRestartWindow(), "MustRestart_OK_Button" ) );
                   BackToMenu( pScreen );
                   Quit();
               } ),
               CLIENT_EXIT_OK );

    CGameSettings Read;
    Read.Load( CString( "settings.txt" ) );
    EXPECT_EQ( Read.GetGraphicsSettings().GetSize().x, 1600 );
    EXPECT_EQ( Read.GetGraphicsSettings().GetSize().y, 1200 );
    EXPECT_EQ( Read.GetGraphicsSettings().GetRefreshRate(), 75 );
    EXPECT_FALSE( Read.GetGraphicsSettings().GetShadows() );
    EXPECT_FALSE( Read.GetGraphicsSettings().GetAntiAliasGeometry() );
    EXPECT_FALSE( Read.GetInterfaceSettings().GetUseAvatars() );
    EXPECT_TRUE( Read.GetInterfaceSettings().GetAutoSave() );
    EXPECT_TRUE( Read.GetMetaserverHost() == CString( "lobby.example.org" ) );
    GetSettings()->SetMetaserverHost( CString( CGameSettings::DEFAULT_METASERVER_HOST ) );
}

TEST_F( SettingsScreenTest, BackKeepsTheFileAndAFailedWriteIsShown )
{
    EXPECT_EQ( Run( [&] {
                   // The client writes its settings at start-up; Back must not.
                   GetSettings()->Save( CString( "settings.txt" ) );
                   const std::string Before = FileText( "settings.txt" );
                   // The settings live as long as the program: an earlier
                   // test may have changed them.
                   const bool bShadows = GetSettings()->GetGraphicsSettings().GetShadows();
                   CSettingsScreen* pScreen = OpenSettings();
                   ASSERT_NE( pScreen, nullptr );
                   ClickBox( pScreen->GetWindow(), "shadowsCheckbox" );
                   BackToMenu( pScreen );
                   EXPECT_EQ( FileText( "settings.txt" ), Before );
                   EXPECT_EQ( GetSettings()->GetGraphicsSettings().GetShadows(), bShadows );

                   // A file that cannot be written: the message is shown, the
                   // screen stays, and OK gives Back and Apply back.
                   // (a folder stands where the file should go).
                   std::filesystem::create_directories( "blocked/inside" );
                   CSettingsScreen::FileName = CString( "blocked" );
                   pScreen = OpenSettings();
                   ASSERT_NE( pScreen, nullptr );
                   // A gamma beyond the range is held to it.
                   pScreen->GetGammaSlider()->SetValue( 150.0f );
                   Click( pScreen->GetWindow(), "ApplyButton" );
                   EXPECT_EQ( GetSettings()->GetGraphicsSettings().GetGamma(), 100.0f );
                   EXPECT_TRUE( Shown( pScreen->GetWriteFailedWindow(), "WriteFailed_OK_Button" ) );
                   EXPECT_EQ( Menu()->GetCurrentScreen(), pScreen );
                   Shot( "settings_04_write_failed" );
                   Click( pScreen->GetWriteFailedWindow(), "WriteFailed_OK_Button" );
                   EXPECT_FALSE( Shown( pScreen->GetWriteFailedWindow(), "WriteFailed_OK_Button" ) );
                   BackToMenu( pScreen );
                   Quit();
               } ),
               CLIENT_EXIT_OK );
}

// A window raised over the settings (as the game screen raises its open
// dialogs over a list made anew) must not bury the settings' own lists:
// the language list opened before the raise still takes a click.
TEST_F( SettingsScreenTest, RaisedAgainItsOpenListStillTakesAClick )
{
    EXPECT_EQ( Run( [&] {
                   CSettingsScreen* pScreen = OpenSettings();
                   ASSERT_NE( pScreen, nullptr );
                   // The sliders stand over the window again: the gamma's
                   // buttons take their clicks.
                   Click( pScreen->GetWindow(), "VideoButton" );
                   pScreen->BringToFront();
                   Frames( 1 );
                   CScrollBar* pGamma = pScreen->GetGammaSlider();
                   const float fGamma = pGamma->GetValue();
                   ClickSprite( pGamma->GetLeftButton()->GetSprite() );
                   ClickSprite( pGamma->GetLeftButton()->GetSprite() );
                   const float fLower = pGamma->GetValue();
                   EXPECT_LT( fLower, fGamma );
                   ClickSprite( pGamma->GetRightButton()->GetSprite() );
                   EXPECT_GT( pGamma->GetValue(), fLower );

                   // The language list opened before the raise.
                   Click( pScreen->GetWindow(), "GameButton" );
                   const int nBefore = GetSettings()->GetLanguage().GetLanguage();
                   const int nOther = nBefore == LANGUAGE_GERMAN ? LANGUAGE_ENGLISH : LANGUAGE_GERMAN;
                   const auto Choose = [&]( int nLanguage, bool bRaise ) {
                       auto* pLanguages = pScreen->GetLanguageDropDown();
                       ASSERT_NE( pLanguages, nullptr );
                       ClickSprite( pLanguages->GetToggle()->GetSprite() );
                       ASSERT_FALSE( pLanguages->IsCollapsed() );
                       if ( bRaise )
                           pScreen->BringToFront();
                       Frames( 1 );
                       for ( CLanguageOption* pRow : pLanguages->GetItems() )
                           if ( pRow->GetValue() == nLanguage )
                           {
                               ClickSprite( pRow->GetButton()->GetSprite() );
                               break;
                           }
                       Frames( 2 );
                   };
                   Choose( nOther, true );
                   EXPECT_EQ( GetSettings()->GetLanguage().GetLanguage(), nOther );
                   // Over the main menu a new language builds the screens
                   // anew; the one the run began in, for the tests after.
                   pScreen = dynamic_cast<CSettingsScreen*>( Menu()->GetCurrentScreen() );
                   ASSERT_NE( pScreen, nullptr );
                   Choose( nBefore, false );
                   EXPECT_EQ( GetSettings()->GetLanguage().GetLanguage(), nBefore );
                   pScreen = dynamic_cast<CSettingsScreen*>( Menu()->GetCurrentScreen() );
                   ASSERT_NE( pScreen, nullptr );
                   BackToMenu( pScreen );
                   Quit();
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
