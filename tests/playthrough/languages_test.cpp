// The game started in German, French and Swedish, as the settings file
// chooses: each screen's texts are read back from the X window's pixels
// and must be the translation of that language, drawn whole. A text is read
// by rendering the expected translation through the game's own font path
// with the box of the text on the screen and comparing its fully inked
// pixels with the window's; the English text, rendered the same way, must
// not be what the window shows. Afterwards no text asked for on the way may
// lack the language's translation.

#include "personplay.h"

#include "foundation/localisation.h"
#include "foundation/texttable.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/nation.h"
#include "gamemodel/player.h"
#include "gameentry/tutorialsetupscreen.h"
#include "graphicstypes/textsprite.h"
#include "panels/endofyeardialog.h"
#include "panels/briefingwindows.h"
#include "panels/ingamepanels.h"

#include <set>

namespace
{
using personplay::CPersonPlay;

// Every text sprite of the sprite layer that is drawn, in drawing order (a
// hidden object's children are drawn all the same).
void VisibleTexts( CGraphicalObjectInterface* pFirst, std::vector<CTextSprite*>& Found )
{
    for ( CGraphicalObjectInterface* p = pFirst; p; p = p->GetNextSibling() )
    {
        if ( auto* pText = dynamic_cast<CTextSprite*>( p ); pText && pText->IsVisible() )
            Found.push_back( pText );
        VisibleTexts( p->GetFirstChild(), Found );
    }
}

// A text rendered as the sprite renders its own: its picture, row by row.
std::vector<uint32_t> Rendered( CGraphics& Graphics, CTextSprite& Shown, const CString& Text, CPoint& Size )
{
    STextArguments Arguments = Shown.GetArguments();
    Arguments.Text = Text;
    CGraphicalObject* pProbe = Graphics.CreateTextObject( CString( "LanguageProbe" ), nullptr, Arguments );
    auto* pText = dynamic_cast<CTextSprite*>( pProbe );
    std::vector<uint32_t> Pixels;
    render::SLockedRect Locked;
    Size = CPoint();
    if ( pText && pText->GetTexture() && pText->GetTexture()->LockRect( 0, Locked, true ) == render::OK )
    {
        Size = pText->GetTextSize();
        for ( int y = 0; y < Size.y; ++y )
        {
            const uint32_t* pRow =
                reinterpret_cast<const uint32_t*>( static_cast<const unsigned char*>( Locked.pBits ) + size_t( y ) * Locked.nPitch );
            Pixels.insert( Pixels.end(), pRow, pRow + Size.x );
        }
        pText->GetTexture()->UnlockRect( 0 );
    }
    if ( pProbe )
        Graphics.DeleteObject( pProbe );
    return Pixels;
}

// Where the window shows a text sprite, how well it reads as the text
// rather than as another one (both rendered as the sprite renders): the
// share of the text's fully inked pixels that the window shows in its
// colour, counting only the pixels where the two renderings differ (all
// of the text's ink when there is no other).
double Reads( CGraphics& Graphics, CTextSprite& Shown, const CString& Text, const CString& Other, const xpixels::SShot& Shot )
{
    CPoint Size, OtherSize;
    const std::vector<uint32_t> Mine = Rendered( Graphics, Shown, Text, Size );
    const std::vector<uint32_t> Theirs = Other.IsEmpty() ? std::vector<uint32_t>() : Rendered( Graphics, Shown, Other, OtherSize );
    const SPosition At = Shown.GetPosition();
    int nCounted = 0, nAgreeing = 0;
    for ( int y = 0; y < std::max( Size.y, OtherSize.y ); ++y )
        for ( int x = 0; x < std::max( Size.x, OtherSize.x ); ++x )
        {
            const uint32_t a = x < Size.x && y < Size.y ? Mine[size_t( y ) * Size.x + x] : 0;
            const uint32_t b = x < OtherSize.x && y < OtherSize.y ? Theirs[size_t( y ) * OtherSize.x + x] : 0;
            // Nearly whole coverage: the window shows nearly the ink's colour.
            const bool bInk = ( a >> 24 ) >= 200, bBlank = ( a >> 24 ) < 8;
            const bool bOtherInk = ( b >> 24 ) >= 200, bOtherBlank = ( b >> 24 ) < 8;
            const int sx = int( At.x ) + x, sy = int( At.y ) + y;
            if ( sx < 0 || sy < 0 || sx >= Shot.nWidth || sy >= Shot.nHeight )
                continue;
            const bool bMine = bInk && ( Other.IsEmpty() || bOtherBlank );
            const bool bTheirs = !Other.IsEmpty() && bOtherInk && bBlank;
            if ( !bMine && !bTheirs )
                continue;
            ++nCounted;
            const uint32_t Ink = bMine ? a : b;
            const bool bShowsInk = xpixels::Near( Shot.At( sx, sy ), Ink & 0xFFFFFF, 24 + int( 255 - ( Ink >> 24 ) ) );
            nAgreeing += bShowsInk == bMine ? 1 : 0;
        }
    // Texts that render alike (but in a pixel or two) cannot be told apart.
    if ( nCounted <= 10 )
        return Other.IsEmpty() ? 0 : 1;
    return double( nAgreeing ) / nCounted;
}

class LanguagePlayThrough : public CPersonPlay
{
protected:
    void Start( const char* pLanguage )
    {
        _pLanguage = pLanguage;
        std::filesystem::create_directory_symlink( std::string( PALANDRY_DATA_DIR ) + "/Tutorial", Folder + "/Tutorial" );
        WriteSettings( std::string( "last_playername = \"Eva\"\navatar = 0\ngui = { language = " ) + pLanguage + " }\n" );
    }
    int Language() const
    {
        return _pApplication->GetSettings()->GetLanguage().GetLanguage();
    }

    // The screen as it is, kept as a picture; each key (of the context) must
    // show in the language of the settings.
    void Read( const std::string& Picture, const char* pContext, const std::vector<const char*>& Keys )
    {
        Frames( 3 );
        const xpixels::SShot Shot = Keep( std::string( "language_" ) + _pLanguage + "_" + Picture );
        ASSERT_EQ( Shot.nWidth, 1024 );
        CGraphics& Graphics = *_pApplication->GetGraphics();
        std::vector<CTextSprite*> Texts;
        VisibleTexts( Graphics.GetSpriteLayer().GetFirstChild(), Texts );
        for ( const char* pKey : Keys )
        {
            const CInternationalizedText Entry = CString( pContext ).Localise( CString( pKey ) );
            const CString Expected = Entry.GetText( CGrammar( 0, 0, 0, Language() ) );
            const CString English = Entry.GetText( CGrammar( 0, 0, 0, LANGUAGE_ENGLISH ) );
            CTextSprite* pShown = nullptr;
            for ( CTextSprite* pText : Texts )
                if ( pText->GetText() == Expected )
                    pShown = pText;
            if ( !pShown )
            {
                ADD_FAILURE() << Picture << ": no text on the screen says \"" << Expected.GetCharPtr() << "\" (" << pKey << ")";
                continue;
            }
            EXPECT_GE( Reads( Graphics, *pShown, Expected, CString(), Shot ), 0.9 )
                << Picture << ": \"" << Expected.GetCharPtr() << "\" is drawn whole";
            if ( English != Expected )
            {
                EXPECT_GE( Reads( Graphics, *pShown, Expected, English, Shot ), 0.9 )
                    << Picture << ": the window reads \"" << Expected.GetCharPtr() << "\", not the English \""
                    << English.GetCharPtr() << "\"";
            }
        }
    }

    // Every text asked for so far has a translation in the language, unless
    // it has no letters.
    void ExpectEveryTextTranslated()
    {
        const CTable Table = GetTextDatabase().Export();
        const int nColumn = 1 + Language();
        std::set<std::string> Missing;
        for ( int nRow = 0; nRow < Table.GetNoOfRows(); ++nRow )
        {
            const CString Context = Table.Get( 0, nRow ), Key = Table.Get( 1, nRow );
            if ( !Context.IsEmpty() && Context[0] == u'#' )
                continue;
            bool bLetters = false;
            for ( int i = 0; i < Key.GetLength(); ++i )
                bLetters = bLetters || ( Key[i] >= u'A' && Key[i] <= u'z' );
            // Names of saved games are file names, not texts.
            const std::string Narrow = Key.GetCharPtr();
            if ( Narrow.size() > 4 && Narrow.compare( Narrow.size() - 4, 4, ".txt" ) == 0 )
                continue;
            if ( bLetters && ( nColumn < Table.GetNoOfColumns() ? Table.Get( nColumn, nRow ) : CString() ).IsEmpty() )
                Missing.insert( std::string( Context.GetCharPtr() ) + ";" + Key.GetCharPtr() );
        }
        for ( const std::string& Row : Missing )
            ADD_FAILURE() << _pLanguage << " lacks the text " << Row;
    }

    void Back( CWindow* pWindow, const char* pButton )
    {
        Click( pWindow, pButton );
        CMainMenu* pMenu = Menu();
        ASSERT_NE( pMenu, nullptr );
        ASSERT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr && pMenu->AreButtonsEnabled(); } ) );
    }

    // The text on the screen that says the key's translation, clicked in
    // its middle.
    void ClickText( const char* pContext, const char* pKey )
    {
        const CString Expected =
            CString( pContext ).Localise( CString( pKey ) ).GetText( CGrammar( 0, 0, 0, Language() ) );
        std::vector<CTextSprite*> Texts;
        VisibleTexts( _pApplication->GetGraphics()->GetSpriteLayer().GetFirstChild(), Texts );
        for ( CTextSprite* pText : Texts )
            if ( pText->GetText() == Expected )
            {
                ClickSprite( pText );
                return;
            }
        ADD_FAILURE() << "nothing on the screen says \"" << Expected.GetCharPtr() << "\"";
    }

    // France taken for the person (the figure's click, as its icon
    // reports it).
    void TakeFrance( CSinglePlayerSetupScreen* pSingle )
    {
        CAvatarSelectionOption* pFrance = nullptr;
        for ( CAvatarSelectionOption* pRow : pSingle->GetNationList()->GetAvatarRows() )
            if ( pRow->GetNation() && pRow->GetNation()->GetName() == CString( "France" ) )
                pFrance = pRow;
        ASSERT_NE( pFrance, nullptr );
        pFrance->OnPortraitClicked();
        ASSERT_TRUE( RunUntil( [&] { return pFrance->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; } ) );
    }

    // The main menu once its buttons open, read in the language; null,
    // with the failure, when it does not come.
    CMainMenu* ReadMainMenu( int nLanguage )
    {
        EXPECT_EQ( Language(), nLanguage ) << "the settings' language";
        CMainMenu* pMenu = Menu();
        if ( !pMenu || !RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) )
        {
            ADD_FAILURE() << "the main menu opens";
            return nullptr;
        }
        Read( "main_menu", "textboxtype", { "Single player", "Local network game", "Internet lobby", "Credits", "Quit" } );
        return pMenu;
    }

    const char* _pLanguage = "";
};

// German: the main menu, the tutorial's lessons, the empty load window and
// the settings screen.
TEST_F( LanguagePlayThrough, GermanMenusLessonsAndSettings )
{
    Start( "german" );
    EXPECT_EQ( Play( [&] {
                   CMainMenu* pMenu = ReadMainMenu( LANGUAGE_GERMAN );
                   ASSERT_NE( pMenu, nullptr );
                   Click( pMenu->GetMainWindow(), "MainMenuTutorialButton" );
                   auto* pLessons = dynamic_cast<CTutorialSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pLessons, nullptr );
                   Read( "lessons", "textboxtype", { "Choose a lesson.", "Moving", "Convoying", "Retreats and builds" } );
                   Back( pLessons->GetWindow(), "TutorialBackButton" );
                   // With no saved game the load window says so.
                   Click( pMenu->GetMainWindow(), "MainMenuSingleGameButton" );
                   auto* pSingle = dynamic_cast<CSinglePlayerSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSingle, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return pSingle->GetNationList()->GetUsers().GetSize() == 1; } ) );
                   Click( pSingle->GetWindow(), "LoadButton" );
                   Read( "load_window_empty", "textboxtype", { "Load a saved game", "There are no saved games yet." } );
                   Click( pSingle->GetLoadWindow(), "CancelButton" );
                   Back( pSingle->GetWindow(), "BackButton" );
                   Click( pMenu->GetMainWindow(), "MainMenuSettingsButton" );
                   Read( "settings", "textboxtype", { "Settings", "Video options", "Screen resolution", "Moving lights", "Apply" } );
                   ExpectEveryTextTranslated();
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

// French: the single-player set-up and its load window, the game screen of
// a save of 1902, the order menu, the end-of-turn warning and the year in
// review.
TEST_F( LanguagePlayThrough, FrenchGameScreenOrdersWarningAndYearInReview )
{
    Start( "french" );
    PutSave( "single_spring_1902.txt", "spring1902.txt" );
    EXPECT_EQ( Play( [&] {
                   CMainMenu* pMenu = ReadMainMenu( LANGUAGE_FRENCH );
                   ASSERT_NE( pMenu, nullptr );
                   Click( pMenu->GetMainWindow(), "MainMenuSingleGameButton" );
                   auto* pSingle = dynamic_cast<CSinglePlayerSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSingle, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return pSingle->GetNationList()->GetUsers().GetSize() == 1; } ) );
                   Read( "setup", "buttontype", { "Load game" } );
                   Read( "setup_scenario", "adjudication\\match.cpp", { "Standard game" } );
                   // A game saved in the spring of 1902, loaded through the
                   // set-up.
                   Click( pSingle->GetWindow(), "LoadButton" );
                   CGameEntryCheckboxOption* pRow = nullptr;
                   for ( CGameEntryCheckboxOption* pCandidate : pSingle->GetFileList()->GetItems() )
                       if ( pCandidate->GetText() == CString( "spring1902.txt" ) )
                           pRow = pCandidate;
                   ASSERT_NE( pRow, nullptr ) << "the save is offered";
                   Frames( 2 );
                   ClickSprite( pRow->GetCheckBox()->GetSprite() );
                   Read( "load_window", "textboxtype", { "Load a saved game" } );
                   Click( pSingle->GetLoadWindow(), "LoadButton" );
                   TakeFrance( pSingle );
                   Click( pSingle->GetWindow(), "StartButton" );
                   ASSERT_TRUE( RunUntil( [&] { return Screen() != nullptr; } ) );
                   Frames( 5 );
                   Match* pGame = Screen()->GetMatch();
                   if ( pGame->GetBriefings().GetOpening().IsShown() )
                       if ( CFixedWindow* pWindow = Screen()->GetPanels()->GetBriefingWindows()->GetWindow( pGame->GetBriefings().GetOpening() ) )
                           PressIn( pWindow, "ContinueButton" );
                   if ( CEndOfYearDialog* pYear = Screen()->GetPanels()->GetEndOfYearDialog(); pYear && pYear->IsShown() )
                       PressIn( pYear->GetWindow(), "OkEndOfYearDialogButton" );
                   Read( "game_screen", "textboxtype", { "Menu", "Orders", "End turn" } );

                   // One of France's units dragged to a neighbour: the
                   // order menu opens.
                   const std::pair<const char*, const char*> Moves[] = {
                       { "par", "bur" }, { "spa", "gas" }, { "mar", "pie" }, { "por", "spa" }, { "bre", "pic" } };
                   CPoint To;
                   for ( const auto& [pFrom, pTo] : Moves )
                   {
                       To = On( pTo );
                       DragBetween( On( pFrom ), To );
                       if ( !MenuTitles().empty() )
                           break;
                   }
                   ASSERT_FALSE( MenuTitles().empty() ) << "the order menu opens";
                   MoveTo( CPoint( To.x, 760 ) );
                   Read( "order_menu", "negotiation\\expressions.cpp", { "MOVE" } );
                   ASSERT_TRUE( Choose( "MOVE" ) );
                   Press( "ButtomWindow", "ResolveButton" );
                   ASSERT_TRUE( RunUntil( [&] { return Screen()->IsWindowShown( CString( "EndOfTurnConfirmDialog" ) ); }, 50 ) )
                       << "the units without orders are named before the turn ends";
                   Read( "end_of_turn_warning", "textboxtype", { "End your turn?", "Cancel" } );
                   Press( "EndOfTurnConfirmDialog", "CancelButton" );

                   // The year in review of 1901 over the spring of 1902.
                   Screen()->GetPanels()->OpenEndOfYearDialog();
                   CEndOfYearDialog* pYear = Screen()->GetPanels()->GetEndOfYearDialog();
                   ASSERT_TRUE( pYear && pYear->IsShown() );
                   Read( "year_in_review", "textboxtype", { "The year in review", "Rank", "Armies", "Centres", "Supported" } );
                   ExpectEveryTextTranslated();
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

// Swedish: the lobby's login, and a lesson of the tutorial with its help
// box over the game screen.
TEST_F( LanguagePlayThrough, SwedishLobbyAndTutorialLesson )
{
    Start( "swedish" );
    EXPECT_EQ( Play( [&] {
                   CMainMenu* pMenu = ReadMainMenu( LANGUAGE_SWEDISH );
                   ASSERT_NE( pMenu, nullptr );
                   Click( pMenu->GetMainWindow(), "MainMenuMetaserverButton" );
                   Read( "lobby_login", "textboxtype", { "User name:", "Password:", "Log in" } );
                   ClickText( "textboxtype", "Back" );
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr && pMenu->AreButtonsEnabled(); } ) );
                   Click( pMenu->GetMainWindow(), "MainMenuTutorialButton" );
                   auto* pLessons = dynamic_cast<CTutorialSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pLessons, nullptr );
                   Click( pLessons->GetWindow(), "TutorialChapter1" );
                   ASSERT_TRUE( RunUntil( [&] { return Screen() != nullptr; } ) );
                   Frames( 10 );
                   Read( "lesson", "briefing",
                         { "Welcome, Your Majesty. You rule France in the spring of 1901. Each turn every power gives its orders at the same time." } );
                   ExpectEveryTextTranslated();
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
