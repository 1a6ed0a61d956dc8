#ifndef PALANDRY_PANELS_ENDOFYEARDIALOGENTRY_H
#define PALANDRY_PANELS_ENDOFYEARDIALOGENTRY_H

// One row of the end-of-year dialog: a nation's rank, flag, armies, fleets
// and supply centres with their change against the year before, and the
// small flags of the powers it attacked and supported. The player's own
// nation has a highlighted background. The widgets are the GUI manager's;
// the row closes them (and deletes its background) when it goes.

#include <vector>

#include "gui/listbox.h"

class CButtonStandard;
class CGraphicalObject;
class CGraphics;
class CGui;
class CNationYearRecord;
class CTextBox;

class CEndOfYearDialogEntry : public CListOption, public CListOptionInterface
{
public:
    CEndOfYearDialogEntry( CGui* pGui, CGraphics* pGraphics, const CNationYearRecord& Record );
    ~CEndOfYearDialogEntry() override;
    CEndOfYearDialogEntry( const CEndOfYearDialogEntry& ) = delete;
    CEndOfYearDialogEntry& operator=( const CEndOfYearDialogEntry& ) = delete;

    // A change as the row writes it: "+" before a gain, plain otherwise.
    static CString FormatGrowth( int nGrowth );
    // The distance between the flags of one list: side by side with the gap
    // between them while they fit the column, else drawn closer so that
    // they still end inside it.
    static int FlagStep( int nFlags, int nGap, int nFlagWidth, int nColumn );

    void SetPosition( CPoint16 Position ) override;
    void SetPriority( float fPriority ) override;
    void Close() override;
    CPoint16 GetSize() const override { return _Size; }
    void Update( CInputDevice& ) override {}
    void Show() override;
    void Hide() override;
    CPoint16 GetBasePosition() const override;
    CPoint16 GetPosition() const override;
    void SetLayer( CGraphicalObjectInterface* pLayer ) override;
    void DetachFromLayer() override;

    // For the screen's tests: the texts of the rank, the counts and the
    // changes, in the order of the row.
    std::vector<CString> GetTexts() const;
    CGraphicalObject* GetBackground() const { return _pBackground; }
    CButtonStandard* GetFlag() const { return _pFlag.Get(); }
    CTextBox* GetRankBox() const { return _pRank.Get(); }
    const std::vector<CWidgetRef<CButtonStandard>>& GetAttackButtons() const { return _AttackButtons; }
    const std::vector<CWidgetRef<CButtonStandard>>& GetSupportButtons() const { return _SupportButtons; }

private:
    CButtonStandard* NamedFlag( const CString& Name ) const;
    std::vector<CTextBox*> TextBoxes() const;
    void PlaceFlagButtons( std::vector<CWidgetRef<CButtonStandard>>& Buttons, CPoint16 Row, const CString& Start );
    template <class F>
    void ForEachWidget( F&& f ) const;

    CPoint16 _Size;
    CGui* _pGui;
    CGraphics* _pGraphics;
    CGraphicalObject* _pBackground = nullptr;
    CWidgetRef<CTextBox> _pRank, _pArmies, _pFleets, _pSupplyCenters, _pArmyGrowth, _pFleetGrowth, _pSupplyCenterGrowth;
    CWidgetRef<CButtonStandard> _pFlag;
    std::vector<CWidgetRef<CButtonStandard>> _AttackButtons;
    std::vector<CWidgetRef<CButtonStandard>> _SupportButtons;
};

#endif
