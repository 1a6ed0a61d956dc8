/*
 * Puts the tutorial's lessons on the buttons of a window and turns a click into a running game.
 * The constructor pairs the chapter files with the buttons by place and hooks one delegate per
 * lesson, which calls StartChapter with that place. StartChapter loads the scenario into a match,
 * reads the script against it, seats the players and passes the match to the main menu. Until that
 * hand-over the match is held locally, so a lesson that fails to load is logged and leaves the
 * screen as it was.
 */
#include "gameentry/tutorialsetupscreen.h"

#include "adjudication/match.h"
#include "clientbase/clientapplication.h"
#include "clientbase/gamesettings.h"
#include "foundation/log.h"
#include "foundation/version.h"
#include "gameentry/mainmenu.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerprofile.h"
#include "gamemodel/playerrepository.h"
#include "gui/button.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "network/sessioninfo.h"
#include "panels/chapterlist.h"
#include "panels/tutorial.h"
#include "system/systemconfig.h"

CTutorialSetupScreen::CTutorialSetupScreen( CMainMenu& Menu )
    : _Menu( Menu ), _BackDelegate( this, &CTutorialSetupScreen::OnBack ),
      _pChapterSetup( std::make_unique<CChapterSetup>( CString( "Tutorial" ) ) )
{
    CGui* pGui = _Menu.GetGui();
    _pWindow = pGui->CreateFixedWindow( CString( "TutorialWindow" ), _Menu.GetBackgroundScene() );
    // Without the window no lesson is listed, so StartChapter returns at its range check for every
    // place.
    if ( !_pWindow )
        return;
    _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "TutorialBackButton" ) ), &_BackDelegate );

    // A lesson beyond the window's buttons is left out; a button without a
    // lesson is hidden.
    for ( size_t i = 0; i < CHAPTER_BUTTONS; ++i )
    {
        CButton* pButton = _pWindow->GetButton( ChapterButtonName( i ) );
        CTextBox* pLabel = _pWindow->GetTextBox( ChapterButtonName( i ) + CString( "Label" ) );
        if ( i >= _pChapterSetup->GetChapters().size() )
        {
            pButton->Hide();
            if ( pLabel )
                pLabel->Hide();
            if ( CTextBox* pDone = _pWindow->GetTextBox( ChapterButtonName( i ) + CString( "Done" ) ) )
                pDone->HideText();
            // Once the chapters run out they stay out for the remaining buttons, so _ChapterFiles
            // is filled without gaps and a button's place is also its index there.
            continue;
        }
        // A borrowed pointer: _pChapterSetup owns the file, so it has to live as long as the list
        // is used.
        CTutorialChapterFile* pFile = _pChapterSetup->GetChapters()[i].get();
        _ChapterFiles.push_back( pFile );
        if ( pLabel )
            pLabel->SetText( pGui->Localise( "textboxtype", pFile->GetName() ) );
        // A lesson played to its end is marked done beside its button.
        if ( CTextBox* pDone = _pWindow->GetTextBox( ChapterButtonName( i ) + CString( "Done" ) ) )
        {
            // Without settings the lesson counts as not finished and its mark stays hidden.
            const CGameSettings* pSettings = GetSettings();
            if ( pSettings && pSettings->IsLessonFinished( pFile->GetName() ) )
                pDone->ShowText();
            else
                pDone->HideText();
        }
        // Each delegate is allocated on its own, so the address given to the hookups stays valid
        // when the vector grows.
        _ChapterDelegates.push_back( std::make_unique<CChapterDelegate>( this, i ) );
        _Hookups.Hook<CButtonListener>( pButton, _ChapterDelegates.back().get() );
    }
}

CTutorialSetupScreen::~CTutorialSetupScreen()
{
    // The listeners are taken off while the window is still open; the delegates they point to are
    // members and go only after this body.
    _Hookups.Unhook();
    if ( _pWindow )
        _pWindow->Close();
}

CString CTutorialSetupScreen::ChapterButtonName( size_t nIndex )
{
    // Places count from 0 and button names from 1: place 4 gives "TutorialChapter5". The text
    // boxes beside a button add "Label" or "Done" to the same name.
    return CString( "TutorialChapter" ) + CString( int( nIndex + 1 ) );
}

TPlayer* CTutorialSetupScreen::FindOrMakePerson( const CString& FallbackName )
{
    TPlayerRepository& Players = _Menu.GetPlayerRepository();
    CClientApplication* pApplication = _Menu.GetApplication();
    // With no application or no current profile the person goes by the fallback name, which
    // StartChapter sets to the name of the lesson's nation.
    TPlayerProfile* pProfile = pApplication ? pApplication->GetCurrentPlayer().Get() : nullptr;
    const CString Name = pProfile ? pProfile->GetName() : FallbackName;
    TPlayer* pPerson = Players.FindPlayer( Name );
    // A computer player who happens to bear the name is not taken over; the person then gets a
    // player of their own.
    if ( pPerson != TPlayer::Null() && pPerson->GetType() != PLAYERTYPE_COMPUTER )
    {
        pPerson->SetType( PLAYERTYPE_LOCAL_HUMAN );
        return pPerson;
    }
    const std::vector<TAvatar*>& Avatars = _Menu.GetAvatarRepository().GetAvatars();
    const int nAvatar = _Menu.GetProfile()._nAvatar;
    // An avatar number outside the list gives no avatar, and the new player falls back to "Owl3D"
    // and id 1.
    TAvatar* pAvatar = nAvatar >= 0 && size_t( nAvatar ) < Avatars.size() ? Avatars[size_t( nAvatar )] : nullptr;
    // The application keeps the person's profile; the player only shares it.
    if ( pProfile )
        pProfile->SetOwned( false );
    pPerson = new TStandardPlayer( Name, pAvatar ? pAvatar->GetName() + CString( "3D" ) : CString( "Owl3D" ),
                                   pAvatar ? pAvatar->GetId() : TNumericId( 1 ), CString(), pProfile,
                                   PLAYERTYPE_LOCAL_HUMAN );
    // A player not read from the players folder: the menu drops it again
    // with the other transient players.
    Players.AddPlayer( pPerson );
    return pPerson;
}

void CTutorialSetupScreen::StartChapter( size_t nIndex )
{
    if ( nIndex >= _ChapterFiles.size() )
        return;
    const CTutorialChapterFile& File = *_ChapterFiles[nIndex];

    // What the reader makes is named in the reading session of the front end.
    if ( CSystemConfig* pConfig = GetSystemConfig() )
        pConfig->SetThreadString( CString( "SessionName" ), CString( "UNNAMED_SESSION" ) );
    CString Errors;
    // The match comes first because the script's context and the search for the lesson's nation
    // both need it.
    std::unique_ptr<Match> pMatch(
        CMatchDocument::LoadFile( File.GetScenario(), &_Menu.GetMapRepository(), &_Menu.GetPlayerRepository(), &Errors ) );
    if ( !pMatch || !pMatch->GetMap() )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Lesson " << File.GetPath() << ": its scenario " << File.GetScenario()
                                          << " does not read " << Errors << std::endl;
        return;
    }

    STutorialContext Context;
    Context.pMatch = pMatch.get();
    Context.pGui = _Menu.GetGui();
    Context.pGraphics = _Menu.GetGraphics();
    std::unique_ptr<CTutorial> pTutorial = CTutorial::ReadFile( File.GetTutorial(), Context );
    std::unique_ptr<CTutorialChapter> pChapter = pTutorial ? pTutorial->TakeFirstChapter() : nullptr;
    TMap* pMap = pMatch->GetMap();
    TNation* pLessonNation = pTutorial ? pMap->FindNationByName( pTutorial->GetNation() ) : nullptr;
    // A missing script leaves the nation a null pointer, while an unknown name may give the Null
    // object, so both are tested.
    if ( !pChapter || !pLessonNation || pLessonNation == TNation::Null() )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Lesson " << File.GetPath() << ": no chapter to play as a nation of "
                                          << File.GetScenario() << std::endl;
        return;
    }

    // The person plays the lesson's nation; every other nation gets the
    // computer player a new game deals it, the one at the nation's place in
    // the repository's list (a nation beyond them has nobody), so that each
    // keeps its own character. Avatars go by the nation's place as well.
    TPlayer* pPerson = FindOrMakePerson( pLessonNation->GetName() );
    std::vector<TPlayer*> Computers;
    const CList<TPlayer*>& Players = _Menu.GetPlayerRepository().GetPlayers();
    for ( CList<TPlayer*>::CNode* pNode = Players.GetHead(); pNode; pNode = pNode->_pNext )
        if ( pNode->_Value && pNode->_Value->GetType() == PLAYERTYPE_COMPUTER )
            Computers.push_back( pNode->_Value );
    const std::vector<TAvatar*>& Avatars = _Menu.GetAvatarRepository().GetAvatars();
    std::vector<TParticipantRecord> Records;
    size_t nPlace = 0;
    for ( TNation* pNation : pMap->GetNations() )
    {
        TPlayer* pPlayer = pPerson;
        // The place advances for the lesson's nation too. If that nation is at place 2, the
        // computer player at place 2 sits out and the nation at place 3 still gets the one at
        // place 3.
        if ( pNation != pLessonNation )
            pPlayer = nPlace < Computers.size() ? Computers[nPlace] : TPlayer::Null();
        TAvatar* pAvatar = nPlace < Avatars.size() ? Avatars[nPlace] : nullptr;
        ++nPlace;
        Records.emplace_back( pPlayer, pNation, pAvatar, pMap, &_Menu.GetPlayerRepository() );
    }
    pMatch->BuildParticipants( Records );
    // Participants exist only once the records are built, so the local mark is set here; it goes
    // by nation, not by player.
    for ( TParticipant* pParticipant : pMatch->GetParticipants() )
        pParticipant->SetLocalPlayer( pParticipant->GetNation() == pLessonNation );

    // Only the first chapter is played; the match owns it from here on.
    pMatch->SetAttachedObject( pChapter.release() );

    const CSessionInfo Info( CString( "MapControllerSession" ), CString( "localhost" ), 1632, CString( "SandboxGame" ), 0,
                             0, 2, 1, CVersion( CString() ) );
    // Releasing gives up the match together with the chapter attached to it, so nothing here may
    // touch either afterwards.
    _Menu.StartTutorialGame( pMatch.release(), &Info );
}

void CTutorialSetupScreen::OnBack()
{
    _Menu.OnRequest( false );
}
