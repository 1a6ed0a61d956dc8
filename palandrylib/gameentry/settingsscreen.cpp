/*
 * Runs the settings screen: four panes of widgets in one window, of which one is shown at a time,
 * and the way settings go into the widgets and back. LoadSettings copies the settings into flags,
 * boxes and sliders; from then on the user changes only those, until OnApply stores them, adds the
 * choices of the drop-down lists and saves. The language is the exception and takes effect when
 * chosen. Panes hold plain pointers to widgets owned elsewhere, so the constructor makes the
 * window and the lists before it fills the panes. Leaving the screen is reported to the owner, if
 * there is one.
 */
#include "gameentry/settingsscreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "application/application.h"
#include "clientbase/gamesettings.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/localisation.h"
#include "gamemodel/gamemodeltext.h"
#include "graphics/graphics.h"
#include "gui/button.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/dropdownmenutype.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/screencorner.h"
#include "gui/scrollbar.h"
#include "gui/textbox.h"
#include "gui/window.h"

namespace
{
const char* const SLIDER_TYPE = "SettingsScrollbar";
} // namespace

CString CSettingsScreen::FileName( CSettings::FILE_NAME );

void CSettingsScreen::OnLanguageChosen()
{
    const int nLanguage = _pLists->GetChosenLanguage();
    // Without a language list, or with nothing selected in it, the number is -1 and nothing
    // changes.
    if ( nLanguage < 0 )
        return;
    CGuiSettings& Gui = GetSettings()->GetGuiSettings();
    // Choosing the language already in use must not make the widgets anew.
    if ( nLanguage == Gui.GetLanguage() )
        return;
    // Both the settings and the screen texts take the language before any widget is told, so
    // whatever is written again comes out in the new one. It is not saved to the file here;
    // OnApply does that.
    Gui.SetLanguage( nLanguage );
    SetScreenLanguage( nLanguage );
    // The main menu makes its windows again; over a running game every
    // widget and the game screen take the new language where they stand.
    if ( _pOwner )
        _pOwner->OnSettingsLanguageChosen();
    else
        _pGui->ChangeLanguage();
}

void CSettingsScreen::SetMapDisplayHandler( std::function<void()> Handler )
{
    // The handler is kept even if the window lacks the button or its label; then there is just
    // nothing to press.
    _MapDisplayHandler = std::move( Handler );
    CButton* pButton = _pWindow ? _pWindow->GetButton( CString( "MapDisplayButton" ) ) : nullptr;
    CTextBox* pLabel = _pWindow ? _pWindow->GetTextBox( CString( "MapDisplayButtonLabel" ) ) : nullptr;
    if ( !pButton || !pLabel )
        return;
    // Call this once for a screen: another call would hook the button and list both widgets in the
    // pane again.
    _Hookups.Hook<CButtonListener>( pButton, &_MapDisplayDelegate );
    AddPaneObject( _GamePane, pButton );
    AddPaneObject( _GamePane, pLabel );
    // The constructor hid both widgets. On another pane they stay hidden until SwitchPane shows
    // the Game pane.
    if ( _pCurrentPane == &_GamePane )
    {
        pButton->Show();
        pLabel->Show();
    }
}

void CSettingsScreen::OnMapDisplay()
{
    // The copy is made before OnBack tells the owner, so the call below reads nothing of the
    // screen any more. The handler runs last, when the panes are already hidden.
    std::function<void()> Handler = _MapDisplayHandler;
    OnBack();
    if ( Handler )
        Handler();
}

CSettingsScreen::CSettingsScreen( CSettingsScreenOwner* pOwner, CGui* pGui, CGraphics* pGraphics, CScene* pLayer )
    : _pOwner( pOwner ), _pGraphics( pGraphics ), _pGui( pGui ), _pLayer( pLayer ),
      _ApplyDelegate( this, &CSettingsScreen::OnApply ), _BackDelegate( this, &CSettingsScreen::OnBack ),
      _MessageOkDelegate( this, &CSettingsScreen::OnMessageOk ), _GameDelegate( this, &CSettingsScreen::OnGamePane ),
      _VideoDelegate( this, &CSettingsScreen::OnVideoPane ), _AudioDelegate( this, &CSettingsScreen::OnAudioPane ),
      _ControlsDelegate( this, &CSettingsScreen::OnControlsPane ),
      _UseAvatarsDelegate( this, &CSettingsScreen::ToggleUseAvatars, &CSettingsScreen::ToggleUseAvatars ),
      _AutoSaveDelegate( this, &CSettingsScreen::ToggleAutoSave, &CSettingsScreen::ToggleAutoSave ),
      _AntiAliasDelegate( this, &CSettingsScreen::ToggleAntiAlias, &CSettingsScreen::ToggleAntiAlias ),
      _ShadowsDelegate( this, &CSettingsScreen::ToggleShadows, &CSettingsScreen::ToggleShadows ),
      _DynamicLightsDelegate( this, &CSettingsScreen::ToggleDynamicLights, &CSettingsScreen::ToggleDynamicLights ),
      _FullScreenDelegate( this, &CSettingsScreen::ToggleFullScreen, &CSettingsScreen::ToggleFullScreen )
{
    // The order in this constructor matters: windows, lists, panes, then the values. BuildPanes
    // looks up widgets in the window and takes in the lists, and LoadSettings fills the widgets
    // that BuildPanes found.
    _pWindow = _pGui->CreateFixedWindow( CString( "SettingsWindow" ), _pLayer );
    MORVANE_ASSERT( _pWindow != nullptr );
    if ( _pWindow )
    {
        const std::pair<const char*, CButtonListener*> Buttons[] = {
            { "BackButton", &_BackDelegate },   { "ApplyButton", &_ApplyDelegate }, { "GameButton", &_GameDelegate },
            { "VideoButton", &_VideoDelegate }, { "AudioButton", &_AudioDelegate }, { "ControlsButton", &_ControlsDelegate } };
        for ( const auto& [pName, pDelegate] : Buttons )
            _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( pName ) ), pDelegate );
    }
    _pMustRestartWindow = _pGui->CreateFixedWindow( CString( "SettingsMustRestartWindow" ), _pLayer );
    if ( _pMustRestartWindow )
    {
        // Both message windows share one OK delegate, as OnMessageOk hides whichever is up.
        _Hookups.Hook<CButtonListener>( _pMustRestartWindow->GetButton( CString( "MustRestart_OK_Button" ) ), &_MessageOkDelegate );
        _pMustRestartWindow->Hide();
    }
    _pWriteFailedWindow = _pGui->CreateFixedWindow( CString( "SettingsWriteFailedWindow" ), _pLayer );
    if ( _pWriteFailedWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWriteFailedWindow->GetButton( CString( "WriteFailed_OK_Button" ) ), &_MessageOkDelegate );
        _pWriteFailedWindow->Hide();
    }

    // The lists are owned by this screen and go before it does, so the handler may hold a plain
    // pointer to it.
    _pLists = std::make_unique<CSettingsLists>( _pGui, _pGraphics, [this] { OnLanguageChosen(); } );

    BuildPanes();
    _pCurrentPane = &_VideoPane;
    if ( _pWindow )
        _pWindow->Show();
    // The panes are hidden after the window is shown, and then one is shown again. Whatever the
    // window's Show does to its own widgets, a single page is left on view.
    HideAllPanes();
    // Only a game has a map to set: the button waits for its handler.
    if ( _pWindow )
    {
        if ( CButton* pButton = _pWindow->GetButton( CString( "MapDisplayButton" ) ) )
            pButton->Hide();
        if ( CTextBox* pLabel = _pWindow->GetTextBox( CString( "MapDisplayButtonLabel" ) ) )
            pLabel->Hide();
    }
    ShowPane( *_pCurrentPane );
    LatchTab();
    LoadSettings();
    // LoadSettings has moved the sliders; this writes their numbers at once instead of waiting for
    // the first Update.
    ShowSliderValues();
}

CSettingsScreen::~CSettingsScreen()
{
    // The hooks go first, so closing the widgets cannot call back into a screen that is half gone.
    _Hookups.Unhook();
    _pLists.reset();
    for ( SSliderValue& Slider : _SliderValues )
        Slider.pBox->Close();
    // The sliders are made through the GUI and not by the window, so they are closed here one by
    // one. AddSlider may have returned null for some.
    for ( CScrollBar* pBar : { _pGamma, _pMasterVolume, _pSoundFxVolume, _pMusicVolume, _pScrollSpeed,
                               _pCameraRotationSpeed, _pZoomSpeed, _pMouseSpeed } )
        if ( pBar )
            pBar->Close();
    for ( CWindow* pWindow : { _pMustRestartWindow, _pWriteFailedWindow, _pWindow } )
        if ( pWindow )
            pWindow->Close();
}

void CSettingsScreen::AddPaneObject( TPane& Pane, CGuiObject* pObject )
{
    // A missing widget is asserted and then left out. The panes therefore hold no null pointers,
    // and ShowPane and HidePane need no check.
    MORVANE_ASSERT( pObject != nullptr );
    if ( pObject )
        Pane.push_back( pObject );
}

void CSettingsScreen::AddWindowTexts( TPane& Pane, std::initializer_list<const char*> Names )
{
    if ( !_pWindow )
        return;
    for ( const char* pName : Names )
        AddPaneObject( Pane, _pWindow->GetTextBox( CString( pName ) ) );
}

CScrollBar* CSettingsScreen::AddSlider( TPane& Pane, const CString& LayoutName, const char* pPosition )
{
    CLayout* pLayout = _pGui->GetTypeOf<CLayout>( LayoutName );
    MORVANE_ASSERT( pLayout != nullptr );
    CPositionType* pPositionType = pLayout ? pLayout->GetPosition( CString( pPosition ) ) : nullptr;
    MORVANE_ASSERT( pPositionType != nullptr );
    CScrollBar* pBar = _pGui->CreateScrollBar( CString( SLIDER_TYPE ) );
    MORVANE_ASSERT( pBar != nullptr );
    if ( !pBar )
        return nullptr;
    if ( pPositionType )
    {
        const CPoint Screen = _pGraphics->GetScreenSize();
        const CPoint At = pPositionType->GetPosition();
        // The layout counts from the middle of the screen: an x of -100 on a screen 1280 wide
        // lands at 540. Without a position the bar stays where it was made, but still works.
        pBar->SetPosition( CShortPair( int16_t( At.x + Screen.x / 2 ), int16_t( At.y + Screen.y / 2 ) ) );
    }
    AddPaneObject( Pane, pBar );
    // The value stands right of the bar's plus button, as a number.
    if ( CTextBox* pValue = _pGui->CreateTextBox( CString( "SettingsSliderValue" ) ) )
    {
        if ( CButtonStandard* pPlus = pBar->GetRightButton() )
        {
            // The button's place is read after the bar was moved; read earlier, it would leave the
            // number beside the old place.
            const CShortPair Plus = ScreenCorner( pPlus->GetSprite() );
            const CShortPair Size = pPlus->GetSpriteSize();
            // Twelve pixels separate the number from the button, and their middles are level: a
            // button at y 300 that is 20 high and a box 14 high give 300 + 10 - 7 = 303.
            pValue->SetPosition( CShortPair( int16_t( Plus.GetFirst() + Size.GetFirst() + 12 ),
                                             int16_t( Plus.GetSecond() + Size.GetSecond() / 2 - pValue->GetMaxHeight() / 2 ) ) );
        }
        AddPaneObject( Pane, pValue );
        // The -1 stands for nothing written yet, so the first ShowSliderValues writes a 0 as well.
        _SliderValues.push_back( { pBar, pValue, -1 } );
    }
    return pBar;
}

void CSettingsScreen::BringToFront()
{
    // The window has to be raised before the rest, or it would end up on top of what was raised
    // ahead of it.
    if ( _pWindow )
        _pWindow->BringToFront();
    // The lists and sliders are widgets of their own beside the window:
    // raised alone, the window would stand over them and take their clicks.
    _pLists->Raise();
    for ( SSliderValue& Slider : _SliderValues )
    {
        Slider.pBar->Raise();
        Slider.pBox->AttachToLayer();
    }
}

void CSettingsScreen::ShowSliderValues()
{
    for ( SSliderValue& Slider : _SliderValues )
    {
        const int nValue = int( std::lround( Slider.pBar->GetValue() ) );
        // The text is set only when the rounded number changes: a move from 50.2 to 50.4 shows 50
        // both times and costs nothing, while 50.6 writes 51.
        if ( nValue == Slider.nShown )
            continue;
        Slider.nShown = nValue;
        Slider.pBox->SetText( CString( nValue ) );
    }
}

void CSettingsScreen::Update()
{
    ShowSliderValues();
}

void CSettingsScreen::BuildPanes()
{
    // Each row ties a check box in the window to its delegate, its pane and the member that keeps
    // the pointer. A new check box needs a row here, and a line each in LoadSettings and
    // StoreSettings.
    const TCheck Checks[] = { { "UseAvatarsCheckBox", &_UseAvatarsDelegate, &_GamePane, &_pUseAvatars },
                              { "AutoSaveCheckBox", &_AutoSaveDelegate, &_GamePane, &_pAutoSave },
                              { "AntiAliasCheckbox", &_AntiAliasDelegate, &_VideoPane, &_pAntiAlias },
                              { "shadowsCheckbox", &_ShadowsDelegate, &_VideoPane, &_pShadows },
                              { "dynamicLightsCheckbox", &_DynamicLightsDelegate, &_VideoPane, &_pDynamicLights },
                              { "fullScreenCheckbox", &_FullScreenDelegate, &_VideoPane, &_pFullScreen } };
    for ( const TCheck& Check : Checks )
    {
        *Check.ppBox = _pWindow ? _pWindow->GetCheckBox( CString( Check.pName ) ) : nullptr;
        MORVANE_ASSERT( *Check.ppBox != nullptr );
        _Hookups.Hook<CCheckBoxListener>( *Check.ppBox, Check.pDelegate );
        AddPaneObject( *Check.pPane, *Check.ppBox );
    }
    // A whole list counts as one object of its pane. Its own Show and Hide deal with the heading,
    // the toggle and the rows, and Show leaves the rows of a folded list hidden.
    for ( CGuiObject* pList : _pLists->GetVideoLists() )
        AddPaneObject( _VideoPane, pList );
    for ( CGuiObject* pList : _pLists->GetGameLists() )
        AddPaneObject( _GamePane, pList );
    AddWindowTexts( _GamePane, { "UseAvatarsTextBox", "AutoSaveTextBox", "settingsGameTextBox", "languageTextbox" } );
    // The lobby server's host.
    AddWindowTexts( _GamePane, { "LobbyHostTextBox" } );
    _pLobbyHost = _pWindow ? _pWindow->GetEditBox( CString( "LobbyHostEditBox" ) ) : nullptr;
    AddPaneObject( _GamePane, _pLobbyHost );
    // Each pane is hidden as soon as it is filled, since its widgets may be visible from the time
    // they were made.
    HidePane( _GamePane );

    AddWindowTexts( _VideoPane, { "antiAliasTextbox", "shadowsTextbox", "dynamicLightsTextbox", "screenResolutionTextbox",
                                  "gammaTextbox", "screenRefreshRatesTextbox", "settingsVideoTextbox", "fullScreenTextbox",
                                  "interfaceScaleTextbox" } );
    _pGamma = AddSlider( _VideoPane, CString( "VideoGammaSlidersLayout" ), "VideoGammaSlider" );
    HidePane( _VideoPane );

    const CString Audio( "AudioVolumeSlidersLayout" );
    AddWindowTexts( _AudioPane, { "settingsAudioTextBox", "AudioMasterVolumeTextBox", "AudioSoundFXVolumeTextBox",
                                  "MusicVolumeTextBox" } );
    _pMasterVolume = AddSlider( _AudioPane, Audio, "AudioMasterVolumeSlider" );
    _pSoundFxVolume = AddSlider( _AudioPane, Audio, "AudioSoundFXVolumeSlider" );
    _pMusicVolume = AddSlider( _AudioPane, Audio, "MusicVolumeSlider" );
    HidePane( _AudioPane );

    const CString Controls( "ControlsSlidersLayout" );
    AddWindowTexts( _ControlsPane, { "settingsControlsTextBox", "ScrollSpeedTextBox", "CameraRotationSpeedTextBox",
                                     "ZoomSpeedTextBox", "MouseSpeedTextBox" } );
    _pScrollSpeed = AddSlider( _ControlsPane, Controls, "ControlsSliderScrollSpeed" );
    _pCameraRotationSpeed = AddSlider( _ControlsPane, Controls, "ControlsCameraRotationSpeedSlider" );
    _pZoomSpeed = AddSlider( _ControlsPane, Controls, "ControlsZoomSpeedSlider" );
    _pMouseSpeed = AddSlider( _ControlsPane, Controls, "ControlsMouseSpeedSlider" );
    HidePane( _ControlsPane );
}

void CSettingsScreen::ShowPane( TPane& Pane )
{
    for ( CGuiObject* pObject : Pane )
        pObject->Show();
}

void CSettingsScreen::HidePane( TPane& Pane )
{
    for ( CGuiObject* pObject : Pane )
        pObject->Hide();
}

void CSettingsScreen::HideAllPanes()
{
    for ( TPane* pPane : { &_GamePane, &_VideoPane, &_AudioPane, &_ControlsPane } )
        HidePane( *pPane );
}

void CSettingsScreen::SwitchPane( TPane& Pane )
{
    MORVANE_ASSERT( _pCurrentPane != nullptr );
    // The old pane is hidden before the new one is shown, so pressing the tab of the page already
    // on view leaves that page visible.
    if ( _pCurrentPane )
        HidePane( *_pCurrentPane );
    _pCurrentPane = &Pane;
    ShowPane( Pane );
    // LatchTab compares with _pCurrentPane, so it must follow the assignment.
    LatchTab();
}

void CSettingsScreen::LatchTab()
{
    // The tab of the page on show looks pressed in.
    if ( !_pWindow )
        return;
    const std::pair<const char*, TPane*> Tabs[] = {
        { "GameButton", &_GamePane }, { "VideoButton", &_VideoPane }, { "AudioButton", &_AudioPane }, { "ControlsButton", &_ControlsPane } };
    // All four tabs are set each time, which also releases the one pressed before. The cast gives
    // null for a missing button or one of another kind, and that tab is skipped.
    for ( const auto& [pName, pPane] : Tabs )
        if ( auto* pTab = dynamic_cast<CButtonStandard*>( _pWindow->GetButton( CString( pName ) ) ) )
            pTab->SetLatched( pPane == _pCurrentPane );
}

namespace
{
void SetBox( CCheckBox* pBox, bool bChecked )
{
    if ( !pBox )
        return;
    // The box's delegate runs the same method for checking and unchecking, so it cannot tell which
    // way the box went. Checking silently keeps it from acting on the flag that was just loaded.
    if ( bChecked )
        pBox->CheckSilently();
    else
        pBox->SetUnchecked();
}

void SetSlider( CScrollBar* pBar, float fValue )
{
    if ( !pBar )
        return;
    pBar->SetValue( fValue );
    // The listeners are told after the value is in place, so they read the new one.
    pBar->NotifyListeners();
}

float SliderValue( CScrollBar* pBar, float fKeep )
{
    // Without a bar the caller's own value comes back, so storing leaves that setting as it was.
    return pBar ? pBar->GetValue() : fKeep;
}
} // namespace

void CSettingsScreen::LoadSettings()
{
    // Brings the flags and the widgets in line with the settings and drops what was not applied.
    // The drop-down lists are not touched; they were set when they were made.
    CGameSettings* pSettings = GetSettings();
    CInterfaceSettings& Interface = pSettings->GetInterfaceSettings();
    const CGraphicsSettings& Graphics = pSettings->GetGraphicsSettings();
    _bUseAvatars = Interface.GetUseAvatars();
    SetBox( _pUseAvatars, _bUseAvatars );
    _bAutoSave = Interface.GetAutoSave();
    SetBox( _pAutoSave, _bAutoSave );
    SetSlider( _pGamma, Graphics.GetGamma() );
    _bAntiAlias = Graphics.GetAntiAliasGeometry();
    SetBox( _pAntiAlias, _bAntiAlias );
    _bShadows = Graphics.GetShadows();
    SetBox( _pShadows, _bShadows );
    _bDynamicLights = Graphics.GetDynamicLights();
    SetBox( _pDynamicLights, _bDynamicLights );
    _bFullScreen = Graphics.IsFullScreen();
    SetBox( _pFullScreen, _bFullScreen );
    SetSlider( _pMasterVolume, pSettings->master_volume );
    SetSlider( _pSoundFxVolume, pSettings->sound_fx_volume );
    SetSlider( _pMusicVolume, pSettings->music_volume );
    SetSlider( _pScrollSpeed, pSettings->scroll_speed );
    SetSlider( _pCameraRotationSpeed, pSettings->camera_rotation_speed );
    SetSlider( _pZoomSpeed, pSettings->zoom_speed );
    SetSlider( _pMouseSpeed, pSettings->mouse_speed );
    if ( _pLobbyHost )
    {
        _pLobbyHost->SetText( pSettings->GetMetaserverHost() );
        _pLobbyHost->RefreshText();
    }
}

void CSettingsScreen::StoreSettings()
{
    CGameSettings* pSettings = GetSettings();
    CInterfaceSettings& Interface = pSettings->GetInterfaceSettings();
    CGraphicsSettings& Graphics = pSettings->GetGraphicsSettings();
    Interface.SetUseAvatars( _bUseAvatars );
    Interface.SetAutoSave( _bAutoSave );
    Graphics.SetAntiAliasGeometry( _bAntiAlias );
    Graphics.SetShadows( _bShadows );
    Graphics.SetDynamicLights( _bDynamicLights );
    // The window changes at once; the picture keeps its size and fills the
    // screen as far as its shape allows.
    if ( _bFullScreen != Graphics.IsFullScreen() )
    {
        const CApplication* pApplication = CApplication::GetInstance();
        // If the platform refuses the switch, the settings keep the old mode, and the next
        // LoadSettings puts the box back to it. Without an application there is no window to
        // change and only the setting is stored.
        if ( !pApplication || PlatformSetFullScreen( pApplication->GetWindow(), _bFullScreen ) )
            Graphics.SetFullScreen( _bFullScreen );
    }
    float fGamma = SliderValue( _pGamma, Graphics.GetGamma() );
    // The value is held to 0 to 100 before it is used twice: the settings keep that number, while
    // the graphics get it times 0.02, so 50 becomes 1.0 and 100 becomes 2.0.
    fGamma = fGamma < 0 ? 0 : fGamma > 100 ? 100 : fGamma;
    Graphics.SetGamma( fGamma );
    _pGraphics->SetGamma( fGamma * 0.02f );
    pSettings->master_volume = SliderValue( _pMasterVolume, pSettings->master_volume );
    pSettings->sound_fx_volume = SliderValue( _pSoundFxVolume, pSettings->sound_fx_volume );
    pSettings->music_volume = SliderValue( _pMusicVolume, pSettings->music_volume );
    pSettings->scroll_speed = SliderValue( _pScrollSpeed, pSettings->scroll_speed );
    pSettings->camera_rotation_speed = SliderValue( _pCameraRotationSpeed, pSettings->camera_rotation_speed );
    pSettings->zoom_speed = SliderValue( _pZoomSpeed, pSettings->zoom_speed );
    pSettings->mouse_speed = SliderValue( _pMouseSpeed, pSettings->mouse_speed );
    // An empty box means this machine; text that is no host name keeps the
    // host there was.
    if ( _pLobbyHost )
    {
        // Blanks are trimmed before the test, so a box with nothing but blanks counts as empty
        // too.
        const CString Host = _pLobbyHost->GetUnwrappedText().Trim();
        pSettings->SetMetaserverHost( Host.IsEmpty() ? CString( CGameSettings::DEFAULT_METASERVER_HOST ) : Host );
    }
}

void CSettingsScreen::ShowMessage( CWindow* pWindow )
{
    // A message window that could not be made is passed over without a message.
    if ( !pWindow )
        return;
    pWindow->Show();
    _pGraphics->SetParent( pWindow->GetRoot(), nullptr );
}

void CSettingsScreen::EnableBackAndApply( bool bEnable )
{
    // Both buttons are switched together: while a message is up, the screen can be neither left
    // nor applied again underneath it.
    for ( const char* pName : { "BackButton", "ApplyButton" } )
        if ( CButton* pButton = _pWindow ? _pWindow->GetButton( CString( pName ) ) : nullptr )
        {
            if ( bEnable )
                pButton->Enable();
            else
                pButton->Disable();
        }
}

void CSettingsScreen::OnApply()
{
    // Flags, sliders and the host go into the settings first. Up to here the size, the rate and
    // the scale still hold their old values, which the comparison below needs.
    StoreSettings();
    CGraphicsSettings& Graphics = GetSettings()->GetGraphicsSettings();
    const CPoint OldSize = Graphics.GetSize();
    // The interface's size, like the screen mode, from the next start.
    const CSettingsLists::TDisplayChoice Chosen = _pLists->GetDisplayChoice( Graphics );
    // This must be worked out before the setters below, after which old and new would be equal.
    // Going from 1280x720 to 1920x1080 asks for a restart; a change of shadows or volume alone
    // does not.
    const bool bRestart = Chosen.nRate != Graphics.GetRefreshRate() || Chosen.nWidth != OldSize.x ||
                          Chosen.nHeight != OldSize.y || Chosen.nScalePercent != Graphics.GetInterfaceScalePercent();
    Graphics.SetSize( CPoint( Chosen.nWidth, Chosen.nHeight ) );
    Graphics.SetRefreshRate( Chosen.nRate );
    Graphics.SetInterfaceScalePercent( Chosen.nScalePercent );

    bool bFailed = false;
    try
    {
        GetSettings()->Save( FileName );
    }
    catch ( const CException& )
    {
        // The settings in memory keep the new values; only the file was not written. Both kinds of
        // exception are caught, so a failed save ends in a message and does not leave the handler.
        bFailed = true;
    }
    catch ( const std::exception& )
    {
        bFailed = true;
    }
    EnableBackAndApply( false );
    if ( bFailed )
    {
        // A failed save takes precedence: the restart message is not shown, as the next start
        // would not find the new values in the file.
        ShowMessage( _pWriteFailedWindow );
        return;
    }
    if ( bRestart )
    {
        ShowMessage( _pMustRestartWindow );
        // The widgets are loaded again to show what the settings accepted, which can differ from
        // what was entered, as with a host name that was turned down.
        LoadSettings();
        return;
    }
    // No message is up here; the call is for the buttons, which were disabled above.
    OnMessageOk();
    OnBack();
    // This still uses the screen after the owner was told of the closing, so OnSettingsClosed must
    // leave the screen alive.
    LoadSettings();
}

void CSettingsScreen::OnMessageOk()
{
    // Hiding both spares asking which one was up. The settings window stays open behind it, and
    // the user leaves by the Back button.
    for ( CWindow* pWindow : { _pWriteFailedWindow, _pMustRestartWindow } )
        if ( pWindow )
            pWindow->Hide();
    EnableBackAndApply( true );
}

void CSettingsScreen::OnBack()
{
    _pLists->HideDisplayLists();
    // The window itself is not hidden here; that is left to the owner. _pCurrentPane also keeps
    // its value, so it may name a pane that is hidden.
    HideAllPanes();
    if ( _pOwner )
        _pOwner->OnSettingsClosed();
}
