#ifndef PALANDRY_MAPSCREEN_DRAWOFFERVIEW_H
#define PALANDRY_MAPSCREEN_DRAWOFFERVIEW_H

// CDrawOfferView: the player's acceptance of a draw. Ticking the bottom
// bar's "acceptdraw" box asks for a confirmation first; confirmed, every
// machine hears that the player accepts a draw; cleared again, that the
// player no longer does.

#include <cstdint>
#include <vector>

#include "gui/checkbox.h"
#include "mapscreen/gamescreenview.h"
#include "mapscreen/viewwindow.h"

class CDrawOfferView : public CGameScreenView, private CCheckBoxListener
{
public:
    explicit CDrawOfferView( CGameScreenHost& Host ) : CGameScreenView( Host ) {}
    ~CDrawOfferView() override;

    // The confirmation, hidden.
    void Build();
    // The box of the bottom bar that tells its changes here (null: none).
    void Attach( CCheckBox* pBox );
    // Before the screen's GUI goes.
    void Close();

    CCheckBox* GetAcceptDrawBox() const { return _pBox; }
    // The box was checked or cleared.
    void OnAcceptDrawChanged();
    void ConfirmAcceptDraw();
    void CancelAcceptDraw();
    // Each frame, on the machine that runs the game (its host, or a game
    // on this machine alone): once the people still in it all accept a
    // draw, the game ends in one on every machine. The rule is looked at
    // again only when an acceptance, a hand or the turn has changed.
    void EndAgreedDraw();

private:
    void OnCheck() override { OnAcceptDrawChanged(); }
    void OnUncheck() override { OnAcceptDrawChanged(); }

    CViewWindow _Dialog;
    CCheckBox* _pBox = nullptr;
    // What the rule was last looked at for, and whether the end is posted.
    std::vector<std::uintptr_t> _Looked;
    bool _bEndPosted = false;
};

#endif
