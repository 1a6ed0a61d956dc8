// The game screen's saving: save names, the save files, the save window
// and its list of saved games.

#include "mapscreen/savingview.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "adjudication/match.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/log.h"
#include "foundation/writer.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamecommands/playerlosthandler.h"
#include "gameentry/savedgameoption.h"
#include "gamemodel/gamemodeltext.h"
#include "gameworld/gameworld.h"
#include "gui/button.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "mapscreen/gamechatview.h"
#include "mapscreen/savefileoption.h"
#include "network/session.h"

void CSavingView::Build()
{
    _pSaveWindow.Open( _Host, CString( "SaveWindow" ), 0 );
    _pSaveWindow.Wire( "CancelButton", this, &CSavingView::CloseSaveWindow );
    _pSaveWindow.Wire( "CloseButton", this, &CSavingView::CloseSaveWindow );
    _pSaveWindow.Wire( "SaveButton", this, &CSavingView::SaveGame );
    _pSaveWindow.Show( false );
    // Comes after the window is opened, since the list takes its place from the window's position.
    BuildSaveList();
}

// The rows go before the list, and the list before the window. The pointer is cleared so that
// later calls find no list.
void CSavingView::Close()
{
    if ( _pSaveList )
    {
        _pSaveList->DeleteAll();
        _pSaveList->Close();
    }
    _pSaveList = nullptr;
    _pSaveWindow.Close();
}

// Drops the result, as a button handler returns nothing; WriteMatch has already told the player of
// a failure.
void CSavingView::SaveMultiplayerGameButton()
{
    SaveMultiplayerGame();
}

// Expects a trimmed name without its ending. "game1" passes; "a/b", "c:x" and "a..b" do not, so
// the path built from it stays inside the save folder.
bool CSavingView::IsValidSaveName( const CString& Name )
{
    const std::string Text( Name.GetCharPtr() );
    if ( Text.empty() || Text == "." || Text.find( ".." ) != std::string::npos )
        return false;
    // Read as unsigned, because a plain char may be negative for bytes above 127 and would then
    // count as a control character.
    for ( unsigned char c : Text )
        if ( c == '/' || c == '\\' || c == ':' || c < 32 )
            return false;
    return true;
}

// All the saves here end in this method. It returns true only when the write ran through without
// an exception.
bool CSavingView::WriteMatch( const CString& FileName )
{
    try
    {
        const std::filesystem::path Folder = std::filesystem::path( FileName.GetCharPtr() ).parent_path();
        // "saves/autosave.txt" has the parent "saves", while "quicksave.txt" has none and needs no
        // folder.
        if ( !Folder.empty() )
        {
            std::error_code Error;
            // The form with an error code reports failure without throwing a filesystem_error,
            // which the handler below would not catch. The code is not read: the write decides
            // whether the save worked.
            std::filesystem::create_directories( Folder, Error );
        }
        const Match* pMatch = _pGameWorld->GetMatch();
        WriteFileInPlace( FileName, [pMatch]( CWriter& Writer ) { pMatch->GetDocument().Save( Writer ); } );
        return true;
    }
    catch ( const CException& Error )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << Error.GetDescription() << std::endl;
    }
    // Reached only after a caught exception, since the try block returns on success.
    CInternationalizedText Failure = CString( CONTEXT ).Localise( CString( "SaveFailed" ) );
    Failure.SetStringArgument( CString( "File" ), FileName );
    SetStatusText( Failure.GetText( GetScreenLanguage() ) );
    return false;
}

// Turns a typed name into a path: "game1" becomes "saves/game1.txt". An empty name fails silently,
// a forbidden one with a message.
bool CSavingView::SaveNamed( const CString& Name )
{
    const CString Trimmed = Name.Trim();
    if ( !IsValidSaveName( Trimmed ) )
    {
        if ( !Trimmed.IsEmpty() )
            SetStatusText( Localise( "BadSaveName" ) );
        return false;
    }
    if ( !WriteMatch( CString( SAVE_FOLDER ) + CString( "/" ) + Trimmed + CString( ".txt" ) ) )
        return false;
    // The player sees that the game is kept, and under which name.
    CInternationalizedText Saved = CString( CONTEXT ).Localise( CString( "Saved" ) );
    Saved.SetStringArgument( CString( "Name" ), Trimmed );
    SetStatusText( Saved.GetText( GetScreenLanguage() ) );
    return true;
}

// Uses one fixed file, so each autosave replaces the last. It lies in the save folder and
// therefore shows up in the save window's list.
bool CSavingView::AutoSave()
{
    return WriteMatch( CString( SAVE_FOLDER ) + CString( "/autosave.txt" ) );
}

// Written to the working directory, outside the save folder, so the list does not show it.
bool CSavingView::QuickSave()
{
    return WriteMatch( CString( "quicksave.txt" ) );
}

// The host's decision when a player is lost: the game is saved and ends on
// every machine. Nothing is announced when the save failed.
bool CSavingView::SaveMultiplayerGame()
{
    if ( !WriteMatch( CString( MULTIPLAYER_SAVE_FILE ) ) )
        return false;
    // Only the host posts the order; on another machine the method ends with the written file and
    // still returns true.
    if ( _pSession->IsHost() )
        _pSession->PostOrder( new CPlayerLostHandled( _Host.GetLostHandler(), PLAYER_LOST_GAME_SAVED, CString(), _pSession->GetName() ) );
    return true;
}

void CSavingView::OpenSaveWindow()
{
    PlaySound( SOUND_WINDOW_OPEN );
    if ( _pSaveWindow )
    {
        _pSaveWindow->Show();
        _pSaveWindow->BringToFront();
    }
    // Read from disk at each opening, so saves made since the last one appear.
    FillSaveList();
    _Chat.Hide();
}

void CSavingView::CloseSaveWindow()
{
    PlaySound( SOUND_WINDOW_CLOSE );
    _pSaveWindow.Show( false );
    if ( _pSaveList )
    {
        // The list is an object of its own in the GUI, so hiding the window is not enough.
        _pSaveList->DeleteAll();
        _pSaveList->Hide();
    }
}

void CSavingView::SaveGame()
{
    CEditBox* pEdit = _pSaveWindow ? _pSaveWindow->GetEditBox( CString( "SaveWindowEditBox" ) ) : nullptr;
    if ( !pEdit )
        return;
    const CString Name = static_cast<CTextBuffer*>( pEdit )->GetText().Trim();
    if ( Name.IsEmpty() )
        return;
    // On failure the window and the typed text stay, so the player can correct the name and try
    // again.
    if ( !SaveNamed( Name ) )
        return;
    pEdit->SetText( CString() );
    CloseSaveWindow();
}

// The list of saved games inside the save window.
void CSavingView::BuildSaveList()
{
    CListBoxType* pType = _pGui->GetTypeOf<CListBoxType>( CString( "SaveListing" ) );
    MORVANE_ASSERT( pType );
    if ( !pType || !_pSaveWindow )
        return;
    // Used when the layout or its "FileList" point is absent. With the window at (200, 100) the
    // list would then stand at (216, 196).
    CPoint Place( 16, 96 );
    if ( CLayout* pLayout = _pGui->GetTypeOf<CLayout>( CString( "SaveWindowLayout" ) ) )
        if ( CPositionType* pPoint = pLayout->GetPosition( CString( "FileList" ) ) )
            Place = pPoint->GetPosition();
    const CShortPair Origin = _pSaveWindow->CFixedWindow::GetPosition();
    const CPoint16 Position( int16_t( Origin.GetFirst() + Place.x ), int16_t( Origin.GetSecond() + Place.y ) );
    _pSaveList = new CScrollingListBox<CSaveFileOption>( _pGraphics, _pGui, pType->GetBackground(), Position, pType->GetSize(),
                                                         94.0f, CString( "FileList" ), pType->GetStep(),
                                                         pType->GetBorderSize().x, pType->GetOrientation(),
                                                         CString( "SaveListScrollbar" ) );
    _pGui->AddObject( _pSaveList );
    _pSaveList->Hide();
}

// Rebuilds the rows from the folder's regular files, whatever their ending; subfolders are left
// out.
void CSavingView::FillSaveList()
{
    if ( !_pSaveList )
        return;
    _pSaveList->DeleteAll();
    std::vector<std::string> Names;
    std::error_code Error;
    // With an error code a missing folder gives an empty range instead of an exception, so the
    // list is simply empty before the first save.
    for ( const auto& Entry : std::filesystem::directory_iterator( SAVE_FOLDER, Error ) )
        if ( Entry.is_regular_file( Error ) )
            Names.push_back( Entry.path().filename().string() );
    // The directory comes in no fixed order. The sort compares characters, so "game10.txt" stands
    // before "game2.txt".
    std::sort( Names.begin(), Names.end() );
    // Each row says when its game was saved.
    for ( const std::string& Name : Names )
        _pSaveList->AddItem( new CSaveFileOption( _pGui, CString( Name.c_str() ),
                                                  SavedGameDetail( nullptr, CString(), std::string( SAVE_FOLDER ) + "/" + Name ),
                                                  [this]( const CString& Chosen ) { ChooseSaveFile( Chosen ); } ) );
    _pSaveList->Show();
    _pSaveList->AttachToLayer();
}

// Gives the file names as the rows hold them, with the ending: "game1.txt", not "game1".
std::vector<CString> CSavingView::GetSaveListNames() const
{
    std::vector<CString> Names;
    if ( _pSaveList )
        for ( CSaveFileOption* pRow : _pSaveList->GetItems() )
            Names.push_back( pRow->GetText() );
    return Names;
}

// Runs from within the clicked row's OnClick, with a reference to that row's own name.
void CSavingView::ChooseSaveFile( const CString& Name )
{
    CEditBox* pEdit = _pSaveWindow ? _pSaveWindow->GetEditBox( CString( "SaveWindowEditBox" ) ) : nullptr;
    if ( !pEdit )
        return;
    // The part before the first ".": "game1.txt" is saved again as "game1".
    const std::string Text( Name.GetCharPtr() );
    pEdit->SetText( CString( Text.substr( 0, Text.find( '.' ) ).c_str() ) );
    // The click has just selected the row; clearing it leaves the choice in the edit box alone.
    if ( _pSaveList )
        for ( CSaveFileOption* pRow : _pSaveList->GetSelected() )
            pRow->SetSelected( false );
}
