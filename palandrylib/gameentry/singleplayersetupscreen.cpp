/*
 * Runs the screen on which a person sets up a local game: choosing a scenario or a save, the turn
 * timer, the difficulty and who plays each nation. The match on show is held in _pMatch, which
 * LoadScenario and OnLoadSavedGame replace and Start hands to the main menu. Who plays what is not
 * written into the match while choosing: the rows of the nation list hold it, changes to it are
 * posted as orders on a session made for this screen, and Start collects the rows into
 * participants. The constructor loads a scenario first, because its map supplies the nations for
 * the rows, and loads it again once the radio groups exist. Free functions above the class list
 * scenario files and make preview pictures.
 */
#include "gameentry/singleplayersetupscreen.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gamemodel/participant.h"

#include "adjudication/match.h"
#include "clientbase/clientapplication.h"
#include "clientbase/gamesettings.h"
#include "foundation/version.h"
#include "gamecommands/setupuserlist.h"
#include "platform/render/image.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/mainmenu.h"
#include "gameentry/positionpicture.h"
#include "gameentry/savedgameoption.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/selectplayerwindow.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/palandrytime.h"
#include "gamemodel/player.h"
#include "gamemodel/playerprofile.h"
#include "gamemodel/playerrepository.h"
#include "graphics/graphics.h"
#include "gui/buttonstandard.h"
#include "gui/3dbutton.h"
#include "gui/checkbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "system/sound.h"
#include "system/systemconfig.h"

namespace
{
constexpr int SOUND_OPEN = 82;
constexpr int SOUND_LOAD = 14;
constexpr int SOUND_REFUSED = 80;
constexpr int SOUND_CANCEL = 81;

// The order matters: ApplyGroup passes a button's position in the array to the match as its value,
// so Short is 0, Normal 1 and Long 2. The closing null ends the loops in BuildGroup and ApplyGroup
// and must stay last.
const char* const TIMER_BUTTONS[] = { "RulesTurnTimerShortButton", "RulesTurnTimerNormalButton",
                                      "RulesTurnTimerLongButton", nullptr };
// Read in the same way as the timer names: Easy is 0, Normal 1 and Hard 2.
const char* const DIFFICULTY_BUTTONS[] = { "RulesAIDifficultyEasyButton", "RulesAIDifficultyNormalButton",
                                           "RulesAIDifficultyHardButton", nullptr };

void Play( int nSound )
{
    // Without a sound system the call does nothing, so button handlers need no check of their own.
    if ( CSound* pSound = GetSound() )
        pSound->Play( nSound );
}

void SetText( CWindow* pWindow, const char* pName, const CString& Text )
{
    // A missing window or text box is passed over, so a layout without one of the texts still
    // works.
    if ( pWindow )
        if ( CTextBox* pBox = pWindow->GetTextBox( CString( pName ) ) )
            pBox->SetText( Text );
}

// The match of the file; null when the file does not read.
std::unique_ptr<Match> TryReadMatch( CMainMenu& Menu, const CString& FileName )
{
    // What the reader makes is named in the reading session of the front end.
    if ( CSystemConfig* pConfig = GetSystemConfig() )
        pConfig->SetThreadString( CString( "SessionName" ), CString( "UNNAMED_SESSION" ) );
    // The unique_ptr takes over the match the loader made. Callers that must tell a bad file from
    // a good one use this function; those that need a match in any case use ReadMatch.
    return std::unique_ptr<Match>( CMatchDocument::LoadFile( FileName, &Menu.GetMapRepository(), &Menu.GetPlayerRepository() ) );
}

// A match read from the file; an empty one when the file does not read.
std::unique_ptr<Match> ReadMatch( CMainMenu& Menu, const CString& FileName, bool* pRead = nullptr )
{
    std::unique_ptr<Match> pMatch = TryReadMatch( Menu, FileName );
    // The result alone cannot show a failure, since an empty match stands in for it, so a caller
    // that cares passes pRead.
    if ( pRead )
        *pRead = pMatch != nullptr;
    // The result is therefore never null, and OnLoadSavedGame can dereference it without a check.
    if ( !pMatch )
        pMatch = std::make_unique<Match>( &Menu.GetMapRepository(), &Menu.GetPlayerRepository() );
    return pMatch;
}
} // namespace

// Keeps the names FindFiles gives for the folder that end in ".txt", in the order they come.
// _nScenario is an index into this list, and LoadScenario puts the folder in front of the name
// again. Without a system configuration the list is empty.
std::vector<CString> ListScenarioFiles( const CString& Folder )
{
    std::vector<CString> Files;
    CSystemConfig* pConfig = GetSystemConfig();
    if ( !pConfig )
        return Files;
    const CString Ending( ".txt" );
    for ( const CString& Name : pConfig->FindFiles( Folder ) )
    {
        const int n = Name.GetLength();
        // The length is tested first so that the pointer never starts before the text: "north.txt"
        // has 9 characters, so the last four are read from offset 5, while a name of three
        // characters is skipped.
        if ( n >= 4 && CString( Name.GetTCharPtr() + n - 4, 4 ) == Ending )
            Files.push_back( Name );
    }
    return Files;
}

// True only for a non-empty path that passes the data path check and names an existing regular
// file. Pictures named by a match go through here before ShowPreviewPicture makes a sprite type of
// them.
bool IsPreviewPicture( const CString& Picture )
{
    // A match may come from another machine: its picture is read only from
    // a plain file inside the game's folder.
    if ( Picture.IsEmpty() || !image::IsSafeDataPath( Picture.GetCharPtr() ) )
        return false;
    std::string Name = Picture.GetCharPtr();
    // Match files may write their paths with backslashes, which only Windows takes as separators;
    // forward slashes work on every platform.
    std::replace( Name.begin(), Name.end(), '\\', '/' );
    std::error_code Error;
    // The overload with an error code returns false for a missing or unreadable path instead of
    // throwing.
    return std::filesystem::is_regular_file( Name, Error );
}

// Shows the picture the match itself names. With no match the icon is left alone.
void ShowMatchPreview( CGraphics* pGraphics, CWindow* pWindow, const char* pIcon, const CString& SpriteType, Match* pMatch )
{
    if ( pMatch )
        ShowPreviewPicture( pGraphics, pWindow, pIcon, SpriteType, pMatch->GetPicture() );
}

void ShowPreviewPicture( CGraphics* pGraphics, CWindow* pWindow, const char* pIcon, const CString& SpriteType, const CString& Picture )
{
    if ( !pGraphics || !pWindow )
        return;
    // Any picture the texture loader reads becomes a sprite type; a match
    // whose picture is missing keeps the icon as it is.
    const bool bThere = IsPreviewPicture( Picture );
    // A sprite type is made once for each name and then used again, so turning back to a scenario
    // does not load its picture twice. It follows that a picture whose content changes needs a new
    // SpriteType name, or the old one stays on show.
    if ( !pGraphics->HasSpriteType( SpriteType ) && bThere )
        pGraphics->CreateSpriteType( SpriteType, Picture );
    // Still missing means that the picture was refused or could not become a sprite type; the icon
    // then keeps its present model.
    if ( !pGraphics->HasSpriteType( SpriteType ) )
        return;
    if ( C3dIcon* pPreview = pWindow->GetIcon( CString( pIcon ) ) )
        pPreview->SetModel( SpriteType, pWindow->GetRoot() );
}

// Draws the position of a save into a picture file and returns its path, or an empty string when
// the name is unsuitable, the folder cannot be made or the drawing fails. OnLoadSavedGame takes
// the empty string as the sign to fall back on the match's own picture.
CString WriteSavePreview( Match& Saved, const CString& FileName )
{
    // The picture is the save's own: saves/previews/<name>.png, drawn anew
    // at each load, so that it shows the position the file holds now.
    std::string Stem = FileName.GetCharPtr();
    // Takes off the ending, so "spring.txt" gives "spring" and in the end
    // "saves/previews/spring.png". A name that is nothing but ".txt" has only four characters and
    // is kept whole, so the stem does not become empty here.
    if ( Stem.size() > 4 && Stem.compare( Stem.size() - 4, 4, ".txt" ) == 0 )
        Stem.resize( Stem.size() - 4 );
    // The stem must be a bare file name: with a separator in it the picture would be written
    // somewhere other than directly in the previews folder.
    if ( Stem.empty() || Stem.find_first_of( "/\\" ) != std::string::npos || Stem == "." || Stem == ".." )
        return CString();
    std::error_code Error;
    std::filesystem::create_directories( "saves/previews", Error );
    const std::string Picture = "saves/previews/" + Stem + ".png";
    // A folder that already exists is no error for create_directories, so Error is set only when
    // the folder could not be made, and then nothing is drawn.
    if ( Error || !WritePositionPicture( Saved, Picture ) )
        return CString();
    return CString( Picture.c_str() );
}

CSinglePlayerSetupScreen::CSinglePlayerSetupScreen( CMainMenu& Menu )
    : _Menu( Menu ), _StartDelegate( this, &CSinglePlayerSetupScreen::Start ),
      _BackDelegate( this, &CSinglePlayerSetupScreen::OnBack ),
      _NextMapDelegate( this, &CSinglePlayerSetupScreen::OnNextMap ),
      _PreviousMapDelegate( this, &CSinglePlayerSetupScreen::OnPreviousMap ),
      _OpenLoadDelegate( this, &CSinglePlayerSetupScreen::OnOpenLoadWindow ),
      _RandomDelegate( this, &CSinglePlayerSetupScreen::OnRandomPlayer ),
      _CancelLoadDelegate( this, &CSinglePlayerSetupScreen::OnCancelLoad ),
      _LoadDelegate( this, &CSinglePlayerSetupScreen::OnLoadSavedGame ),
      _NotSelectedOkDelegate( this, &CSinglePlayerSetupScreen::OnPlayerNotSelectedOk ),
      _TimerDelegate( this, &CSinglePlayerSetupScreen::ApplyTurnTimer ),
      _DifficultyDelegate( this, &CSinglePlayerSetupScreen::ApplyDifficulty ),
      _UsersDelegate( this, &CSinglePlayerSetupScreen::OnUserAdded, &CSinglePlayerSetupScreen::OnUserRemoved, nullptr ),
      _TimerGroup( Menu.GetGraphics(), Menu.GetGui() ), _DifficultyGroup( Menu.GetGraphics(), Menu.GetGui() )
{
    CGui* pGui = _Menu.GetGui();
    CGraphics* pGraphics = _Menu.GetGraphics();
    CClientApplication* pApplication = _Menu.GetApplication();
    TPlayerProfile* pProfile = pApplication ? pApplication->GetCurrentPlayer().Get() : nullptr;

    // The screen owns this session and deletes it at the end of its destructor. The menu is only
    // given the pointer, and the orders that place players are posted through it.
    _pSession = new CSession( CString( "SinglePlayerSetupSession" ), CString( "DontUseThis" ), 2, 666, 32, 0, 0,
                              CVersion( CString() ) );
    _pSession->Connect();
    _Menu.SetGameSession( _pSession );

    _pWindow = pGui->CreateFixedWindow( CString( "SinglePlayerWindow" ), _Menu.GetBackgroundScene() );
    if ( _pWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "StartButton" ) ), &_StartDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "LoadButton" ) ), &_OpenLoadDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "SetupPlayerRandomButton" ) ), &_RandomDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "MapRightArrow" ) ), &_NextMapDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "MapLeftArrow" ) ), &_PreviousMapDelegate );
    }

    _ScenarioFiles = ListScenarioFiles( CString( "Scenario" ) );
    // With one scenario the arrows have nothing to turn to: greyed, and
    // their tooltips say so.
    if ( _pWindow && _ScenarioFiles.size() < 2 )
        for ( const char* pArrow : { "MapLeftArrow", "MapRightArrow" } )
            if ( auto* pButton = dynamic_cast<CButtonStandard*>( _pWindow->GetButton( CString( pArrow ) ) ) )
            {
                pButton->Disable();
                pButton->SetDisabledTooltipText( pGui->Localise( "singleplayersetupscreen", CString( "There is only this one scenario." ) ) );
            }

    CListBoxType* pListType = pGui->GetTypeOf<CListBoxType>( CString( "SelectAvatarDropDown" ) );
    CLayout* pRowLayout = pGui->GetTypeOf<CLayout>( CString( "SinglePlayer_Avatar_Layout" ) );
    CPositionType* pListPosition = pGui->GetTypeOf<CPositionType>( CString( "SinglePlayer_Avatar_Position" ) );

    _pSetupUsers = std::make_unique<CSetupUserList>( _pSession->GetName(), &_Menu.GetPlayerRepository(), pProfile );
    // The list is a plain pointer because the GUI manager deletes it after Close. The position
    // given here comes from the list box type and is replaced further down when the layout has a
    // position of its own.
    _pNationList = new CSelectNationList( pGraphics, _pSetupUsers.get(), pGui,
                                          pListType ? pListType->GetPosition() : CPoint16(),
                                          pListType ? pListType->GetOrientation() : 0, _pSession );
    pGui->PushObject( _pNationList );

    // This first load is made for its map, whose nations the rows and the player window need. The
    // radio groups have no buttons yet, so no timer or difficulty is applied by it.
    LoadScenario();

    TMap* pMap = _pMatch ? _pMatch->GetMap() : nullptr;
    const std::vector<TNation*> Nations = pMap ? pMap->GetNations() : std::vector<TNation*>();
    _pSelectPlayerWindow = std::make_unique<CSelectPlayerWindow>(
        pGui, pGraphics, &_Menu.GetPlayerRepository(), _Menu.GetBackgroundScene(), _Menu.GetAvatarScene(),
        _pSetupUsers.get(), _pNationList, Nations.empty() ? nullptr : Nations.front() );

    // One row per nation with the repository's players in order; a nation
    // beyond the players starts with nobody.
    const CList<TPlayer*>& Players = _Menu.GetPlayerRepository().GetPlayers();
    CList<TPlayer*>::CNode* pPlayerNode = Players.GetHead();
    for ( TNation* pNation : Nations )
    {
        // With seven nations and five players, the first five rows take the players in repository
        // order and the last two get the null player object, not a null pointer.
        TPlayer* pPlayer = pPlayerNode ? pPlayerNode->_Value : TPlayer::Null();
        if ( pPlayerNode )
            pPlayerNode = pPlayerNode->_pNext;
        _pNationList->AddItem( new CAvatarSelectionOption(
            pRowLayout, pNation, pPlayer, pGui, pGraphics, _pNationList, pMap, &_Menu.GetPlayerRepository(),
            &_Menu.GetAvatarRepository(), _pSetupUsers.get(), _Menu.GetView(), _Menu.GetAvatarScene(),
            _pSelectPlayerWindow.get() ) );
    }

    // Hooked before the person is added below, so that OnUserAdded hears of it and can enter the
    // profile in the nation list.
    _Hookups.Hook<CSetupUserListListener>( &_pSetupUsers->GetListeners(), &_UsersDelegate );

    if ( pProfile )
    {
        // The application keeps the person's profile; the players that
        // share it must not delete it with themselves.
        pProfile->SetOwned( false );
        // The settings keep the avatar's place in the list.
        const int nAvatar = pApplication->GetGameSettings() ? pApplication->GetGameSettings()->GetAvatar() : 0;
        const std::vector<TAvatar*>& Avatars = _Menu.GetAvatarRepository().GetAvatars();
        // An index outside the list gives no avatar: with 12 avatars, 0 to 11 are valid, and 12 or
        // -1 falls back to the avatar name in the profile and the id 1.
        TAvatar* pAvatar = nAvatar >= 0 && size_t( nAvatar ) < Avatars.size() ? Avatars[size_t( nAvatar )] : nullptr;
        // Players name their avatar's model ("Owl3D"); the repository names the avatar.
        TStandardPlayer Me( pProfile->GetName(), pAvatar ? pAvatar->GetName() + CString( "3D" ) : pProfile->GetAvatarName(),
                            pAvatar ? pAvatar->GetId() : TNumericId( 1 ), CString(), pProfile, PLAYERTYPE_NEW );
        _pSession->PostOrder( new CAddHumanPlayerToGameCommand( _pSetupUsers.get(), &Me, _pSession->GetName() ) );
    }

    CFixedWindow* pNotSelected = pGui->CreateFixedWindow( CString( "PlayerNotSelected" ), _Menu.GetBackgroundScene() );
    _pNotSelectedWindow = pNotSelected;
    if ( pNotSelected )
    {
        _pNotSelectedWindow->Hide();
        // It asks to be read and confirmed: nothing behind it takes a click.
        pNotSelected->SetCapturesInput( true );
        _Hookups.Hook<CButtonListener>( _pNotSelectedWindow->GetButton( CString( "OK_Button" ) ), &_NotSelectedOkDelegate );
    }

    // The load window's type centres it on the screen.
    _pLoadWindow = pGui->CreateFixedWindow( CString( "LoadWindow" ), _Menu.GetBackgroundScene() );
    if ( _pLoadWindow )
        _pLoadWindow->Hide();

    if ( pListPosition )
    {
        // The position type works the place out from the current screen size, which the fixed
        // coordinates of the list box type do not.
        const CPoint At = pListPosition->Place( pGraphics->GetScreenSize() );
        _pNationList->SetPosition( CPoint16( int16_t( At.x ), int16_t( At.y ) ) );
    }

    CLayout* pLoadLayout = pGui->GetTypeOf<CLayout>( CString( "LoadWindowLayout" ) );
    CPositionType* pFileListPosition = pLoadLayout ? pLoadLayout->GetPosition( CString( "FileList" ) ) : nullptr;
    const CPoint FileListAt = pFileListPosition ? pFileListPosition->GetPosition() : CPoint();
    _pFileList = CreateFileListBox( pGui, pGraphics, CString( "LoadListing" ),
                                    CPoint16( int16_t( FileListAt.x ), int16_t( FileListAt.y ) ), CString( "LoadListScrollbar" ) );
    if ( _pFileList )
    {
        // The file list is a GUI object of its own and not a child of the load window, so it is
        // hidden, shown and closed separately everywhere.
        _pFileList->Hide();
        pGui->AddObject( _pFileList );
    }
    if ( _pLoadWindow )
    {
        _Hookups.Hook<CButtonListener>( _pLoadWindow->GetButton( CString( "CancelButton" ) ), &_CancelLoadDelegate );
        _Hookups.Hook<CButtonListener>( _pLoadWindow->GetButton( CString( "LoadButton" ) ), &_LoadDelegate );
    }

    // The group is filled and its first choice made before the listener is hooked. That choice
    // reaches the match through the LoadScenario call below, not through the delegate.
    BuildGroup( _TimerGroup, TIMER_BUTTONS, "RulesTurnTimerLongButton" );
    _Hookups.Hook<CRadioButtonGroupListener>( &_TimerGroup, &_TimerDelegate );
    BuildGroup( _DifficultyGroup, DIFFICULTY_BUTTONS, "RulesAIDifficultyHardButton" );
    _Hookups.Hook<CRadioButtonGroupListener>( &_DifficultyGroup, &_DifficultyDelegate );

    // Loads the scenario again now that both groups have a selection: the fresh match takes Long
    // as timer mode 2 and Hard as difficulty 2, which the first load could not do.
    LoadScenario();
}

// Tears down in the order of use: listeners first, then the objects that hold pointers to the user
// list, then the list itself, and the session last. GUI objects are closed and not deleted here.
CSinglePlayerSetupScreen::~CSinglePlayerSetupScreen()
{
    ClearFileList();
    _Hookups.Unhook();
    // The nation list stops hearing the user list before the user list goes;
    // the manager deletes the closed list later.
    if ( _pNationList )
    {
        _pNationList->DetachFromUsers();
        _pNationList->Close();
    }
    // The player window was given the raw pointer to the user list, so it must go before the list
    // does.
    _pSelectPlayerWindow.reset();
    _pSetupUsers.reset();
    if ( _pFileList )
        _pFileList->Close();
    for ( CWindow* pWindow : { _pLoadWindow, _pNotSelectedWindow, _pWindow } )
        if ( pWindow )
            pWindow->Close();
    // Cleared only while the menu still holds this session; another one set in the meantime must
    // stay.
    if ( _Menu.GetGameSession() == _pSession )
        _Menu.SetGameSession( nullptr );
    delete _pSession;
}

// Puts the named check boxes into the group and selects one of them. Names the window lacks are
// skipped, and without a window the group stays empty, in which case ApplyGroup changes nothing.
void CSinglePlayerSetupScreen::BuildGroup( CRadioButtonGroup& Group, const char* const* pNames, const char* pSelected )
{
    if ( !_pWindow )
        return;
    for ( const char* const* ppName = pNames; *ppName; ++ppName )
        if ( CCheckBox* pBox = _pWindow->GetCheckBox( CString( *ppName ) ) )
            Group.AddButton( pBox, CString( *ppName ) );
    Group.Select( CString( pSelected ) );
}

// Finds the selected button and writes its position in pNames to the match, as timer mode or as
// difficulty. It serves both when the person presses a button and when LoadScenario has made a new
// match.
void CSinglePlayerSetupScreen::ApplyGroup( CRadioButtonGroup& Group, const char* const* pNames, bool bTimer )
{
    if ( !_pMatch )
        return;
    int nValue = 0;
    for ( const char* const* ppName = pNames; *ppName; ++ppName, ++nValue )
    {
        CCheckBoxBase* pBox = Group.GetButton( CString( *ppName ) );
        // The test for null comes first because a missing button and an empty selection would
        // otherwise compare equal and set a value nobody chose.
        if ( pBox && pBox == Group.GetSelected() )
        {
            if ( bTimer )
                _pMatch->GetPhaseSeconds().SetTimerMode( nValue );
            else
                _pMatch->SetDifficulty( nValue );
        }
    }
}

void CSinglePlayerSetupScreen::ApplyTurnTimer()
{
    ApplyGroup( _TimerGroup, TIMER_BUTTONS, true );
}

void CSinglePlayerSetupScreen::ApplyDifficulty()
{
    ApplyGroup( _DifficultyGroup, DIFFICULTY_BUTTONS, false );
}

// Replaces the match with the scenario at _nScenario and brings the preview, texts and radio
// choices into line with it. Anything loaded from a save before is dropped.
void CSinglePlayerSetupScreen::LoadScenario()
{
    _pMatch.reset();
    // Without scenario files there is no name to index, so an empty match is made and its texts
    // shown; the preview and the radio choices are passed over.
    if ( _ScenarioFiles.empty() )
    {
        _pMatch = std::make_unique<Match>( &_Menu.GetMapRepository(), &_Menu.GetPlayerRepository() );
        ShowMapInfo();
        return;
    }
    _pMatch = ReadMatch( _Menu, CString( "Scenario//" ) + _ScenarioFiles[size_t( _nScenario )] );
    // The sprite type is named after the index, so each scenario keeps its own picture: index 2
    // uses "Match2".
    ShowMatchPreview( _Menu.GetGraphics(), _pWindow, "SinglePlayerMapPreview", CString( "Match" ) + CString( _nScenario ), _pMatch.get() );
    ShowMapInfo();
    // A match just read knows nothing of the buttons, so the choices on show are written into it
    // again after every change of scenario.
    ApplyTurnTimer();
    ApplyDifficulty();
}

void CSinglePlayerSetupScreen::ShowMapInfo()
{
    if ( !_pMatch )
        return;
    SetText( _pWindow, "MapNameText", _pMatch->GetLocalisedName() );
    // The turn counts its years from the match's visual start year: turn year 3 with a start year
    // of 1900 is shown as 1903.
    SetText( _pWindow, "MapYearText", CString( _pMatch->GetTurn().GetYear() + _pMatch->GetVisualStartYear() ) );
    SetText( _pWindow, "MapTurnText", _pMatch->GetTurn().GetSeasonName() );
    SetText( _pWindow, "MapDescriptionText", _pMatch->GetLocalisedDescription() );
}

void CSinglePlayerSetupScreen::OnNextMap()
{
    const int nCount = static_cast<int>( _ScenarioFiles.size() );
    // Wraps round at the end: with three scenarios 2 is followed by 0. With no files the index
    // becomes 0 as well.
    _nScenario = _nScenario + 1 < nCount ? _nScenario + 1 : 0;
    LoadScenario();
}

void CSinglePlayerSetupScreen::OnPreviousMap()
{
    const int nCount = static_cast<int>( _ScenarioFiles.size() );
    // Wraps the other way: with three scenarios 0 is followed by 2. The max keeps the index at 0
    // when the list is empty, where nCount - 1 would be -1.
    _nScenario = _nScenario > 0 ? _nScenario - 1 : std::max( 0, nCount - 1 );
    LoadScenario();
}

void CSinglePlayerSetupScreen::ClearFileList()
{
    if ( _pFileList )
        _pFileList->DeleteAll();
}

// Undoes what OnOpenLoadWindow did to the screen, including bringing back the nation list. It
// leaves the rows in place, so callers that want them gone call ClearFileList too.
void CSinglePlayerSetupScreen::HideLoadWindow()
{
    if ( _pFileList )
        _pFileList->Hide();
    if ( _pLoadWindow )
        _pLoadWindow->Hide();
    if ( _pNationList )
        _pNationList->Show();
}

void CSinglePlayerSetupScreen::OnOpenLoadWindow()
{
    Play( SOUND_OPEN );
    // The nation figures stand where the window opens: they would be drawn
    // over it and take the clicks meant for its rows.
    if ( _pNationList )
        _pNationList->Hide();
    // The window comes to the front before its rows are made, so that the
    // rows are drawn over it.
    if ( _pLoadWindow )
    {
        _pLoadWindow->Show();
        _pLoadWindow->BringToFront();
    }
    // The rows are made anew at each opening, so that saves written or removed since then are
    // shown correctly and none appears twice.
    ClearFileList();
    if ( !_pFileList )
        return;
    _pFileList->Show();
    // SaveDetail reads every save in full to name its nation and date, so opening the window takes
    // longer the more saves there are.
    if ( CSystemConfig* pConfig = GetSystemConfig() )
        for ( const CString& Name : pConfig->FindFiles( CString( "saves" ) ) )
            _pFileList->AddItem( new CSavedGameOption( Name, SavedGameName( Name ), SaveDetail( Name ), _Menu.GetGui(), _pFileList ) );
    ShowWhetherThereAreSaves( _pLoadWindow, _Menu.GetGui(), !_pFileList->GetItems().empty() );
}

CString CSinglePlayerSetupScreen::SaveDetail( const CString& FileName ) const
{
    // The nation played, the season and year, and when the file was written
    // (a file that does not read as a game has the time alone).
    std::unique_ptr<Match> pSaved = TryReadMatch( _Menu, CString( "saves/" ) + FileName );
    const TNation* pNation = pSaved ? SavedNation( *pSaved ) : nullptr;
    // The nation's name is localised while pSaved is still alive, since pNation was found through
    // that match.
    return SavedGameDetail( pSaved.get(), pNation ? _Menu.GetGui()->Localise( "gamemodel\\nation.cpp", pNation->GetName() ) : CString(),
                            std::string( "saves/" ) + FileName.GetCharPtr() );
}

// Makes the chosen save the match to be started, then posts orders that give the rows the players
// of the save. The radio choices are not applied, so the match keeps the timer and difficulty it
// was read with until a button is pressed.
void CSinglePlayerSetupScreen::OnLoadSavedGame()
{
    const std::vector<CGameEntryCheckboxOption*> Chosen = _pFileList ? _pFileList->GetSelected() : std::vector<CGameEntryCheckboxOption*>();
    // Exactly one row must be selected. None or several is refused with a sound, and the window
    // closes with the present match unchanged.
    if ( Chosen.size() != 1 )
    {
        Play( SOUND_REFUSED );
        HideLoadWindow();
        return;
    }
    Play( SOUND_LOAD );
    // The name is copied out now because ClearFileList deletes the row it comes from.
    const CString Name = Chosen.front()->GetText();
    bool bRead = false;
    _pMatch = ReadMatch( _Menu, CString( "saves/" ) + Name, &bRead );
    ShowMapInfo();
    // The preview shows the saved position, not the scenario's start; each
    // load draws it anew under a name of its own (a save of the same name
    // may hold another position by now).
    static int s_nPreviews = 0;
    // A file that did not read left an empty match with no position worth drawing, so the picture
    // is tried only after a good read.
    const CString Position = bRead ? WriteSavePreview( *_pMatch, Name ) : CString();
    if ( !Position.IsEmpty() )
        ShowPreviewPicture( _Menu.GetGraphics(), _pWindow, "SinglePlayerMapPreview",
                            CString( "Position" ) + CString( ++s_nPreviews ) + CString( "saves/" ) + Name, Position );
    else
        ShowMatchPreview( _Menu.GetGraphics(), _pWindow, "SinglePlayerMapPreview", CString( "Match" ) + CString( "saves/" ) + Name, _pMatch.get() );
    ClearFileList();
    HideLoadWindow();
    // The person's nation is taken first and the computer players after it;
    // TakeSavedComputerPlayers relies on that order.
    TakeSavedNation();
    TakeSavedComputerPlayers();
}

// Gives each nation of the save back to the computer player who held it, leaving out the person's
// own nation. Only players the repository still has as computer players are used; for others the
// row stays as it is.
void CSinglePlayerSetupScreen::TakeSavedComputerPlayers()
{
    if ( !_pMatch || !_pNationList )
        return;
    const TNation* pMine = SavedNation( *_pMatch );
    TPlayerRepository& Players = _Menu.GetPlayerRepository();
    for ( const TParticipant* pParticipant : _pMatch->GetParticipants() )
    {
        const TNation* pNation = pParticipant ? pParticipant->GetNation() : nullptr;
        const TPlayer* pSaved = pParticipant ? pParticipant->GetPlayer() : nullptr;
        // Nations are compared by name here and in the rows below, since the rows were built from
        // the scenario's map and not from this match.
        if ( !pNation || !pSaved || ( pMine && pNation->GetName() == pMine->GetName() ) )
            continue;
        TPlayer* pComputer = Players.FindPlayer( pSaved->GetName() );
        if ( pComputer == TPlayer::Null() || !pComputer || pComputer->GetType() != PLAYERTYPE_COMPUTER )
            continue;
        // Posted after the person's own choice, so that a nation the person
        // leaves for the saved one goes to its saved player too.
        for ( CAvatarSelectionOption* pRow : _pNationList->GetAvatarRows() )
            if ( pRow->GetNation() && pRow->GetNation()->GetName() == pNation->GetName() && pRow->GetPlayer() != pComputer )
                _pSession->PostOrder( new CSelectPlayerCommand( _pSetupUsers.get(), pComputer, pRow->GetNation()->GetNumericId(),
                                                                _pSession->GetName() ) );
    }
}

// Takes the saved nation for the person by the same path as a click on its portrait, so the usual
// rules for choosing a nation apply. If no nation can be told from the save, the present choice
// stays.
void CSinglePlayerSetupScreen::TakeSavedNation()
{
    if ( !_pMatch || !_pNationList )
        return;
    const TNation* pNation = SavedNation( *_pMatch );
    if ( !pNation )
        return;
    for ( CAvatarSelectionOption* pRow : _pNationList->GetAvatarRows() )
        if ( pRow->GetNation() && pRow->GetNation()->GetName() == pNation->GetName() )
            pRow->OnPortraitClicked();
}

const TNation* CSinglePlayerSetupScreen::SavedNation( const Match& Saved ) const
{
    // The nation the save was played with: the one its participant under
    // the person's name held, or else the one no computer player of the
    // players folder held.
    const CString Me = _pSetupUsers && _pSetupUsers->GetLocalProfile() ? _pSetupUsers->GetLocalProfile()->GetName() : CString();
    // Tells whether a computer player of that name is in the repository. The saved player's own
    // type is not consulted.
    auto IsComputer = [this]( const CString& Name ) {
        const CList<TPlayer*>& Players = _Menu.GetPlayerRepository().GetPlayers();
        for ( CList<TPlayer*>::CNode* pNode = Players.GetHead(); pNode; pNode = pNode->_pNext )
            if ( pNode->_Value && pNode->_Value->GetType() == PLAYERTYPE_COMPUTER && pNode->_Value->GetName() == Name )
                return true;
        return false;
    };
    const TNation* pMine = nullptr;
    const TNation* pUnknown = nullptr;
    for ( const TParticipant* pParticipant : Saved.GetParticipants() )
    {
        const TPlayer* pPlayer = pParticipant ? pParticipant->GetPlayer() : nullptr;
        if ( !pPlayer || !pParticipant->GetNation() )
            continue;
        // A match on the person's name always wins, wherever it stands in the list. Otherwise the
        // first participant unknown as a computer player counts: a save holding two computer
        // players and one unfamiliar name yields that third one's nation.
        if ( !Me.IsEmpty() && pPlayer->GetName() == Me )
            pMine = pParticipant->GetNation();
        else if ( !pUnknown && !IsComputer( pPlayer->GetName() ) )
            pUnknown = pParticipant->GetNation();
    }
    return pMine ? pMine : pUnknown;
}

// Only the window and its rows go; _pMatch is not touched, so what was on show before remains
// ready to start.
void CSinglePlayerSetupScreen::OnCancelLoad()
{
    Play( SOUND_CANCEL );
    ClearFileList();
    HideLoadWindow();
}

// Deals the repository's computer players out at random to the rows a computer player holds. Rows
// of people and rows without a player are left alone.
void CSinglePlayerSetupScreen::OnRandomPlayer()
{
    std::vector<TPlayer*> Candidates;
    const CList<TPlayer*>& Players = _Menu.GetPlayerRepository().GetPlayers();
    for ( CList<TPlayer*>::CNode* pNode = Players.GetHead(); pNode; pNode = pNode->_pNext )
        if ( pNode->_Value && pNode->_Value->GetType() == PLAYERTYPE_COMPUTER )
            Candidates.push_back( pNode->_Value );
    for ( CAvatarSelectionOption* pRow : _pNationList->GetAvatarRows() )
    {
        // Fewer computer players than computer rows: the rest keep theirs.
        if ( Candidates.empty() )
            break;
        TPlayer* pPlayer = pRow->GetParticipantRecord().GetFirstPlayer();
        if ( !pPlayer || pPlayer->GetType() != PLAYERTYPE_COMPUTER || !pRow->GetNation() )
            continue;
        // Each player drawn is taken out, so none is dealt twice in one press: with five
        // candidates a random number of 13 picks index 3, and four remain for the next row.
        const size_t r = static_cast<size_t>( std::rand() ) % Candidates.size();
        TPlayer* pChosen = Candidates[r];
        Candidates.erase( Candidates.begin() + static_cast<std::ptrdiff_t>( r ) );
        _pSession->PostOrder( new CSelectPlayerCommand( _pSetupUsers.get(), pChosen, pRow->GetNation()->GetNumericId(),
                                                        _pSession->GetName() ) );
    }
}

// Starts the game if the person holds a nation; otherwise it shows the message window and leaves
// the setup as it was.
void CSinglePlayerSetupScreen::Start()
{
    std::vector<TParticipantRecord> Records;
    bool bPersonPlaced = false;
    for ( CAvatarSelectionOption* pRow : _pNationList->GetAvatarRows() )
    {
        // The records are gathered in row order, and a local human as first player in any of them
        // is enough to count the person as placed.
        Records.push_back( pRow->GetParticipantRecord() );
        if ( Records.back().GetFirstPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN )
            bPersonPlaced = true;
    }
    if ( !bPersonPlaced || !_pMatch )
    {
        if ( _pNotSelectedWindow )
        {
            // The figures would stand over the message and take its clicks.
            _pNationList->Hide();
            _pNotSelectedWindow->Show();
            _pNotSelectedWindow->BringToFront();
        }
        return;
    }
    _Menu.OnRequest( false );
    _pNationList->Hide();
    const CSessionInfo Info( CString( "MapControllerSession" ), CString( "localhost" ), 1632,
                             CString( "SinglePlayerCampaignGame" ), 0, 0, 2, 1, CVersion( CString() ) );
    // The participants chosen on this screen are built into the match before it is handed over,
    // for a saved game as well as for a scenario.
    _pMatch->BuildParticipants( Records );
    // release gives the match up without deleting it, so _pMatch is null from here on.
    // ShowMapInfo, ApplyGroup and the methods that take players from a save test for that.
    _Menu.StartLocalGame( _pMatch.release(), &Info );
}

void CSinglePlayerSetupScreen::OnBack()
{
    _pNationList->Hide();
    _Menu.OnRequest( true );
}

// Brings the nation list back, which Start hid so that the message could be read and clicked.
void CSinglePlayerSetupScreen::OnPlayerNotSelectedOk()
{
    if ( _pNotSelectedWindow )
        _pNotSelectedWindow->Hide();
    if ( _pNationList )
        _pNationList->Show();
}

// Called through the user list's listener, and keeps the people offered by the nation list in step
// with that list.
void CSinglePlayerSetupScreen::OnUserAdded( TPlayer* pPlayer )
{
    if ( pPlayer )
        _pNationList->AddUser( pPlayer->GetProfile() );
}

void CSinglePlayerSetupScreen::OnUserRemoved( TPlayer* pPlayer )
{
    // People are removed by profile name, so a player without a profile has nothing to look up and
    // is ignored.
    if ( pPlayer && pPlayer->GetProfile() )
        _pNationList->RemoveUser( pPlayer->GetProfile()->GetName() );
}
