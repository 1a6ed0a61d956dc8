/*
 * Builds the campaign menu from a file of chapters and turns the chosen one into a running game.
 * The constructor reads the chapters, opens a setup session and posts an order that registers the
 * current person there. Start depends on that order having taken effect: it looks the person up
 * again by name in the menu's player repository, seats them in the chapter's match through
 * SeatPerson and hands the match to the menu. A chapter is known by its index in the chapter list,
 * which the drop-down rows carry as their value.
 */
#include "gameentry/campaignsetupscreen.h"

#include "adjudication/match.h"
#include "clientbase/clientapplication.h"
#include "clientbase/gamesettings.h"
#include "foundation/log.h"
#include "foundation/version.h"
#include "gamecommands/setupuserlist.h"
#include "gameentry/mainmenu.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/map.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerprofile.h"
#include "gamemodel/playerrepository.h"
#include "graphics/graphics.h"
#include "gui/dropdownmenutype.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/window.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "panels/chapterlist.h"
#include "system/systemconfig.h"

namespace
{
const char* const ROW_TYPE = "SandboxDropdownMember";

// The repository's avatar of the id; null when it has none.
TAvatar* AvatarOfId( const TAvatarRepository& Avatars, const TNumericId& Id )
{
    // Ids are compared, not pointers, so an avatar object that a scenario made for itself still
    // leads to the repository's own object with the same id.
    for ( TAvatar* pAvatar : Avatars.GetAvatars() )
        if ( pAvatar && pAvatar->GetId() == Id )
            return pAvatar;
    return nullptr;
}
} // namespace

CCampaignSetupScreen::CCampaignSetupScreen( CMainMenu& Menu, const CString& CampaignFile )
    : _Menu( Menu ), _StartDelegate( this, &CCampaignSetupScreen::Start ),
      _BackDelegate( this, &CCampaignSetupScreen::OnBack ),
      _pChapterList( std::make_unique<CChapterList>( &Menu.GetMapRepository(), &Menu.GetPlayerRepository() ) )
{
    // Every chapter loads its scenario while the file is read, named in the
    // reading session of the front end.
    if ( CSystemConfig* pConfig = GetSystemConfig() )
        pConfig->SetThreadString( CString( "SessionName" ), CString( "UNNAMED_SESSION" ) );
    _pChapterList->ReadFile( CampaignFile );

    // The screen owns this session through a plain pointer and deletes it in the destructor; the
    // menu is given the same pointer.
    _pSession = new CSession( CString( "CampaignSetupSession" ), CString( "DontUseThisSucker" ), 2, 666, 32, 0, 0,
                              CVersion( CString() ) );
    _pSession->Connect();
    _Menu.SetGameSession( _pSession );

    CGui* pGui = _Menu.GetGui();
    _pWindow = pGui->CreateFixedWindow( CString( "CampaignWindow" ), _Menu.GetBackgroundScene() );
    if ( _pWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "StartButton" ) ), &_StartDelegate );
    }

    auto* pType = pGui->GetTypeOf<CDropDownMenuType>( CString( "CampaignChapterDropDown" ) );
    MORVANE_ASSERT( pType != nullptr );
    if ( pType )
    {
        const CPoint Screen = _Menu.GetGraphics()->GetScreenSize();
        _pChapters = std::make_unique<CDropDownMenu<CGameEntryOption>>( pGui, *pType, Screen.x, Screen.y );
        const auto& Chapters = _pChapterList->GetChapters();
        // The row's value is the chapter's index, so the third chapter carries 2. Start uses it on
        // the same vector, so the chapters must keep their order while the drop-down exists.
        for ( size_t i = 0; i < Chapters.size(); ++i )
            _pChapters->AddItem( new CGameEntryOption( CString( ROW_TYPE ), uint16_t( i ),
                                                       pGui->Localise( "textboxtype", Chapters[i]->GetName() ), pGui ) );
        _pChapters->Show();
    }

    CClientApplication* pApplication = _Menu.GetApplication();
    TPlayerProfile* pProfile = pApplication ? pApplication->GetCurrentPlayer().Get() : nullptr;
    _pSetupUsers = std::make_unique<CSetupUserList>( _pSession->GetName(), &_Menu.GetPlayerRepository(), pProfile );
    if ( pProfile )
    {
        // The application keeps the person's profile; the players that
        // share it must not delete it with themselves.
        pProfile->SetOwned( false );
        const int nAvatar = _Menu.GetProfile()._nAvatar;
        const std::vector<TAvatar*>& Avatars = _Menu.GetAvatarRepository().GetAvatars();
        // The profile's avatar number is an index into the repository's vector, not an id. With 8
        // avatars, 7 picks the last one, while 8 or -1 gives null, and the person is then
        // registered with the profile's avatar name and id 1.
        TAvatar* pAvatar = nAvatar >= 0 && size_t( nAvatar ) < Avatars.size() ? Avatars[size_t( nAvatar )] : nullptr;
        TStandardPlayer Me( pProfile->GetName(), pAvatar ? pAvatar->GetName() + CString( "3D" ) : pProfile->GetAvatarName(),
                            pAvatar ? pAvatar->GetId() : TNumericId( 1 ), CString(), pProfile, PLAYERTYPE_NEW );
        // The person is posted under the profile's name, which is the key Start searches by, and
        // as PLAYERTYPE_NEW.
        _pSession->PostOrder( new CAddHumanPlayerToGameCommand( _pSetupUsers.get(), &Me, _pSession->GetName() ) );
    }
}

CCampaignSetupScreen::~CCampaignSetupScreen()
{
    // The buttons must let go of the delegates first, because the delegates are members and die
    // with the screen.
    _Hookups.Unhook();
    if ( _pChapters )
    {
        _pChapters->CloseWidgets();
        _pChapters->DeleteAll();
        _pChapters.reset();
    }
    // The menu would otherwise keep a pointer to the session deleted below. A different session
    // set in the meantime is left alone.
    if ( _Menu.GetGameSession() == _pSession )
        _Menu.SetGameSession( nullptr );
    if ( _pWindow )
        _pWindow->Close();
    _pSetupUsers.reset();
    delete _pSession;
    _pChapterList.reset();
}

bool CCampaignSetupScreen::SeatPerson( Match& Match, TPlayer* pPerson, TAvatar* pPersonAvatar,
                                       TAvatarRepository& Avatars )
{
    // The scenario's records keep alive the players and avatars the scenario
    // made for itself; the copies taken here carry them into the new set.
    const TParticipantSet* pSet = Match.GetParticipantSet();
    if ( !pSet )
        return false;
    std::vector<TParticipantRecord> Records = pSet->GetRecords();
    bool bAnyLocal = false;
    for ( TParticipantRecord& Record : Records )
    {
        // If the scenario marks several records as local, the same person replaces the player in
        // each of them.
        if ( !Record.IsLocalPlayer() )
            continue;
        bAnyLocal = true;
        // The scenario's avatar is swapped for the repository's avatar of the same id. With no
        // avatar in the record or no match in the repository, the person's own is used, which may
        // itself be null when Start finds none for the person's id.
        TAvatar* pAvatar = Record.GetAvatar() ? AvatarOfId( Avatars, Record.GetAvatar()->GetId() ) : nullptr;
        Record = TParticipantRecord( pPerson, Record.GetNation(), pAvatar ? pAvatar : pPersonAvatar, Match.GetMap(),
                                     Match.GetPlayerRepository() );
        // The record built above replaces the one that carried the mark, so the mark is set again;
        // the loop after BuildParticipants reads it.
        Record.SetLocalPlayer( true );
    }
    // Only the copied records have been touched up to here, so returning needs no undoing in the
    // match.
    if ( !bAnyLocal )
        return false;
    Match.BuildParticipants( Records );
    // The marks are carried over by position, so this relies on BuildParticipants keeping the
    // order of the records. The double bound covers lists of different length.
    for ( size_t i = 0; i < Match.GetParticipants().size() && i < Records.size(); ++i )
        Match.GetParticipants()[i]->SetLocalPlayer( Records[i].IsLocalPlayer() );
    return true;
}

// The checks all come before the menu is told anything, so a start that fails leaves the screen
// open for another choice.
void CCampaignSetupScreen::Start()
{
    CGameEntryOption* pChosen = _pChapters ? _pChapters->GetFirstSelected() : nullptr;
    const auto& Chapters = _pChapterList->GetChapters();
    if ( !pChosen || pChosen->GetValue() >= Chapters.size() )
        return;
    CChapter& Chapter = *Chapters[pChosen->GetValue()];
    Match* pMatch = Chapter.GetMatch();
    if ( !pMatch || !pMatch->GetMap() )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Chapter " << Chapter.GetName() << ": its scenario "
                                          << Chapter.GetScenario() << " does not read" << std::endl;
        return;
    }

    CClientApplication* pApplication = _Menu.GetApplication();
    TPlayerProfile* pProfile = pApplication ? pApplication->GetCurrentPlayer().Get() : nullptr;
    TPlayer* pPerson = pProfile ? _Menu.GetPlayerRepository().FindPlayer( pProfile->GetName() ) : TPlayer::Null();
    // A missing player can be a null pointer or the TPlayer::Null() object, so both are tested.
    // The type test lets through only a person who has become PLAYERTYPE_LOCAL_HUMAN since being
    // posted as PLAYERTYPE_NEW.
    if ( !pPerson || pPerson == TPlayer::Null() || pPerson->GetType() != PLAYERTYPE_LOCAL_HUMAN )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Chapter " << Chapter.GetName() << ": the person is not registered"
                                          << std::endl;
        return;
    }
    // A game with nobody in it cannot be played.
    if ( pMatch->GetParticipants().empty() )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Chapter " << Chapter.GetName() << ": its scenario "
                                          << Chapter.GetScenario() << " seats nobody" << std::endl;
        return;
    }
    TAvatarRepository& Avatars = _Menu.GetAvatarRepository();
    SeatPerson( *pMatch, pPerson, AvatarOfId( Avatars, pPerson->GetAvatarId() ), Avatars );

    // False here, where OnBack passes true, because the match now refers to the registered person,
    // who has to stay. Members are still used below, so this call must not destroy the screen on
    // the spot.
    _Menu.OnRequest( false );
    if ( _pChapters )
        _pChapters->Hide();
    const CSessionInfo Info( CString( "MapControllerSession" ), CString( "localhost" ), 1632,
                             CString( "SinglePlayerCampaignGame" ), 0, 0, 2, 1, CVersion( CString() ) );
    // The game owns the match from here on; the chapter keeps none.
    _Menu.StartLocalGame( Chapter.ReleaseMatch().release(), &Info );
}

void CCampaignSetupScreen::OnBack()
{
    if ( _pChapters )
        _pChapters->Hide();
    // The person registered here leaves with the screen.
    _Menu.OnRequest( true );
}
