/*
 * Keeps the settings read from data apart from the live window, so that one object can be shown,
 * closed and shown again. _Window links the two: Show sets it, Close clears it and IsShown tests
 * it.
 */
#ifndef PALANDRY_PANELS_FLOATINGHELPBOX_H
#define PALANDRY_PANELS_FLOATINGHELPBOX_H

// CFloatingHelpBoxWindow: a text window at a given place on the screen,
// movable unless locked, that a tutorial page shows after its help boxes.

#include "foundation/persistent.h"
#include "foundation/point.h"
#include "foundation/string.h"
#include "gui/guiobject.h"

class CFixedWindow;
class CGui;
class CScene;

class CFloatingHelpBoxWindow : public CPersistent
{
public:
    CFloatingHelpBoxWindow();
    ~CFloatingHelpBoxWindow() override;
    // A copy would refer to the same window and close it from its own destructor.
    CFloatingHelpBoxWindow( const CFloatingHelpBoxWindow& ) = delete;
    CFloatingHelpBoxWindow& operator=( const CFloatingHelpBoxWindow& ) = delete;

    void ReadToken( CParser& Parser, int nKey ) override;

    virtual CString GetName() const { return _Name; }
    virtual CString GetText() const { return _Text; }

    void Show( CGui* pGui, CScene* pScene );
    void Close();
    bool IsShown() const { return _Window.Get() != nullptr; }
    CFixedWindow* GetWindow() const { return _Window.Get(); }
    bool IsLocked() const { return _bLocked; }
    CPoint GetPosition() const { return _Position; }
    const CString& GetWindowType() const { return _WindowType; }

private:
    CString _Name;
    CString _Text;
    CString _WindowType;
    CPoint _Position;
    CWidgetRef<CFixedWindow> _Window;
    // Locked unless the data says otherwise.
    bool _bLocked = true;
};

#endif
