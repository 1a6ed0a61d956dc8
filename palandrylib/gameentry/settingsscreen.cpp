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
const char* const ROW_TYPE = "SettingsDropdownMember";

// The decimal number of the characters from nFrom up to nTo; 0 when there
// is none.
int NumberBetween( const std::string& Text, size_t nFrom, size_t nTo )
{
    if ( nFrom >= Text.size() || nTo <= nFrom )
        return 0;
    try
    {
        return std::stoi( Text.substr( nFrom, nTo - nFrom ) );
    }
    catch ( const std::exception& )
    {
        return 0;
    }
}

// Makes the entry of the index the list's one choice, as it shows in the
// heading.
template <class T>
void SelectOnly( CDropDownMenu<T>& Menu, size_t nIndex )
{
    const std::vector<T*> Items = Menu.GetItems();
    if ( nIndex >= Items.size() )
        return;
    for ( T* pItem : Items )
        if ( pItem != Items[nIndex] && pItem->IsSelected() )
            pItem->Deselect();
    if ( !Items[nIndex]->IsSelected() )
        Items[nIndex]->Select();
    Menu.Layout();
}
} // namespace

CString CSettingsScreen::FileName( CSettings::FILE_NAME );

CResolutionOption::CResolutionOption( const CString& TypeName, uint16_t nValue, const CString& Text, CGui* pGui,
                                      CSettingsScreen* pScreen )
    : CGameEntryOption( TypeName, nValue, Text, pGui ), _pScreen( pScreen )
{
}

void CResolutionOption::Choose()
{
    CGameEntryOption::Choose();
    if ( _pScreen )
        _pScreen->OnResolutionChosen();
}

CLanguageOption::CLanguageOption( const CString& TypeName, uint16_t nValue, const CString& Text, CGui* pGui,
                                  CSettingsScreen* pScreen )
    : CGameEntryOption( TypeName, nValue, Text, pGui ), _pScreen( pScreen )
{
}

void CLanguageOption::Choose()
{
    CGameEntryOption::Choose();
    if ( _pScreen )
        _pScreen->OnLanguageChosen();
}

void CSettingsScreen::OnLanguageChosen()
{
    const CLanguageOption* pChosen = _pLanguages ? _pLanguages->GetFirstSelected() : nullptr;
    if ( !pChosen )
        return;
    const int nLanguage = pChosen->GetValue();
    CGuiSettings& Gui = GetSettings()->GetGuiSettings();
    if ( nLanguage == Gui.GetLanguage() )
        return;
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
    _MapDisplayHandler = std::move( Handler );
    CButton* pButton = _pWindow ? _pWindow->GetButton( CString( "MapDisplayButton" ) ) : nullptr;
    CTextBox* pLabel = _pWindow ? _pWindow->GetTextBox( CString( "MapDisplayButtonLabel" ) ) : nullptr;
    if ( !pButton || !pLabel )
        return;
    _Hookups.Hook<CButtonListener>( pButton, &_MapDisplayDelegate );
    AddPaneObject( _GamePane, pButton );
    AddPaneObject( _GamePane, pLabel );
    if ( _pCurrentPane == &_GamePane )
    {
        pButton->Show();
        pLabel->Show();
    }
}

void CSettingsScreen::OnMapDisplay()
{
    std::function<void()> Handler = _MapDisplayHandler;
    OnBack();
    if ( Handler )
        Handler();
}

CString CSettingsScreen::ResolutionText( int nWidth, int nHeight )
{
    return CString( ( "  " + std::to_string( nWidth ) + "x" + std::to_string( nHeight ) ).c_str() );
}

CString CSettingsScreen::RefreshText( int nRate )
{
    // A display that does not tell its rate (0) runs at its own.
    if ( nRate <= 0 )
        return CString( "  " ) + CString( "gameentry\\settingsscreen.cpp" ).Localise( CString( "Display's own rate" ) ).GetText( GetScreenLanguage() );
    return CString( ( "  @" + std::to_string( nRate ) + "Hz" ).c_str() );
}

CString CSettingsScreen::InterfaceScaleText( int nPercent )
{
    if ( nPercent <= 0 )
        return CString( "  " ) + CString( "gameentry\\settingsscreen.cpp" ).Localise( CString( "Automatic" ) ).GetText( GetScreenLanguage() );
    return CString( ( "  " + std::to_string( nPercent ) + " %" ).c_str() );
}

const std::vector<int>& CSettingsScreen::InterfaceScales()
{
    static const std::vector<int> s_Scales = { 0, 100, 125, 150, 175, 200, 250, 300 };
    return s_Scales;
}

bool CSettingsScreen::ParseResolution( const CString& Text, int& nWidth, int& nHeight )
{
    const std::string Narrow = Text.GetCharPtr();
    const size_t nX = Narrow.rfind( 'x' );
    if ( nX == std::string::npos )
        return false;
    const size_t nBlank = Narrow.rfind( ' ', nX );
    nWidth = NumberBetween( Narrow, nBlank == std::string::npos ? 0 : nBlank + 1, nX );
    nHeight = NumberBetween( Narrow, nX + 1, Narrow.size() );
    return nWidth > 0 && nHeight > 0;
}

int CSettingsScreen::ParseRefreshRate( const CString& Text )
{
    const std::string Narrow = Text.GetCharPtr();
    const size_t nAt = Narrow.rfind( '@' );
    const size_t nH = Narrow.rfind( 'H' );
    if ( nAt == std::string::npos || nH == std::string::npos )
        return 0;
    return NumberBetween( Narrow, nAt + 1, nH );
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
        _Hookups.Hook<CButtonListener>( _pMustRestartWindow->GetButton( CString( "MustRestart_OK_Button" ) ), &_MessageOkDelegate );
        _pMustRestartWindow->Hide();
    }
    _pWriteFailedWindow = _pGui->CreateFixedWindow( CString( "SettingsWriteFailedWindow" ), _pLayer );
    if ( _pWriteFailedWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWriteFailedWindow->GetButton( CString( "WriteFailed_OK_Button" ) ), &_MessageOkDelegate );
        _pWriteFailedWindow->Hide();
    }

    const CPoint Screen = _pGraphics->GetScreenSize();
    auto* pResolutionType = _pGui->GetTypeOf<CDropDownMenuType>( CString( "SettingsResolutionDropDown" ) );
    auto* pRefreshType = _pGui->GetTypeOf<CDropDownMenuType>( CString( "SettingsRefreshDropDown" ) );
    MORVANE_ASSERT( pResolutionType != nullptr );
    MORVANE_ASSERT( pRefreshType != nullptr );
    if ( pResolutionType && pRefreshType )
    {
        _pResolutions = std::make_unique<CDropDownMenu<CResolutionOption>>( _pGui, *pResolutionType, Screen.x, Screen.y );
        _pRefreshRates = std::make_unique<CDropDownMenu<CGameEntryOption>>( _pGui, *pRefreshType, Screen.x, Screen.y );
        const std::vector<CDisplayMode>& Modes = GetSettings()->GetGraphicsSettings().GetDisplayModes();
        for ( size_t i = 0; i < Modes.size(); ++i )
            _pResolutions->AddItem( new CResolutionOption( CString( ROW_TYPE ), uint16_t( i ),
                                                           ResolutionText( Modes[i].nWidth, Modes[i].nHeight ), _pGui, this ) );
        // The lists open on the mode the game runs in.
        const CGraphicsSettings& Graphics = GetSettings()->GetGraphicsSettings();
        size_t nCurrent = 0;
        for ( size_t i = 0; i < Modes.size(); ++i )
            if ( Modes[i].nWidth == Graphics.GetSize().x && Modes[i].nHeight == Graphics.GetSize().y )
                nCurrent = i;
        SelectOnly( *_pResolutions, nCurrent );
        FillRefreshRates( nCurrent );
    }

    // The interface's sizes; the list opens on the one asked for.
    if ( auto* pScaleType = _pGui->GetTypeOf<CDropDownMenuType>( CString( "SettingsInterfaceScaleDropDown" ) ) )
    {
        _pInterfaceScales = std::make_unique<CDropDownMenu<CGameEntryOption>>( _pGui, *pScaleType, Screen.x, Screen.y );
        const int nAsked = GetSettings()->GetGraphicsSettings().GetInterfaceScalePercent();
        size_t nCurrent = 0;
        for ( size_t i = 0; i < InterfaceScales().size(); ++i )
        {
            const int nPercent = InterfaceScales()[i];
            _pInterfaceScales->AddItem(
                new CGameEntryOption( CString( ROW_TYPE ), uint16_t( nPercent ), InterfaceScaleText( nPercent ), _pGui ) );
            if ( nPercent == nAsked )
                nCurrent = i;
        }
        SelectOnly( *_pInterfaceScales, nCurrent );
    }

    // The languages, each named in itself; the list opens on the one in use.
    if ( auto* pLanguageType = _pGui->GetTypeOf<CDropDownMenuType>( CString( "SettingsLanguageDropDown" ) ) )
    {
        _pLanguages = std::make_unique<CDropDownMenu<CLanguageOption>>( _pGui, *pLanguageType, Screen.x, Screen.y );
        const wchar_t* const Names[] = { L"English", L"Deutsch", L"Fran\u00e7ais", L"Svenska" };
        for ( int i = 0; i < 4; ++i )
            _pLanguages->AddItem( new CLanguageOption( CString( ROW_TYPE ), uint16_t( LANGUAGE_ENGLISH + i ), CString( Names[i] ),
                                                       _pGui, this ) );
        const int nInUse = GetSettings()->GetGuiSettings().GetLanguage();
        SelectOnly( *_pLanguages, size_t( std::clamp( nInUse, int( LANGUAGE_ENGLISH ), int( LANGUAGE_SWEDISH ) ) - LANGUAGE_ENGLISH ) );
    }

    BuildPanes();
    _pCurrentPane = &_VideoPane;
    if ( _pWindow )
        _pWindow->Show();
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
    ShowSliderValues();
}

CSettingsScreen::~CSettingsScreen()
{
    _Hookups.Unhook();
    if ( _pResolutions )
    {
        _pResolutions->CloseWidgets();
        _pResolutions->DeleteAll();
    }
    if ( _pRefreshRates )
    {
        _pRefreshRates->CloseWidgets();
        _pRefreshRates->DeleteAll();
    }
    if ( _pLanguages )
    {
        _pLanguages->CloseWidgets();
        _pLanguages->DeleteAll();
    }
    if ( _pInterfaceScales )
    {
        _pInterfaceScales->CloseWidgets();
        _pInterfaceScales->DeleteAll();
    }
    for ( SSliderValue& Slider : _SliderValues )
        Slider.pBox->Close();
    for ( CScrollBar* pBar : { _pGamma, _pMasterVolume, _pSoundFxVolume, _pMusicVolume, _pScrollSpeed,
                               _pCameraRotationSpeed, _pZoomSpeed, _pMouseSpeed } )
        if ( pBar )
            pBar->Close();
    for ( CWindow* pWindow : { _pMustRestartWindow, _pWriteFailedWindow, _pWindow } )
        if ( pWindow )
            pWindow->Close();
    _pResolutions.reset();
    _pRefreshRates.reset();
    _pLanguages.reset();
    _pInterfaceScales.reset();
}

void CSettingsScreen::FillRefreshRates( size_t nMode )
{
    if ( !_pRefreshRates )
        return;
    _pRefreshRates->DeleteAll();
    const std::vector<CDisplayMode>& Modes = GetSettings()->GetGraphicsSettings().GetDisplayModes();
    if ( nMode >= Modes.size() )
        return;
    const std::vector<int>& Rates = Modes[nMode].RefreshRates;
    size_t nCurrent = 0;
    for ( size_t j = 0; j < Rates.size(); ++j )
    {
        _pRefreshRates->AddItem( new CGameEntryOption( CString( ROW_TYPE ), uint16_t( j ), RefreshText( Rates[j] ), _pGui ) );
        if ( Rates[j] == GetSettings()->GetGraphicsSettings().GetRefreshRate() )
            nCurrent = j;
    }
    SelectOnly( *_pRefreshRates, nCurrent );
}

void CSettingsScreen::AddPaneObject( TPane& Pane, CGuiObject* pObject )
{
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
        pBar->SetPosition( CShortPair( int16_t( At.x + Screen.x / 2 ), int16_t( At.y + Screen.y / 2 ) ) );
    }
    AddPaneObject( Pane, pBar );
    // The value stands right of the bar's plus button, as a number.
    if ( CTextBox* pValue = _pGui->CreateTextBox( CString( "SettingsSliderValue" ) ) )
    {
        if ( CButtonStandard* pPlus = pBar->GetRightButton() )
        {
            const CShortPair Plus = ScreenCorner( pPlus->GetSprite() );
            const CShortPair Size = pPlus->GetSpriteSize();
            pValue->SetPosition( CShortPair( int16_t( Plus.GetFirst() + Size.GetFirst() + 12 ),
                                             int16_t( Plus.GetSecond() + Size.GetSecond() / 2 - pValue->GetMaxHeight() / 2 ) ) );
        }
        AddPaneObject( Pane, pValue );
        _SliderValues.push_back( { pBar, pValue, -1 } );
    }
    return pBar;
}

void CSettingsScreen::BringToFront()
{
    if ( _pWindow )
        _pWindow->BringToFront();
    // The lists and sliders are widgets of their own beside the window:
    // raised alone, the window would stand over them and take their clicks.
    const auto RaiseList = []( auto& pList ) {
        if ( pList )
            pList->Raise();
    };
    RaiseList( _pResolutions );
    RaiseList( _pRefreshRates );
    RaiseList( _pInterfaceScales );
    RaiseList( _pLanguages );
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
    if ( _pResolutions )
        AddPaneObject( _VideoPane, _pResolutions.get() );
    if ( _pRefreshRates )
        AddPaneObject( _VideoPane, _pRefreshRates.get() );
    if ( _pInterfaceScales )
        AddPaneObject( _VideoPane, _pInterfaceScales.get() );

    if ( _pLanguages )
        AddPaneObject( _GamePane, _pLanguages.get() );
    AddWindowTexts( _GamePane, { "UseAvatarsTextBox", "AutoSaveTextBox", "settingsGameTextBox", "languageTextbox" } );
    // The lobby server's host.
    AddWindowTexts( _GamePane, { "LobbyHostTextBox" } );
    _pLobbyHost = _pWindow ? _pWindow->GetEditBox( CString( "LobbyHostEditBox" ) ) : nullptr;
    AddPaneObject( _GamePane, _pLobbyHost );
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
    if ( _pCurrentPane )
        HidePane( *_pCurrentPane );
    _pCurrentPane = &Pane;
    ShowPane( Pane );
    LatchTab();
}

void CSettingsScreen::LatchTab()
{
    // The tab of the page on show looks pressed in.
    if ( !_pWindow )
        return;
    const std::pair<const char*, TPane*> Tabs[] = {
        { "GameButton", &_GamePane }, { "VideoButton", &_VideoPane }, { "AudioButton", &_AudioPane }, { "ControlsButton", &_ControlsPane } };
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
    pBar->NotifyListeners();
}

float SliderValue( CScrollBar* pBar, float fKeep )
{
    return pBar ? pBar->GetValue() : fKeep;
}
} // namespace

void CSettingsScreen::LoadSettings()
{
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
        if ( !pApplication || PlatformSetFullScreen( pApplication->GetWindow(), _bFullScreen ) )
            Graphics.SetFullScreen( _bFullScreen );
    }
    float fGamma = SliderValue( _pGamma, Graphics.GetGamma() );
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
        const CString Host = _pLobbyHost->GetUnwrappedText().Trim();
        pSettings->SetMetaserverHost( Host.IsEmpty() ? CString( CGameSettings::DEFAULT_METASERVER_HOST ) : Host );
    }
}

void CSettingsScreen::ShowMessage( CWindow* pWindow )
{
    if ( !pWindow )
        return;
    pWindow->Show();
    _pGraphics->SetParent( pWindow->GetRoot(), nullptr );
}

void CSettingsScreen::EnableBackAndApply( bool bEnable )
{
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
    StoreSettings();
    CGraphicsSettings& Graphics = GetSettings()->GetGraphicsSettings();
    const CPoint OldSize = Graphics.GetSize();
    int nWidth = OldSize.x, nHeight = OldSize.y, nRate = Graphics.GetRefreshRate();
    // Without display modes the lists are empty: the stored mode stays.
    CResolutionOption* pResolution = _pResolutions ? _pResolutions->GetFirstSelected() : nullptr;
    CGameEntryOption* pRefresh = _pRefreshRates ? _pRefreshRates->GetFirstSelected() : nullptr;
    if ( pResolution && !ParseResolution( pResolution->GetText(), nWidth, nHeight ) )
    {
        nWidth = OldSize.x;
        nHeight = OldSize.y;
    }
    if ( pRefresh )
        nRate = ParseRefreshRate( pRefresh->GetText() );
    // The interface's size, like the screen mode, from the next start.
    const CGameEntryOption* pScale = _pInterfaceScales ? _pInterfaceScales->GetFirstSelected() : nullptr;
    const int nScale = pScale ? int( pScale->GetValue() ) : Graphics.GetInterfaceScalePercent();
    const bool bRestart = nRate != Graphics.GetRefreshRate() || nWidth != OldSize.x || nHeight != OldSize.y ||
                          nScale != Graphics.GetInterfaceScalePercent();
    Graphics.SetSize( CPoint( nWidth, nHeight ) );
    Graphics.SetRefreshRate( nRate );
    Graphics.SetInterfaceScalePercent( nScale );

    bool bFailed = false;
    try
    {
        GetSettings()->Save( FileName );
    }
    catch ( const CException& )
    {
        bFailed = true;
    }
    catch ( const std::exception& )
    {
        bFailed = true;
    }
    EnableBackAndApply( false );
    if ( bFailed )
    {
        ShowMessage( _pWriteFailedWindow );
        return;
    }
    if ( bRestart )
    {
        ShowMessage( _pMustRestartWindow );
        LoadSettings();
        return;
    }
    OnMessageOk();
    OnBack();
    LoadSettings();
}

void CSettingsScreen::OnMessageOk()
{
    for ( CWindow* pWindow : { _pWriteFailedWindow, _pMustRestartWindow } )
        if ( pWindow )
            pWindow->Hide();
    EnableBackAndApply( true );
}

void CSettingsScreen::OnBack()
{
    if ( _pResolutions )
        _pResolutions->Hide();
    if ( _pRefreshRates )
        _pRefreshRates->Hide();
    if ( _pInterfaceScales )
        _pInterfaceScales->Hide();
    HideAllPanes();
    if ( _pOwner )
        _pOwner->OnSettingsClosed();
}

void CSettingsScreen::OnResolutionChosen()
{
    CResolutionOption* pChosen = _pResolutions ? _pResolutions->GetFirstSelected() : nullptr;
    if ( !pChosen )
        return;
    FillRefreshRates( size_t( int16_t( pChosen->GetValue() ) ) );
}
