#ifndef PALANDRY_PANELS_ENDOFYEARDIALOG_H
#define PALANDRY_PANELS_ENDOFYEARDIALOG_H

// CEndOfYearDialog: the review of the powers after a year, one row per
// nation in rank order, with buttons to page through the completed years.
// It shows the game screen's year records, which outlive it.

#include <memory>
#include <vector>

#include "gui/button.h"
#include "gui/guiobject.h"
#include "gui/listbox.h"
#include "panels/endofyeardialogentry.h"
#include "panels/yearrecord.h"

class CFixedWindow;
class CGameWorld;
class CGraphics;
class CGui;
class CScene;

typedef CScrollingListBox<CEndOfYearDialogEntry> CEndOfYearList;

class CEndOfYearDialog
{
public:
    // Opens on the last completed year; the records must hold it.
    CEndOfYearDialog( CGraphics* pGraphics, CGui* pGui, CScene* pScene, const TYearRecords* pYearRecords,
                      CGameWorld* pGameWorld );
    ~CEndOfYearDialog();
    CEndOfYearDialog( const CEndOfYearDialog& ) = delete;
    CEndOfYearDialog& operator=( const CEndOfYearDialog& ) = delete;

    void Show();
    void Hide();
    bool IsShown() const { return _bShown; }
    void Fill();
    void AddEntry( CEndOfYearDialogEntry* pEntry );
    void OnNext();
    void OnPrevious();
    void OnOk() { Hide(); }
    void OnClose() { Hide(); }

    int GetYear() const { return _nYear; }
    void SetYear( int nYear ) { _nYear = nYear; }
    CFixedWindow* GetWindow() const { return _pWindow.Get(); }
    CEndOfYearList* GetList() const { return _pList.Get(); }
    // The year the dialog names, as shown.
    CString GetYearText() const;

private:
    // Each arrow live only when there is a year to turn to.
    void UpdateArrows();

    class CButtonHandler : public CButtonListener
    {
    public:
        CButtonHandler( CEndOfYearDialog* pDialog, void ( CEndOfYearDialog::*pMethod )() ) : _pDialog( pDialog ), _pMethod( pMethod ) {}
        void OnClick() override { ( _pDialog->*_pMethod )(); }

    private:
        CEndOfYearDialog* _pDialog;
        void ( CEndOfYearDialog::*_pMethod )();
    };

    int _nYear = 0;
    bool _bShown = false;
    CWidgetRef<CEndOfYearList> _pList;
    CWidgetRef<CFixedWindow> _pWindow;
    CGraphics* _pGraphics;
    CGui* _pGui;
    const TYearRecords* _pYearRecords;
    CGameWorld* _pGameWorld;
    struct SWired
    {
        const char* pButton;
        std::unique_ptr<CButtonHandler> pHandler;
    };
    std::vector<SWired> _Handlers;
};

#endif
