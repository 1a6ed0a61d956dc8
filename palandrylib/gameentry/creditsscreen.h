#ifndef PALANDRY_GAMEENTRY_CREDITSSCREEN_H
#define PALANDRY_GAMEENTRY_CREDITSSCREEN_H

// CCreditsScreen: the credits of "credits.txt" scroll up over the credits
// background, 30 pixels a second, on 35 recycled text rows, shown only
// inside the credits bar's frame above the Back button. A line whose first
// byte is 0xA7 is bold.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "gameentry/delegates.h"
#include "gameentry/frontendscreen.h"

class C3dIcon;
class CClock;
class CGraphics;
class CGui;
class CMainMenu;
class CScene;
class CTextBox;
class CWindow;

struct CCreditsLine
{
    CString Text;
    bool bBold = false;
};

class CCreditsScreen : public CFrontEndScreen
{
public:
    static constexpr int ROW_COUNT = 35;
    static constexpr int ROW_SPACING = 20;
    static constexpr float SPEED = 30.0f;
    // The longest line taken; the rest of a longer line is dropped.
    static constexpr size_t MAX_LINE_LENGTH = 126;
    // A row shows only while its foot (a bold row is 24 pixels high) stays
    // this far above the top of the Back button.
    static constexpr int BACK_CLEARANCE = 32;

    CCreditsScreen( CMainMenu* pMainMenu, CGui* pGui, CGraphics* pGraphics, CScene* pBackgroundScene );
    ~CCreditsScreen() override;

    void Update() override;
    void OnBack();

    // The lines of a credits file's bytes.
    static std::vector<CCreditsLine> ParseLines( const std::string& Bytes );
    // The credits' file in the language (a number of ELanguage):
    // credits_german.txt and so on, credits.txt for English and for a
    // language that has no file of its own.
    static std::string FileName( int nLanguage );
    // Every line has been given to a row and every row has left the top.
    bool IsFinished() const;
    const std::vector<CCreditsLine>& GetLines() const { return _Lines; }
    int GetNextLine() const { return _nNextLine; }
    CTextBox* GetRow( int i ) const { return _Rows[size_t( i )]; }
    float GetRowY( int i ) const { return _RowPositions[size_t( i )].second; }
    // Where the rows stand across the screen (their left edge).
    int GetRowX() const { return int( _RowPositions[0].first ); }
    int GetTop() const { return _nTop; }
    CWindow* GetWindow() const { return _pWindow; }
    int GetBottom() const { return _nBottom; }
    // The lowest a row may stand and be shown: the bottom, or higher where
    // the Back button would be covered.
    int GetVisibleBottom() const;

private:
    CTextBox* MakeRow( const CCreditsLine& Line );

    CMainMenu* _pMainMenu;
    CGraphics* _pGraphics;
    CGui* _pGui;
    CMemberButtonDelegate<CCreditsScreen> _BackDelegate;
    std::unique_ptr<CClock> _pClock;
    float _fLastTime = 0;
    float _fSpeed = SPEED;
    int _nTop = 0;
    int _nBottom = 0;
    C3dIcon* _pCreditsBar = nullptr;
    std::vector<CCreditsLine> _Lines;
    int _nNextLine = 0;
    std::array<CTextBox*, ROW_COUNT> _Rows{};
    std::array<std::pair<float, float>, ROW_COUNT> _RowPositions{};
    CWindow* _pWindow = nullptr;
    CHookups _Hookups;
};

#endif
