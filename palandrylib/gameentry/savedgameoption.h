#ifndef PALANDRY_GAMEENTRY_SAVEDGAMEOPTION_H
#define PALANDRY_GAMEENTRY_SAVEDGAMEOPTION_H

// CSavedGameOption: one saved game in a load window's list, on a face of two
// lines: the game's name above, and below it the nation played, the season
// and year the game stands at and when it was saved. The row's text is the
// file's name, which the window loads.

#include <string>

#include "gameentry/gameentryoption.h"

class CTextBox;
class CWindow;
class Match;

// A saved game's name: the file's without ".txt".
CString SavedGameName( const CString& FileName );
// The second line of its row: the nation played (when known), the season
// and year the saved game stands at (when it reads) and the day and time
// the file was written, each part after a comma.
CString SavedGameDetail( const Match* pSaved, const CString& Nation, const std::string& Path );
// A load window with no saved game in its list says so on its own line,
// and its Load button is greyed (its tooltip tells why); with saves the
// line goes and the button is live.
void ShowWhetherThereAreSaves( CWindow* pWindow, CGui* pGui, bool bAny );

class CSavedGameOption : public CGameEntryCheckboxOption
{
public:
    CSavedGameOption( const CString& FileName, const CString& Name, const CString& Detail, CGui* pGui,
                      CGameEntryCheckboxList* pList );
    ~CSavedGameOption() override;

    void SetPosition( CPoint16 Position ) override;
    void SetLayer( CGraphicalObjectInterface* pLayer ) override;
    void Show() override;
    void Hide() override;
    void Close() override;

    CTextBox* GetNameBox() const { return _pName.Get(); }
    CTextBox* GetDetailBox() const { return _pDetail.Get(); }

private:
    CGui* _pGui;
    CWidgetRef<CTextBox> _pName;
    CWidgetRef<CTextBox> _pDetail;
};

#endif
