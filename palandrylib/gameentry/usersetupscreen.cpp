/*
 * Runs the page on which a player enters a name and flips through the avatar figures. The
 * constructor builds the window, hooks four buttons to member delegates, seeds the edit box from
 * the profile and shows the avatar held in the game settings. An avatar choice goes into the
 * shared profile at once, through SelectAvatar, while the name is copied there only by TakeName,
 * when Start or Back is pressed. The destructor detaches the hooks before it closes the window.
 */
#include "gameentry/usersetupscreen.h"

#include "clientbase/clientapplication.h"
#include "gameentry/mainmenu.h"
#include "gamemodel/avatarrepository.h"
#include "graphics/graphics.h"
#include "gui/3dbutton.h"
#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/gui.h"
#include "gui/fixedwindow.h"
#include "gui/window.h"

CUserSetupScreen::CUserSetupScreen( CMainMenu* pMainMenu, CGui* pGui, CGraphics* pGraphics, TAvatarRepository* pAvatars,
                                    CPlayerProfile* pProfile, CScene*, CScene* pAvatarScene )
    : _pMainMenu( pMainMenu ), _pGraphics( pGraphics ), _pGui( pGui ), _StartDelegate( this, &CUserSetupScreen::OnStart ),
      _BackDelegate( this, &CUserSetupScreen::OnBack ), _pProfile( pProfile ),
      _NextDelegate( this, &CUserSetupScreen::OnNextAvatar ), _PreviousDelegate( this, &CUserSetupScreen::OnPreviousAvatar ),
      _pAvatars( pAvatars ), _pAvatarScene( pAvatarScene )
{
    _pWindow = _pGui->CreateFixedWindow( CString( "UserSetUpWindow" ), pAvatarScene );
    _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
    _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "StartButton" ) ), &_StartDelegate );
    _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "NextAvatar" ) ), &_NextDelegate );
    _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "PrevAvatar" ) ), &_PreviousDelegate );
    if ( CEditBox* pEdit = _pWindow->GetEditBox( CString( "UserEditBox" ) ) )
    {
        pEdit->SetText( _pProfile->GetName() );
        pEdit->RefreshText();
        _pGui->SetFocus( pEdit );
    }
    if ( auto* pStart = dynamic_cast<CButtonStandard*>( _pWindow->GetButton( CString( "StartButton" ) ) ) )
        pStart->SetDisabledTooltipText( _pGui->Localise( "usersetupscreen", CString( "Type your name first." ) ) );
    _pWindow->Show();
    // The window must exist by now, because SelectAvatar fetches the preview icons from it. An
    // index from the settings that lies outside the avatar list is brought back into it there.
    SelectAvatar( _pMainMenu->GetApplication()->GetGameSettings()->GetAvatar() );
    Update();
}

void CUserSetupScreen::Update()
{
    // Without a name there is no player: the start button stays greyed and
    // its tooltip says why.
    CEditBox* pEdit = _pWindow->GetEditBox( CString( "UserEditBox" ) );
    CButton* pStart = _pWindow->GetButton( CString( "StartButton" ) );
    if ( !pEdit || !pStart )
        return;
    // The trim means that a name of blanks alone counts as no name.
    const bool bNamed = !pEdit->GetUnwrappedText().Trim().IsEmpty();
    if ( !bNamed && pStart->GetState() != CButton::STATE_DISABLED )
        pStart->Disable();
    else if ( bNamed )
        pStart->Enable();
}

CUserSetupScreen::~CUserSetupScreen()
{
    _Hookups.Unhook();
    if ( _pWindow )
        _pWindow->Close();
}

float CUserSetupScreen::PreviewScale( int nScreenHeight )
{
    // The figures are modelled large: at this scale one stands about 220
    // pixels tall at 768, under the window's texts.
    return nScreenHeight > 0 ? 768.0f / float( nScreenHeight ) * 0.4f : 0.4f;
}

void CUserSetupScreen::SelectAvatar( int nIndex )
{
    const std::vector<TAvatar*>& Avatars = _pAvatars->GetAvatars();
    if ( Avatars.empty() )
        return;
    // The size is cast to int so that -1 compares as negative. With 14 avatars, 14 becomes 0 and
    // -1 becomes 13; this is no modulo, so 20 also gives 0.
    if ( nIndex >= int( Avatars.size() ) )
        nIndex = 0;
    else if ( nIndex < 0 )
        nIndex = int( Avatars.size() ) - 1;
    _nAvatarIndex = nIndex;
    const CString Model = Avatars[size_t( nIndex )]->GetName() + "3D";
    const int nHeight = _pGraphics->GetScreenSize().y;
    // Scale and offset both shrink as the screen grows: a height of 768 gives 0.4 and about
    // -0.609, a height of 1536 gives 0.2 and about -0.305.
    const float fScale = PreviewScale( nHeight );
    // The feet at 540 pixels down a 768-pixel screen.
    const float fY = nHeight > 0 ? -467.7f / float( nHeight ) : 0.0f;
    struct
    {
        const char* pIcon;
        CString Model;
    } const Previews[] = { { "Your_clothes", CString( "Russia_Clothes" ) }, { "You3D", Model } };
    for ( const auto& Preview : Previews )
        if ( C3dIcon* pIcon = _pWindow->GetIcon( CString( Preview.pIcon ) ) )
        {
            // Both icons get the same scale and position, so clothes and figure stay matched at
            // each screen height.
            pIcon->SetModel( Preview.Model, nullptr );
            pIcon->SetScale( fScale );
            pIcon->Show();
            pIcon->SetPosition3D( 0.0f, fY, 0.0f );
        }
    _pProfile->_nAvatar = nIndex;
    _pProfile->SetAvatarModel( Model );
}

void CUserSetupScreen::OnNextAvatar()
{
    SelectAvatar( _nAvatarIndex - 1 );
}

void CUserSetupScreen::OnPreviousAvatar()
{
    SelectAvatar( _nAvatarIndex + 1 );
}

void CUserSetupScreen::TakeName()
{
    if ( CEditBox* pEdit = _pWindow->GetEditBox( CString( "UserEditBox" ) ) )
        _pProfile->SetName( pEdit->GetUnwrappedText() );
}

void CUserSetupScreen::OnStart()
{
    // The typed name has to be in the profile before ApplyProfile works with it.
    TakeName();
    _pMainMenu->ApplyProfile();
    _pMainMenu->OnRequest( false );
}

void CUserSetupScreen::OnBack()
{
    // Going back keeps the typed name too, and SelectAvatar has already stored the avatar, so Back
    // undoes neither; it only leaves out ApplyProfile.
    TakeName();
    _pMainMenu->OnRequest( false );
}
