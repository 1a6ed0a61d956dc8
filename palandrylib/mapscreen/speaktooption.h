#ifndef PALANDRY_MAPSCREEN_SPEAKTOOPTION_H
#define PALANDRY_MAPSCREEN_SPEAKTOOPTION_H

// One nation of the speak-to row: a check box "SpeakToButton" that the
// player checks to address the nation, with the nation's name beside it,
// on a tab that hangs under the nation's panel. The row is selected in its
// list exactly while its box is checked, whether the player or the game
// screen checked it. The box belongs to the GUI manager; the row closes it
// when it goes, and deletes its tab.

#include "gui/checkbox.h"
#include "gui/guiobject.h"
#include "gui/listbox.h"
#include "gui/textbox.h"

class CGraphicalObject;
class CGraphics;
class CGui;
class TNation;

class CSpeakToOption : public CListOption, public CListOptionInterface, private CCheckBoxListener
{
public:
    // A hidden row is made with its box hidden.
    CSpeakToOption( TNation* pNation, CGui* pGui, bool bHidden );
    ~CSpeakToOption() override;
    CSpeakToOption( const CSpeakToOption& ) = delete;
    CSpeakToOption& operator=( const CSpeakToOption& ) = delete;

    TNation* GetNation() const { return _pNation; }
    CCheckBox* GetCheckBox() const { return _pBox.Get(); }
    CTextBox* GetLabel() const { return _pLabel.Get(); }
    CGraphicalObject* GetTab() const { return _pTab; }
    void AddCoveredRects( std::vector<CRect16>& Rects ) const override { CGuiObject::AddShownSpriteRect( _pTab, Rects ); }
    // A hidden row never shows its box or its name: the player's own
    // nation and a nation without supply centres.
    void SetHidden( bool bHidden );
    bool IsHidden() const { return _bHidden; }
    // Check or clear the box, as a click would; the row follows it.
    void Select() override;
    void Deselect() override;

    void SetPosition( CPoint16 Position ) override;
    void SetPriority( float fPriority ) override;
    void Close() override;
    CPoint16 GetSize() const override;
    void Update( CInputDevice& ) override {}
    void Show() override;
    void Hide() override;
    CPoint16 GetBasePosition() const override;
    CPoint16 GetPosition() const override;
    void SetLayer( CGraphicalObjectInterface* pLayer ) override;

private:
    void OnCheck() override;
    void OnUncheck() override;
    void OnCheckBoxDeleted( CCheckBoxBase* ) override { _pBox.Reset( nullptr ); }

    TNation* _pNation;
    CWidgetRef<CCheckBox> _pBox;
    CWidgetRef<CTextBox> _pLabel;
    CGraphics* _pGraphics = nullptr;
    CGraphicalObject* _pTab = nullptr;
    bool _bHidden;
};

#endif
