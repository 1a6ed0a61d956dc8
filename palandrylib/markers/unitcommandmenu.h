#ifndef PALANDRY_MARKERS_UNITCOMMANDMENU_H
#define PALANDRY_MARKERS_UNITCOMMANDMENU_H

// The menu that opens at the cursor after a drop: one row per command (a
// button with the command's title, its subtitle below, a stripe when the
// command breaks an agreement), an information box beside the row the
// pointer is on, explaining it, and a cancel button. Choosing a row tells
// the menu's choice listeners.

#include <memory>

#include "gui/listbox.h"
#include "gui/button.h"
#include "markers/draggableitem.h"

class CButtonStandard;
class CGraphicalMap;
class CTextBox;
class CUnitCommandMenu;

class CArmyCommandOption : public CListOption, public CListOptionInterface, private CButtonListener
{
public:
    CArmyCommandOption( CGraphicalMap* pMap, CGraphics* pGraphics, CGui* pGui, std::unique_ptr<CCommand> pCommand,
                        CScene* pScene, CUnitCommandMenu* pMenu );
    ~CArmyCommandOption() override;

    void SetPosition( CPoint16 Position ) override;
    void SetPriority( float fPriority ) override;
    void Close() override;
    CPoint16 GetSize() const override;
    void Update( CInputDevice& ) override {}
    void Show() override;
    void Hide() override;
    CPoint16 GetBasePosition() const override { return GetPosition(); }
    CPoint16 GetPosition() const override;

    CCommand* GetCommand() const { return _pCommand.get(); }
    // Hands the command over (the row keeps nothing).
    std::unique_ptr<CCommand> TakeCommand() { return std::move( _pCommand ); }
    CButtonStandard* GetButton() const { return _pButton; }
    CTextBox* GetTitleBox() const { return _pTitle; }
    CGraphicalObject* GetStripe() const { return _pStripe; }

private:
    void OnClick() override;
    void OnOver() override;

    CGraphics* _pGraphics;
    CButtonStandard* _pButton = nullptr;
    CWidgetRef<CButtonStandard> _ButtonRef;
    CTextBox* _pTitle = nullptr;
    CTextBox* _pExplanation = nullptr;
    CPoint _TitleOffset{ 40, 3 };
    CPoint _SubtitleOffset{ 40, 21 };
    CGraphicalObject* _pStripe = nullptr;
    std::unique_ptr<CCommand> _pCommand;
    CUnitCommandMenu* _pMenu;
};

class CUnitCommandMenu : public CListBox<CArmyCommandOption>
{
public:
    static constexpr int BORDER = 10;
    static constexpr int STEP = 5;
    // Between the rows (with a broken agreement's stripe) and the
    // information box beside them.
    static constexpr int INFO_GAP = 14;

    CUnitCommandMenu( CGraphics* pGraphics, CGui* pGui, CShortPair Position );
    ~CUnitCommandMenu() override;

    void SetPosition( CPoint16 Position ) override;
    void Show() override;
    void Hide() override;
    void Close() override;

    CButtonStandard* GetCancelButton() const { return _pCancel; }
    int GetInfoBoxHeight() const;
    void SetInfoText( CString Text );
    // The row's explanation in the information box, which stands beside
    // the row: right of the menu, or left of it where the screen ends.
    void ExplainRow( const CArmyCommandOption& Row, const CString& Text );
    CTextBox* GetInfoBox() const { return _pInfo; }
    // The sum over the rows of the step and the row height.
    int GetRowsHeight() const;
    // Whether a point of the screen lies on the menu: its rows, its
    // information box or its cancel button.
    bool Contains( const CPoint& Point ) const;

private:
    // The information box beside the row explained last (none: the first).
    void PlaceInfoBox();
    int GetRowsWidth() const;

    CButtonStandard* _pCancel = nullptr;
    CTextBox* _pInfo = nullptr;
    const CArmyCommandOption* _pExplained = nullptr;
};

#endif
