#ifndef PALANDRY_GAMEENTRY_SELECTPLAYERWINDOW_H
#define PALANDRY_GAMEENTRY_SELECTPLAYERWINDOW_H

// The window in which the person chooses which computer player plays one
// nation: two arrows page through the players of the repository that no
// row of the select-nation list holds yet, each shown with its name, its
// description and its avatar dressed in the nation's clothes. Accepting
// posts a selectplayercommand through the list's session; cancelling only
// closes the window. The shown player is kept between openings.

#include "foundation/list.h"
#include "foundation/point.h"
#include "foundation/listenerlist.h"
#include "gameentry/delegates.h"

class CGraphicalObject;
class CGraphics;
class CGui;
class CScene;
class CSelectNationList;
class CSetupUserList;
class CWindow;
class TNation;
class TPlayer;
class TPlayerRepository;

// Told when the window closes through either of its buttons.
class CSelectPlayerWindowListener
{
public:
    virtual ~CSelectPlayerWindowListener() {}
    virtual void OnSelectPlayerWindowClosed() = 0;
};

class CSelectPlayerWindow : public CListenerList<CSelectPlayerWindowListener>
{
public:
    CSelectPlayerWindow( CGui* pGui, CGraphics* pGraphics, TPlayerRepository* pPlayers, CScene* pWindowScene,
                         CScene* pObjectScene, CSetupUserList* pSetupUsers, CSelectNationList* pNationList,
                         TNation* pNation );
    ~CSelectPlayerWindow() override;
    CSelectPlayerWindow( const CSelectPlayerWindow& ) = delete;
    CSelectPlayerWindow& operator=( const CSelectPlayerWindow& ) = delete;

    void SetNation( TNation* pNation ) { _pNation = pNation; }
    void Open();
    void Hide();
    // The next (previous) player that no row holds; after one full round
    // without one, the page stays as it is.
    void Next();
    void Previous();
    void OnAccept();
    void OnCancel();

    TPlayer* GetCurrentPlayer() const;
    TNation* GetNation() const { return _pNation; }
    CWindow* GetWindow() const { return _pWindow; }
    CGraphicalObject* GetAvatarPreview() const { return _pAvatarPreview; }
    CGraphicalObject* GetClothesPreview() const { return _pClothesPreview; }

private:
    void Step( bool bForward );
    bool IsPlaced( TPlayer* pPlayer ) const;
    void ShowPage();
    void HidePreviews();
    CGraphicalObject* RemakePreview( CGraphicalObject* pOld, const CString& TypeName );
    void Close();

    CWindow* _pWindow = nullptr;
    CMemberButtonDelegate<CSelectPlayerWindow> _AcceptDelegate, _CancelDelegate, _LeftDelegate, _RightDelegate;
    CHookups _Hookups;
    TPlayerRepository* _pPlayers;
    CScene* _pObjectScene;
    CSetupUserList* _pSetupUsers;
    CList<TPlayer*>::CNode* _pCurrent = nullptr;
    CSelectNationList* _pNationList;
    TNation* _pNation;
    CGraphicalObject* _pAvatarPreview = nullptr;
    CGraphicalObject* _pClothesPreview = nullptr;
    CGraphics* _pGraphics;
    // Where the previewed figure stands on the screen, from the GUI data.
    CPoint _FigureAt;
    // Whether Open hid the nation rows, which Close shows again.
    bool _bRowsHidden = false;
};

#endif
