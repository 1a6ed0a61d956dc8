// The game screen's saving: save names, the save files, the save window
// and its list of saved games.

#include "mapscreen/mapcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "adjudication/agreementconflictfinder.h"
#include "adjudication/endofturnwarning.h"
#include "adjudication/match.h"
#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "client/clientapplication.h"
#include "client/gamesettings.h"
#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywords.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"
#include "gamecommands/commands.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gameentry/settingsscreen.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gamemodel/province.h"
#include "gameworld/gameworld.h"
#include "gameworld/interfacesettings.h"
#include "graphics/camera.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "graphics/light.h"
#include "gui/button.h"
#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"
#include "mapscreen/avatarrow.h"
#include "mapscreen/chatmemberoption.h"
#include "mapscreen/graphicalmap.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "mapscreen/maplightrig.h"
#include "mapscreen/preferencesdialog.h"
#include "mapscreen/resolutiondirector.h"
#include "mapscreen/savefileoption.h"
#include "mapscreen/speaktooption.h"
#include "markers/currentorderrow.h"
#include "markers/markercontroller.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "panels/ingamepanels.h"
#include "panels/tutorial.h"
#include "system/clock.h"
#include "system/inputdevice.h"
#include "system/music.h"
#include "system/sound.h"
#include "system/systemconfig.h"

// Wired to the "SaveAndQuit" button of the host's lost-player window. The result can be dropped
// because WriteMatch has already put a failed write into the status text.
void CMapController::SaveMultiplayerGameButton()
{
    SaveMultiplayerGame();
}

// Keeps a save name to one plain file name: no path separators, no colon, no control characters
// and no ".." anywhere. "game1" passes, while "a/b", "." and "a..b" are refused, and so is an
// empty name.
bool CMapController::IsValidSaveName( const CString& Name )
{
    const std::string Text( Name.GetCharPtr() );
    if ( Text.empty() || Text == "." || Text.find( ".." ) != std::string::npos )
        return false;
    // The bytes are read as unsigned: with a signed char, bytes from 128 up would be negative,
    // fall under 32 and refuse accented letters.
    for ( unsigned char c : Text )
        if ( c == '/' || c == '\\' || c == ':' || c < 32 )
            return false;
    return true;
}

// The common end of the named, automatic, quick and multiplayer saves. It returns true only when
// the write ran through; a CException is logged, shown to the player in the status text and turned
// into false, and an exception of another type goes on to the caller.
bool CMapController::WriteMatch( const CString& FileName )
{
    try
    {
        const std::filesystem::path Folder = std::filesystem::path( FileName.GetCharPtr() ).parent_path();
        // A bare file name such as "quicksave.txt" has an empty parent path, so there is no folder
        // to create.
        if ( !Folder.empty() )
        {
            // With an error code, create_directories reports a failure without throwing. The code
            // is not looked at: the write below decides the outcome.
            std::error_code Error;
            std::filesystem::create_directories( Folder, Error );
        }
        const Match* pMatch = GetMatch();
        WriteFileInPlace( FileName, [pMatch]( CWriter& Writer ) { pMatch->WriteDocument( Writer ); } );
        return true;
    }
    catch ( const CException& Error )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << Error.GetDescription() << std::endl;
    }
    // Reached only after a caught exception, since a successful write returns from inside the try
    // block.
    CInternationalizedText Failure = CString( CONTEXT ).Localise( CString( "SaveFailed" ) );
    Failure.SetStringArgument( CString( "File" ), FileName );
    SetStatusText( Failure.GetText( GetScreenLanguage() ) );
    return false;
}

// Trims before checking, so " game1 " becomes "game1.txt" in the save folder. An empty name fails
// silently; any other bad name also sets a status text.
bool CMapController::SaveNamed( const CString& Name )
{
    const CString Trimmed = Name.Trim();
    if ( !IsValidSaveName( Trimmed ) )
    {
        if ( !Trimmed.IsEmpty() )
            SetStatusText( Localise( "BadSaveName" ) );
        return false;
    }
    return WriteMatch( CString( SAVE_FOLDER ) + CString( "/" ) + Trimmed + CString( ".txt" ) );
}

// Shares the folder of the named saves, so it shows up in the save list, and a player's save
// called "autosave" goes to the same file.
bool CMapController::AutoSave()
{
    return WriteMatch( CString( SAVE_FOLDER ) + CString( "/autosave.txt" ) );
}

// The name is relative and has no folder, so the file lands in the current working directory.
bool CMapController::QuickSave()
{
    return WriteMatch( CString( "quicksave.txt" ) );
}

// The host's decision when a player is lost: the game is saved and ends on
// every machine. Nothing is announced when the save failed.
bool CMapController::SaveMultiplayerGame()
{
    if ( !WriteMatch( CString( MULTIPLAYER_SAVE_FILE ) ) )
        return false;
    // Only the host announces the save to the session. Another machine still writes its file and
    // gets true, but posts nothing.
    if ( _pSession->IsHost() )
        _pSession->PostOrder( new CPlayerLostHandled( _pLostHandler.get(), PLAYER_LOST_GAME_SAVED, CString(), _pSession->GetName() ) );
    return true;
}

void CMapController::OpenSaveWindow()
{
    PlaySound( SOUND_WINDOW_OPEN );
    ShowWindow( _pSinglePlayerFloater, false );
    if ( _pSaveWindow )
    {
        _pSaveWindow->Show();
        _pSaveWindow->BringToFront();
    }
    // The folder is read again on each opening, so games saved since the last time are listed.
    FillSaveList();
    ShowWindow( _pChatWindow, false );
}

void CMapController::CloseSaveWindow()
{
    PlaySound( SOUND_WINDOW_CLOSE );
    if ( _pButtomWindow )
        if ( CButton* pToggle = _pButtomWindow->GetButton( CString( "sandboxwindowtogglebutton" ) ) )
            pToggle->Enable();
    ShowWindow( _pSaveWindow, false );
    // The list is a GUI object of its own, not a part of the window, so hiding the window does not
    // hide it.
    if ( _pSaveList )
    {
        _pSaveList->DeleteAll();
        _pSaveList->Hide();
    }
}

void CMapController::SaveGame()
{
    CEditBox* pEdit = _pSaveWindow ? _pSaveWindow->GetEditBox( CString( "SaveWindowEditBox" ) ) : nullptr;
    if ( !pEdit )
        return;
    const CString Name = static_cast<CTextBuffer*>( pEdit )->GetText().Trim();
    if ( Name.IsEmpty() )
        return;
    // A refused name or failed write leaves the window open with the typed text still in place, so
    // the player can change it and try again.
    if ( !SaveNamed( Name ) )
        return;
    pEdit->SetText( CString() );
    CloseSaveWindow();
}

// The list of saved games inside the save window.
void CMapController::BuildSaveList()
{
    CListBoxType* pType = _pGui->GetTypeOf<CListBoxType>( CString( "SaveListing" ) );
    MORVANE_ASSERT( pType );
    if ( !pType || !_pSaveWindow )
        return;
    // Offset inside the window, used when the layout or its "FileList" position is missing.
    CPoint Place( 16, 96 );
    if ( CLayout* pLayout = _pGui->GetTypeOf<CLayout>( CString( "SaveWindowLayout" ) ) )
        if ( CPositionType* pPoint = pLayout->GetPosition( CString( "FileList" ) ) )
            Place = pPoint->GetPosition();
    const CShortPair Origin = _pSaveWindow->CFixedWindow::GetPosition();
    // The list is placed in screen coordinates: a window at (200, 100) with the offset (16, 96)
    // puts it at (216, 196).
    const CPoint16 Position( int16_t( Origin.GetFirst() + Place.x ), int16_t( Origin.GetSecond() + Place.y ) );
    _pSaveList = new CScrollingListBox<CSaveFileOption>( _pGraphics, _pGui, pType->GetBackground(), Position, pType->GetSize(),
                                                         94.0f, CString( "FileList" ), pType->GetStep(),
                                                         pType->GetBorderSize().x, pType->GetOrientation(),
                                                         CString( "SaveListScrollbar" ) );
    _pGui->AddObject( _pSaveList );
    // Stays hidden until FillSaveList has given it rows.
    _pSaveList->Hide();
}

void CMapController::FillSaveList()
{
    if ( !_pSaveList )
        return;
    _pSaveList->DeleteAll();
    std::vector<std::string> Names;
    std::error_code Error;
    // If the folder cannot be opened, the error code form yields an empty range, and the list is
    // shown without rows.
    for ( const auto& Entry : std::filesystem::directory_iterator( SAVE_FOLDER, Error ) )
        if ( Entry.is_regular_file( Error ) )
            Names.push_back( Entry.path().filename().string() );
    // Directory order is unspecified. The sort compares characters, so "game10.txt" comes before
    // "game2.txt".
    std::sort( Names.begin(), Names.end() );
    for ( const std::string& Name : Names )
        _pSaveList->AddItem( new CSaveFileOption( _pGui, CString( Name.c_str() ),
                                                  [this]( const CString& Chosen ) { ChooseSaveFile( Chosen ); } ) );
    _pSaveList->Show();
    _pSaveList->AttachToLayer();
}

std::vector<CString> CMapController::GetSaveListNames() const
{
    std::vector<CString> Names;
    if ( _pSaveList )
        for ( CSaveFileOption* pRow : _pSaveList->GetItems() )
            Names.push_back( pRow->GetText() );
    return Names;
}

void CMapController::ChooseSaveFile( const CString& Name )
{
    CEditBox* pEdit = _pSaveWindow ? _pSaveWindow->GetEditBox( CString( "SaveWindowEditBox" ) ) : nullptr;
    if ( !pEdit )
        return;
    // The part before the first ".": "game1.txt" is saved again as "game1".
    const std::string Text( Name.GetCharPtr() );
    // SaveNamed appends ".txt" itself, so keeping the ending would give "game1.txt.txt". Without a
    // dot, find returns npos and the whole name is kept.
    pEdit->SetText( CString( Text.substr( 0, Text.find( '.' ) ).c_str() ) );
    // The edit box alone carries the choice on to SaveGame, so no row needs to stay selected.
    if ( _pSaveList )
        for ( CSaveFileOption* pRow : _pSaveList->GetSelected() )
            pRow->SetSelected( false );
}
