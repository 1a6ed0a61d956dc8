// The player's settings over a running game: the preferences window and the
// settings screen.

#include "mapscreen/settingsview.h"

#include "gameentry/settingsscreen.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"

CSettingsView::CSettingsView( CGameScreenHost& Host ) : CGameScreenView( Host ) {}

CSettingsView::~CSettingsView() = default;

void CSettingsView::BuildPreferencesDialog()
{
    CFixedWindow* pWindow = _PreferencesWindow.Open( _Host, CString( "PreferencesDialog" ), 4 );
    _pPreferences = std::make_unique<CPreferencesDialog>( _pGui );
    if ( pWindow )
        _pPreferences->Show( pWindow, this );
    _PreferencesWindow.Wire( "OKPreferencesButton", this, &CSettingsView::ClosePreferences );
    _PreferencesWindow.Wire( "CloseButton", this, &CSettingsView::ClosePreferences );
    _PreferencesWindow.Show( false );
}

void CSettingsView::Close()
{
    _pSettingsWindow.reset();
    _bClosePending = false;
    _PreferencesWindow.Close();
}

void CSettingsView::Update()
{
    if ( !_bClosePending )
        return;
    _bClosePending = false;
    _pSettingsWindow.reset();
}

void CSettingsView::ShowPreferences()
{
    if ( !_PreferencesWindow )
        return;
    _PreferencesWindow.Show( true );
    _PreferencesWindow->BringToFront();
}

void CSettingsView::ClosePreferences()
{
    _PreferencesWindow.Show( false );
}

bool CSettingsView::IsPreferencesShown() const
{
    return _PreferencesWindow && _PreferencesWindow->IsShown();
}

void CSettingsView::OpenSettingsWindow()
{
    _pSettingsWindow.reset();
    _pSettingsWindow = std::make_unique<CSettingsScreen>( this, _pGui, _pGraphics, _Host.GetScene( 4 ) );
    // The game screen's own options open from the settings' Game page.
    _pSettingsWindow->SetMapDisplayHandler( [this] { ShowPreferences(); } );
}

void CSettingsView::RaiseSettingsWindow()
{
    if ( _pSettingsWindow )
        _pSettingsWindow->BringToFront();
}

void CSettingsView::SetTopDownView( bool bTopDown )
{
    if ( bTopDown )
        _Host.SetTopDownView();
    else
        _Host.SetPerspectiveView();
}

void CSettingsView::OnSettingsLanguageChosen()
{
    // Every widget takes the new language where it stands; the screen's
    // own texts follow through its language handler.
    _pGui->ChangeLanguage();
}
