#ifndef PALANDRY_MAPSCREEN_SCREENWINDOWS_H
#define PALANDRY_MAPSCREEN_SCREENWINDOWS_H

// CScreenWindows: every window and picture the game screen made, known by
// its type name in one place. The windows stay the GUI's; the registry keeps
// whether each was last shown, hides them all when the screen is left and
// deletes the pictures it made.

#include <map>
#include <vector>

#include "foundation/string.h"

class CFixedWindow;
class CGraphicalObject;
class CGraphics;
class CGui;
class CScene;

class CScreenWindows
{
public:
    CScreenWindows( CGraphics* pGraphics, CGui* pGui ) : _pGraphics( pGraphics ), _pGui( pGui ) {}
    CScreenWindows( const CScreenWindows& ) = delete;
    CScreenWindows& operator=( const CScreenWindows& ) = delete;

    // A window of the type in the scene.
    CFixedWindow* Make( const CString& TypeName, CScene* pScene );
    // The first window of the type, or null.
    CFixedWindow* Get( const CString& TypeName ) const;
    // The windows' type names, in the order made.
    const std::vector<CString>& GetNames() const { return _Names; }
    // Pictures that other parts of the game define (the pointer) are made
    // only once their types are there: nothing stands in.
    CGraphicalObject* MakeSprite( const CString& TypeName );

    // Shows or hides a window (null is ignored) and keeps what it did.
    void Show( CFixedWindow* pWindow, bool bShow );
    // As far as Show has set it.
    bool IsShown( CFixedWindow* pWindow ) const;
    // The text of a text box of a window, set when it differs.
    static void SetText( CFixedWindow* pWindow, const char* pBox, const CString& Text );

    // The screen is left: every window hides and the pictures go; Forget
    // lets go of the windows once the GUI has deleted them.
    void HideAll();
    void DeleteSprites();
    void Forget();

private:
    CGraphics* _pGraphics;
    CGui* _pGui;
    std::vector<CFixedWindow*> _Windows;
    std::vector<CString> _Names;
    std::map<CFixedWindow*, bool> _Shown;
    std::vector<CGraphicalObject*> _Sprites;
};

#endif
