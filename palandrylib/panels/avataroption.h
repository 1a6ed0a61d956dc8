#ifndef PALANDRY_PANELS_AVATAROPTION_H
#define PALANDRY_PANELS_AVATAROPTION_H

// The avatar row: one participant as the player's animal figure dressed in
// the uniform of the nation, both playing the animation of a reaction key,
// with the voice that goes with it. A click on a figure selects the row.
//
// A player's avatar name comes from the network: it only ever names an
// animation through the avatar of the game it matches (by its name, or its
// name followed by "3D"); a name no avatar has plays nothing.

#include <memory>

#include "foundation/string.h"
#include "gui/button.h"
#include "gui/guiobject.h"
#include "gui/listbox.h"
#include "markers/playbackreaction.h"

class C3dIcon;
class CGui;
class CScene;
class TAvatar;
class TAvatarRepository;
class TNation;
class TPlayer;

class CAvatarOption : public CListOption, public CListOptionInterface, private CButtonListener
{
public:
    // Male voices are the female ones moved by this much.
    static constexpr int MALE_SOUND_OFFSET = 14;

    CAvatarOption( TPlayer* pPlayer, TNation* pNation, CGui* pGui, CScene* pIconScene, CReaction* pReaction,
                   const TAvatarRepository& Avatars, bool bUseAvatars = true );
    ~CAvatarOption() override;
    CAvatarOption( const CAvatarOption& ) = delete;
    CAvatarOption& operator=( const CAvatarOption& ) = delete;

    // The avatar of the game a player's avatar name stands for, or null.
    static const TAvatar* FindAvatar( const TAvatarRepository& Avatars, const CString& Name );
    // "a_" + the model name less its last two characters + "_" + key +
    // ".x"; a model name of fewer than two characters gives none of it.
    static CString AvatarAnimationName( const CString& ModelName, const CString& Key );
    static CString UniformAnimationName( const CString& Key );
    // The icon types a row of the player and nation shows: the player's
    // figure (none without an avatar of the game) and the nation's uniform
    // (none without a nation).
    static CString FigureTypeName( const TPlayer* pPlayer, const TAvatarRepository& Avatars );
    static CString UniformTypeName( const TNation* pNation );

    bool PlayAnimation( const CString& Key );
    bool IsReactionDone() const { return !_pReaction || _pReaction->IsSet(); }
    // The row's reaction, or null.
    const CReaction* GetReaction() const { return _pReaction.get(); }
    // The key last played, and whether both figures had its animation.
    const CString& GetPlayedKey() const { return _PlayedKey; }
    bool IsAnimationFound() const { return _bAnimationFound; }
    void SetScale( float fScale );
    // The interface sound the row's reaction played, or -1.
    int GetPlayedSound() const { return _nPlayedSound; }
    C3dIcon* GetAvatarIcon() const { return _pAvatarIcon.Get(); }
    C3dIcon* GetUniformIcon() const { return _pUniformIcon.Get(); }

    void Place3D( CVector3 Angles ) override;
    void SetPosition( CPoint16 Position ) override;
    void SetPriority( float ) override {}
    void Close() override;
    CPoint16 GetSize() const override;
    void Update( CInputDevice& ) override {}
    void Show() override;
    void Hide() override;
    CPoint16 GetBasePosition() const override;
    CPoint16 GetPosition() const override;

private:
    void OnClick() override;

    CWidgetRef<C3dIcon> _pAvatarIcon;
    CWidgetRef<C3dIcon> _pUniformIcon;
    TPlayer* _pPlayer;
    TNation* _pNation;
    std::unique_ptr<CReaction> _pReaction;
    CGui* _pGui;
    // The model name of the player's avatar, empty when it is none of ours.
    CString _ModelName;
    bool _bUseAvatars;
    int _nPlayedSound = -1;
    CString _PlayedKey;
    bool _bAnimationFound = false;
};

#endif
