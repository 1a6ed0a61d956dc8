#ifndef PALANDRY_GAMEENTRY_AVATARSELECTIONOPTION_H
#define PALANDRY_GAMEENTRY_AVATARSELECTIONOPTION_H

// One nation of the select-nation list: its flag, a picture of its
// uniform, the portrait of the player who plays it, the player's name on a
// "SelectNation" button (which opens the select-player window for this
// nation) and a highlight behind the selected row. Clicking the portrait or
// the uniform moves the local person to this nation. Every change goes out
// as a selectplayercommand through the setup session, so that every machine
// sees it before the row shows it.

#include <functional>

#include "foundation/list.h"
#include "gameentry/delegates.h"
#include "gamemodel/participant.h"
#include "gui/listbox.h"

class CTextBox;
class C3dIcon;
class CButtonStandard;
class CDisplayWindow;
class CGraphicalObject;
class CGraphics;
class CGui;
class CLayout;
class CScene;
class CSelectNationList;
class CSelectPlayerWindow;
class CSetupUserList;
class TAvatarRepository;
class TMap;
class TNation;
class TPlayer;
class TPlayerRepository;

// The portrait name of an avatar: "Owl3D" gives "Owl2D".
CString PortraitNameOf( const CString& AvatarName );

class CAvatarSelectionOption : public CListOption, public CListOptionInterface
{
public:
    CAvatarSelectionOption( CLayout* pLayout, TNation* pNation, TPlayer* pPlayer, CGui* pGui, CGraphics* pGraphics,
                            CSelectNationList* pOwner, TMap* pMap, TPlayerRepository* pPlayers,
                            TAvatarRepository* pAvatars, CSetupUserList* pSetupUsers, CDisplayWindow* pView,
                            CScene* pIconScene, CSelectPlayerWindow* pSelectPlayerWindow );
    ~CAvatarSelectionOption() override;
    CAvatarSelectionOption( const CAvatarSelectionOption& ) = delete;
    CAvatarSelectionOption& operator=( const CAvatarSelectionOption& ) = delete;

    // The first player becomes the row's; an empty list is reported and
    // changes nothing.
    void SetPlayers( CList<TPlayer*> Players );
    // The row's player and nation, the avatar numbered 1, the map and the
    // player repository.
    TParticipantRecord GetParticipantRecord() const;

    void OnSelectNationClicked();
    void OnPortraitClicked();
    // Whether the row's button offers another computer player for the
    // nation (on by default; a networked set-up offers it on its host only).
    void OfferPlayerChoice( bool bOffered ) { _bChoiceOffered = bOffered; }
    // Who takes the nation when its figure is clicked: by default the row
    // posts the choices itself (the local person takes it, trading with a
    // nation held before); a screen may take the click over.
    void SetTakeHandler( std::function<void( CAvatarSelectionOption& )> Handler ) { _TakeHandler = std::move( Handler ); }
    bool IsPlayerChoiceOffered() const { return _bChoiceOffered; }

    TNation* GetNation() const { return _pNation; }
    TPlayer* GetPlayer() const { return _pPlayer; }
    CLayout* GetLayout() const { return _pLayout; }
    CButtonStandard* GetButton() const { return _pButton.Get(); }
    C3dIcon* GetPortrait() const { return _pPortrait.Get(); }
    C3dIcon* GetUniform() const { return _pUniform.Get(); }
    CTextBox* GetNameBox() const { return _pName.Get(); }
    CGraphicalObject* GetFlag() const { return _pFlag; }
    CGraphicalObject* GetBackground() const { return _pBackground; }
    CPoint16 GetStoredPosition() const { return _StoredPosition; }
    bool IsHidden() const { return _bHidden; }

    void SetPosition( CPoint16 Position ) override;
    void SetPriority( float ) override {}
    void Close() override;
    // The row has no size of its own.
    CPoint16 GetSize() const override { return CPoint16(); }
    void Update( CInputDevice& Mouse ) override;
    void Show() override;
    void Hide() override;
    CPoint16 GetBasePosition() const override { return _Position; }
    CPoint16 GetPosition() const override { return CPoint16(); }

private:
    void MakePortrait();
    // A player that a person plays (the local one or another).
    static bool IsPerson( const TPlayer* pPlayer );
    // Whether the row holds this machine's person.
    bool IsOwn() const;
    // Whether the row is lit: the row of the nation this machine's person
    // plays, whichever row changed last; without one, the row chosen last.
    bool IsLit() const;
    void PostSelection( TPlayer* pPlayer, TNation* pNation );

    CGui* _pGui;
    CGraphics* _pGraphics;
    CLayout* _pLayout;
    TNation* _pNation;
    CWidgetRef<CButtonStandard> _pButton;
    CGraphicalObject* _pFlag = nullptr;
    // The nation's name, over the button that names its player.
    CWidgetRef<CTextBox> _pName;
    CGraphicalObject* _pBackground = nullptr;
    CWidgetRef<C3dIcon> _pPortrait;
    CWidgetRef<C3dIcon> _pUniform;
    CPoint16 _Position;
    bool _bHidden = false;
    bool _bChoiceOffered = true;
    std::function<void( CAvatarSelectionOption& )> _TakeHandler;
    CSelectNationList* _pOwner;
    TMap* _pMap;
    TPlayerRepository* _pPlayers;
    TAvatarRepository* _pAvatars;
    CSetupUserList* _pSetupUsers;
    CScene* _pIconScene;
    CSelectPlayerWindow* _pSelectPlayerWindow;
    CMemberButtonDelegate<CAvatarSelectionOption> _ButtonDelegate;
    CMemberButtonDelegate<CAvatarSelectionOption> _IconDelegate;
    TPlayer* _pPlayer;
    CDisplayWindow* _pView;
    CPoint16 _StoredPosition;
};

#endif
