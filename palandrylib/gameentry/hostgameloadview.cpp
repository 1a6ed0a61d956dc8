/*
 * Lists the files of the host's saves folder and turns the one picked into the match being set up.
 * The window is opened first and the list made later, at a position looked up in a layout. The
 * load button fills the list afresh, and confirming reads the chosen file again and hands the
 * match to the view host. Without a GUI neither window nor list is made, so the later methods test
 * for them.
 */
#include "gameentry/hostgameloadview.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "adjudication/match.h"
#include "foundation/log.h"
#include "gameentry/hostgamecontext.h"
#include "gameentry/hostgameviewhost.h"
#include "gameentry/savedgameoption.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/window.h"

CHostGameLoadView::CHostGameLoadView( CHostGameViewHost& Host ) : _Host( Host ) {}

CHostGameLoadView::~CHostGameLoadView()
{
    // The screen's destructor has called Close before this; the list is skipped the second time
    // because its pointer is already null.
    Close();
}

void CHostGameLoadView::OpenWindow()
{
    const THostGameContext& Context = _Host.GetContext();
    if ( !Context.pGui )
        return;
    _Window.Open( *Context.pGui, CString( "LoadWindow" ), Context.pBackgroundScene );
    _Window.Wire( "LoadButton", this, &CHostGameLoadView::OnLoadGame );
    _Window.Wire( "CancelButton", this, &CHostGameLoadView::OnLoadCancel );
}

void CHostGameLoadView::MakeFileList()
{
    const THostGameContext& Context = _Host.GetContext();
    if ( !Context.pGui )
        return;
    CLayout* pLoadLayout = Context.pGui->GetTypeOf<CLayout>( CString( "LoadWindowLayout" ) );
    CPositionType* pFileListAt = pLoadLayout ? pLoadLayout->GetPosition( CString( "FileList" ) ) : nullptr;
    const CPoint At = pFileListAt ? pFileListAt->GetPosition() : CPoint();
    _pFileList = CreateFileListBox( Context.pGui, Context.pGraphics, CString( "LoadListing" ),
                                    CPoint16( int16_t( At.x ), int16_t( At.y ) ), CString( "LoadListScrollbar" ) );
    if ( _pFileList )
    {
        _pFileList->Hide();
        Context.pGui->AddObject( _pFileList );
    }
}

void CHostGameLoadView::Close()
{
    _Window.Unwire();
    if ( _pFileList )
    {
        // The list was handed to the GUI with AddObject, so it is closed here and the pointer
        // dropped, not deleted.
        _pFileList->DeleteAll();
        _pFileList->Close();
        _pFileList = nullptr;
    }
    _Window.Close();
}

void CHostGameLoadView::Hide()
{
    if ( _pFileList )
    {
        _pFileList->DeleteAll();
        _pFileList->Hide();
    }
    if ( _Window )
        _Window->Hide();
}

void CHostGameLoadView::OnLoadButton()
{
    if ( !_Host.IsHost() || !_Window || !_pFileList )
        return;
    const THostGameContext& Context = _Host.GetContext();
    // The window comes to the front before its rows are made, so that the
    // rows are drawn over it.
    _Window->Show();
    _Window->BringToFront();
    _pFileList->DeleteAll();
    std::vector<CString> Names;
    // With an error code, a saves folder that does not exist gives an empty range instead of an
    // exception, and the window opens without rows.
    std::error_code Error;
    for ( const auto& Entry : std::filesystem::directory_iterator( Context.SavesFolder, Error ) )
        if ( Entry.is_regular_file( Error ) )
            Names.emplace_back( Entry.path().filename().string().c_str() );
    // Directory order is unspecified. The comparison is by bytes, so "Zeta" comes before "alpha".
    std::sort( Names.begin(), Names.end(),
               []( const CString& a, const CString& b ) { return std::string( a.GetCharPtr() ) < b.GetCharPtr(); } );
    for ( const CString& Name : Names )
    {
        // The row names the game, the season it stands at and when it was saved.
        const std::string Path = Context.SavesFolder + "/" + Name.GetCharPtr();
        // A file that does not read still gets its row, made from a null match. The match itself
        // lives only for this pass of the loop.
        std::unique_ptr<Match> pSaved( CMatchDocument::LoadFile( CString( Path.c_str() ), Context.pMaps, Context.pPlayers ) );
        _pFileList->AddItem( new CSavedGameOption( Name, SavedGameName( Name ), SavedGameDetail( pSaved.get(), CString(), Path ),
                                                   Context.pGui, _pFileList ) );
    }
    ShowWhetherThereAreSaves( _Window.Get(), Context.pGui, !Names.empty() );
    _pFileList->Show();
}

void CHostGameLoadView::OnLoadGame()
{
    if ( !_Host.IsHost() || !_pFileList )
        return;
    const std::vector<CGameEntryCheckboxOption*> Chosen = _pFileList->GetSelected();
    if ( Chosen.size() != 1 )
        return;
    const THostGameContext& Context = _Host.GetContext();
    CString Errors;
    // The row's text serves as the file name: with the folder "saves", a row "a.txt" is read from
    // "saves/a.txt".
    std::unique_ptr<Match> pMatch( CMatchDocument::LoadFile( CString( ( Context.SavesFolder + "/" ).c_str() ) + Chosen.front()->GetText(),
                                                        Context.pMaps, Context.pPlayers, &Errors ) );
    if ( !pMatch )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "The saved game " << Chosen.front()->GetText() << " does not read: " << Errors;
        return;
    }
    // Hide empties the list, so the rows in Chosen are not to be used from here on.
    Hide();
    _Host.SelectMatch( *pMatch );
}
