// A first start as a new player meets it: the user setup opened at once
// over the menu with its game buttons off, a typed name and another avatar,
// the menu again with the buttons on, and at the next start the name and
// avatar back from the settings.

#include "tests/gameentry/frontendfixture.h"

#include "gameentry/usersetupscreen.h"
#include "gamemodel/avatarrepository.h"
#include "gui/editbox.h"

namespace
{
using frontendtest::CFrontEndTest;

class FirstStartTest : public CFrontEndTest
{
};

TEST_F( FirstStartTest, ANameTypedInTheUserSetupOpensTheGameAndComesBackAtTheNextStart )
{
    int nAvatarCount = 0;
    EXPECT_EQ( Run( [&] {
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   CWindow* pMain = pMenu->GetMainWindow();
                   ASSERT_NE( pMain, nullptr );
                   // No name yet: the game buttons are off, the rest work.
                   EXPECT_EQ( pMain->GetButton( CString( "MainMenuSingleGameButton" ) )->GetState(), CButton::STATE_DISABLED );
                   EXPECT_EQ( pMain->GetButton( CString( "MainMenuSandboxButton" ) )->GetState(), CButton::STATE_DISABLED );
                   EXPECT_EQ( pMain->GetButton( CString( "MainMenuCreditsButton" ) )->GetState(), CButton::STATE_NORMAL );
                   // The first start opens the user setup by itself.
                   Shot( "frontend_01_first_start" );
                   auto* pSetup = dynamic_cast<CUserSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSetup, nullptr );
                   nAvatarCount = int( pMenu->GetAvatarRepository().GetAvatars().size() );
                   ASSERT_GT( nAvatarCount, 1 );
                   Type( "Ada" );
                   CEditBox* pEdit = pSetup->GetWindow()->GetEditBox( CString( "UserEditBox" ) );
                   ASSERT_TRUE( RunUntil( [&] { return pEdit->GetUnwrappedText() == CString( "Ada" ); } ) );
                   // "NextAvatar" steps down the list: from the first to the last.
                   ASSERT_EQ( pSetup->GetAvatarIndex(), 0 );
                   Click( pSetup->GetWindow(), "NextAvatar" );
                   EXPECT_EQ( pSetup->GetAvatarIndex(), nAvatarCount - 1 );
                   Shot( "frontend_02_user_setup" );
                   Click( pSetup->GetWindow(), "StartButton" );
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr; } ) );

                   ASSERT_NE( _pApplication->GetCurrentPlayer().Get(), nullptr );
                   EXPECT_TRUE( _pApplication->GetGameSettings()->GetLastPlayerName() == CString( "Ada" ) );
                   EXPECT_EQ( _pApplication->GetGameSettings()->GetAvatar(), nAvatarCount - 1 );
                   Frames( 1 );
                   for ( const char* pName : { "MainMenuSingleGameButton", "MainMenuSandboxButton",
                                               "MainMenuMultiplayerGameButton", "MainMenuMetaserverButton" } )
                       EXPECT_EQ( pMain->GetButton( CString( pName ) )->GetState(), CButton::STATE_NORMAL ) << pName;
                   Shot( "frontend_03_menu_with_player" );
                   Click( pMain, "MainMenuQuitButton" );
               } ),
               CLIENT_EXIT_OK );
    EXPECT_TRUE( Boxes.empty() );

    // The next start finds the player in the settings: the buttons are on
    // from the first frame.
    EXPECT_EQ( Run( [&] {
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   EXPECT_TRUE( pMenu->GetProfile().GetName() == CString( "Ada" ) );
                   EXPECT_EQ( pMenu->GetProfile()._nAvatar, nAvatarCount - 1 );
                   EXPECT_TRUE( pMenu->AreButtonsEnabled() );
                   EXPECT_EQ( pMenu->GetMainWindow()->GetButton( CString( "MainMenuSingleGameButton" ) )->GetState(),
                              CButton::STATE_NORMAL );
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
