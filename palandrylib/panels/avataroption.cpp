/*
 * Shows a participant as two icons, figure and uniform, that are moved, scaled and animated
 * together. The constructor turns the player's avatar name into a model name, creates the icons
 * hidden, then starts the animation and voice of the reaction; Show reveals them later. Either
 * icon can be missing, so each loop over the pair tests for null.
 */
#include "panels/avataroption.h"

#include "foundation/exception.h"
#include "foundation/log.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/nation.h"
#include "gamemodel/player.h"
#include "gui/3dbutton.h"
#include "graphics/animationhandler.h"
#include "graphics/graphics.h"
#include "gui/gui.h"
#include "markers/draggableitem.h"

// The first match in repository order wins. An avatar named "Fox" is found by both "Fox" and
// "Fox3D".
const TAvatar* CAvatarOption::FindAvatar( const TAvatarRepository& Avatars, const CString& Name )
{
    for ( const TAvatar* pAvatar : Avatars.GetAvatars() )
        if ( pAvatar && ( pAvatar->GetName() == Name || pAvatar->GetName() + CString( "3D" ) == Name ) )
            return pAvatar;
    return nullptr;
}

CString CAvatarOption::AvatarAnimationName( const CString& ModelName, const CString& Key )
{
    // Drops the "3D" that FigureTypeName appended: "Fox3D" has 5 characters, 3 are kept, and key
    // "4" gives "a_Fox_4.x". An empty model name gives -2 here, hence the test before SubString.
    const int nLength = ModelName.GetLength() - 2;
    const CString Base = nLength > 0 ? ModelName.SubString( 0, nLength ) : CString();
    return CString( "a_" ) + Base + CString( "_" ) + Key + CString( ".x" );
}

CString CAvatarOption::UniformAnimationName( const CString& Key )
{
    return CString( "c_" ) + Key + CString( ".x" );
}

CString CAvatarOption::FigureTypeName( const TPlayer* pPlayer, const TAvatarRepository& Avatars )
{
    // The figure is made from our own avatar's model name, never from the
    // text the player's machine sent.
    if ( const TAvatar* pAvatar = pPlayer ? FindAvatar( Avatars, pPlayer->GetAvatarName() ) : nullptr )
        return pAvatar->GetName() + CString( "3D" );
    // The constructor takes the empty name as the sign to create no figure.
    return CString();
}

CString CAvatarOption::UniformTypeName( const TNation* pNation )
{
    return pNation ? pNation->GetName() + CString( "_uniform" ) : CString();
}

// The row takes ownership of pReaction and deletes it with itself; the player, nation and GUI are
// held as plain pointers.
CAvatarOption::CAvatarOption( TPlayer* pPlayer, TNation* pNation, CGui* pGui, CScene* pIconScene, CReaction* pReaction,
                              const TAvatarRepository& Avatars, bool bUseAvatars )
    : _pPlayer( pPlayer ), _pNation( pNation ), _pReaction( pReaction ), _pGui( pGui ),
      _ModelName( FigureTypeName( pPlayer, Avatars ) ), _bUseAvatars( bUseAvatars )
{
    if ( _ModelName.IsEmpty() )
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "No avatar for the player's avatar name" << std::endl;
    if ( pGui && !_ModelName.IsEmpty() )
        _pAvatarIcon.Reset( pGui->CreateIcon( _ModelName, pIconScene ) );
    // Independent of the figure: a player whose avatar name matches nothing still gets the
    // nation's uniform.
    if ( pGui && pNation )
        _pUniformIcon.Reset( pGui->CreateIcon( UniformTypeName( pNation ), pIconScene ) );
    for ( C3dIcon* pIcon : { _pAvatarIcon.Get(), _pUniformIcon.Get() } )
        if ( pIcon )
        {
            pIcon->AddListener( this );
            pIcon->Hide();
        }
    if ( !_pReaction )
    {
        // Without a reaction the row plays key "4" and stays silent, so _nPlayedSound keeps its
        // -1.
        PlayAnimation( CString( "4" ) );
        return;
    }
    PlayAnimation( _pReaction->GetKey() );
    // The test for -1 must come before the offset, which would turn "no sound" into sound 13 for a
    // male voice.
    if ( _pReaction->GetSound() != -1 )
    {
        const bool bFemale = pPlayer && pPlayer->IsFemale();
        // Reaction sound 20 plays as 20 for a female player and as 34 for a male one. A null
        // player counts as male.
        _nPlayedSound = _pReaction->GetSound() + ( bFemale ? 0 : MALE_SOUND_OFFSET );
        PlayInterfaceSound( _nPlayedSound );
    }
}

CAvatarOption::~CAvatarOption()
{
    for ( C3dIcon* pIcon : { _pAvatarIcon.Get(), _pUniformIcon.Get() } )
        if ( pIcon )
        {
            // The icons hold this object as their listener, so it is taken off before the row is
            // gone.
            pIcon->RemoveListener( this );
            pIcon->Close();
        }
}

// Returns true only when both icons took the animation, so a row lacking one of them reports false
// even if the other plays.
bool CAvatarOption::PlayAnimation( const CString& Key )
{
    // Only an animation the game has loaded is asked for: a key no avatar
    // has is reported here and shows nothing.
    CAnimationHandler* pLoaded = _pGui && _pGui->GetGraphics() ? &_pGui->GetGraphics()->GetAnimationHandler() : nullptr;
    // The tests run left to right: SetAnimation is reached only with an icon present and the named
    // animation loaded.
    auto Play = [pLoaded]( C3dIcon* pIcon, const CString& Name ) {
        return pIcon && pLoaded && pLoaded->GetAnimation( Name ) && pIcon->SetAnimation( Name );
    };
    // Both results are taken before they are combined, so a failing figure does not keep the
    // uniform from playing.
    const bool bAvatar = Play( _pAvatarIcon.Get(), AvatarAnimationName( _ModelName, Key ) );
    const bool bUniform = Play( _pUniformIcon.Get(), UniformAnimationName( Key ) );
    if ( !bAvatar || !bUniform )
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Animation Not Found..." << Key << std::endl;
    // The key is kept even when its animation was not found; _bAnimationFound tells the two cases
    // apart.
    _PlayedKey = Key;
    _bAnimationFound = bAvatar && bUniform;
    return _bAnimationFound;
}

void CAvatarOption::SetScale( float fScale )
{
    for ( C3dIcon* pIcon : { _pAvatarIcon.Get(), _pUniformIcon.Get() } )
        if ( pIcon )
            pIcon->SetScale( fScale );
}

void CAvatarOption::Place3D( CVector3 Position )
{
    for ( C3dIcon* pIcon : { _pAvatarIcon.Get(), _pUniformIcon.Get() } )
        if ( pIcon )
            pIcon->SetPosition3D( Position.x, Position.y, Position.z );
}

void CAvatarOption::SetPosition( CPoint16 Position )
{
    for ( C3dIcon* pIcon : { _pAvatarIcon.Get(), _pUniformIcon.Get() } )
        if ( pIcon )
            pIcon->SetPosition( CShortPair( Position.x, Position.y ) );
}

void CAvatarOption::Close()
{
    for ( C3dIcon* pIcon : { _pAvatarIcon.Get(), _pUniformIcon.Get() } )
        if ( pIcon )
            pIcon->Close();
}

CPoint16 CAvatarOption::GetSize() const
{
    MORVANE_ASSERT( false );
    return CPoint16( 100, 100 );
}

void CAvatarOption::Show()
{
    for ( C3dIcon* pIcon : { _pAvatarIcon.Get(), _pUniformIcon.Get() } )
        if ( pIcon )
        {
            // With avatars switched off, showing the row keeps both figures hidden, so a caller
            // can show rows without checking the setting.
            if ( _bUseAvatars )
                pIcon->Show();
            else
                pIcon->Hide();
        }
}

void CAvatarOption::Hide()
{
    for ( C3dIcon* pIcon : { _pAvatarIcon.Get(), _pUniformIcon.Get() } )
        if ( pIcon )
            pIcon->Hide();
}

CPoint16 CAvatarOption::GetBasePosition() const
{
    MORVANE_ASSERT( false );
    return CPoint16( 100, 100 );
}

CPoint16 CAvatarOption::GetPosition() const
{
    MORVANE_ASSERT( false );
    return CPoint16( 100, 100 );
}

void CAvatarOption::OnClick()
{
    // A click on a row already selected does not select it again.
    if ( !IsSelected() )
        Select();
}
