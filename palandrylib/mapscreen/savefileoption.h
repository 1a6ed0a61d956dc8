#ifndef PALANDRY_MAPSCREEN_SAVEFILEOPTION_H
#define PALANDRY_MAPSCREEN_SAVEFILEOPTION_H

// One saved game in the save window's list: a face of two lines, the save's
// name (without ".txt") above and when it was saved below. Clicking it hands the name to the row's owner (the save window
// puts it into its edit box, so that saving again replaces that game). The
// widgets belong to the GUI manager; the row closes them when it goes.

#include <functional>

#include "foundation/string.h"
#include "gui/button.h"
#include "gui/guiobject.h"
#include "gui/listbox.h"

class CButtonStandard;
class CGui;
class CTextBox;

class CSaveFileOption : public CListOption, public CListOptionInterface, private CButtonListener
{
public:
    CSaveFileOption( CGui* pGui, const CString& Name, const CString& Detail, std::function<void( const CString& )> OnChosen );
    ~CSaveFileOption() override;
    CSaveFileOption( const CSaveFileOption& ) = delete;
    CSaveFileOption& operator=( const CSaveFileOption& ) = delete;

    const CString& GetText() const { return _Name; }
    CButtonStandard* GetButton() const { return _pButton.Get(); }
    CTextBox* GetNameBox() const { return _pText.Get(); }
    CTextBox* GetDetailBox() const { return _pDetail.Get(); }

    void SetPosition( CPoint16 Position ) override;
    void SetPriority( float fPriority ) override;
    void Close() override;
    CPoint16 GetSize() const override;
    void Update( CInputDevice& ) override {}
    void Show() override;
    void Hide() override;
    CPoint16 GetBasePosition() const override { return _Position; }
    CPoint16 GetPosition() const override { return _Position; }
    void SetLayer( CGraphicalObjectInterface* pLayer ) override;

private:
    void OnClick() override;

    CString _Name;
    std::function<void( const CString& )> _OnChosen;
    CWidgetRef<CButtonStandard> _pButton;
    CGui* _pGui = nullptr;
    CWidgetRef<CTextBox> _pText;
    CWidgetRef<CTextBox> _pDetail;
    CPoint16 _Position;
};

#endif
