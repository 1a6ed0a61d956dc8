#ifndef PALANDRY_PANELS_TUTORIAL_H
#define PALANDRY_PANELS_TUTORIAL_H

// A tutorial: a script read beside a scenario that turns the game into a
// guided lesson. It names the player's nation and holds chapters of pages;
// a page shows help boxes one after another, then its floating help boxes,
// may make computer powers act or answer the player's suggestions, may let
// the turn be ended, and is done when its post statements hold in the
// match. The game screen drives the chapter the match carries.

#include <functional>
#include <memory>
#include <vector>

#include "adjudication/briefing.h"
#include "adjudication/match.h"
#include "foundation/persistent.h"
#include "foundation/point.h"
#include "foundation/string.h"
#include "map3d/mapcamera.h"
#include "negotiation/expressionset.h"
#include "negotiation/statement.h"

class CCommand;
class CFloatingHelpBoxWindow;
class CGameWorld;
class CGraphicalObject;
class CGraphics;
class CGui;
class CScene;
class TNation;
class TPlayer;

// What a tutorial needs of the screen that plays it.
struct STutorialContext
{
    Match* pMatch = nullptr;
    CGui* pGui = nullptr;
    CGraphics* pGraphics = nullptr;
    // Opens the help boxes' windows; null shows them in name only.
    CBriefingScene* pBriefings = nullptr;
    // The scene of the floating help boxes.
    CScene* pScene = nullptr;
    // Where a button of one of the screen's windows stands: its window's
    // type name and its own name give its corner and size on the screen;
    // false when the window is not up or has no such button.
    std::function<bool( const CString& Window, const CString& Button, CPoint& Corner, CPoint& Size )> FindButton;
};

// The screen's side of a page change: its local player and how it posts.
struct STutorialHost
{
    TPlayer* pLocalPlayer = nullptr;
    CGameWorld* pWorld = nullptr;
    std::function<void( std::unique_ptr<CCommand> )> Post;
};

class CTutorialAiAction : public CExpressionSet
{
public:
    explicit CTutorialAiAction( TNation* pNation ) : _pNation( pNation ) {}
    TNation* GetNation() const { return _pNation; }

private:
    TNation* _pNation;
};

class CTutorialMarker : public CPersistent
{
public:
    explicit CTutorialMarker( CGraphics* pGraphics ) : _pGraphics( pGraphics ) {}
    ~CTutorialMarker() override;
    CTutorialMarker( const CTutorialMarker& ) = delete;
    CTutorialMarker& operator=( const CTutorialMarker& ) = delete;

    void ReadToken( CParser& Parser, int nKey ) override;
    void OnEnd() override;
    virtual void Show();
    virtual void Hide();
    // A marker that names a button (its window under "parent", itself
    // under "button") stands on it, centred above it, wherever the
    // button's window put it at this screen's size (under it where the
    // screen's top edge leaves no room); one that names none stands at its
    // position.
    void Place( const STutorialContext& Context );

    // Where a point of the 1024 x 768 reference screen lies on a screen.
    static CPoint ScreenPosition( CPoint Reference, CPoint ScreenSize );
    CPoint GetPosition() const { return _Position; }
    const CString& GetMarker() const { return _Marker; }
    const CString& GetWindow() const { return _Window; }
    const CString& GetButton() const { return _Button; }
    CGraphicalObject* GetSprite() const { return _pSprite; }

private:
    CPoint _Position;
    CString _Marker;
    CString _Window;
    CString _Button;
    CGraphicalObject* _pSprite = nullptr;
    CGraphics* _pGraphics;
};

class CTutorialGfxFeatures : public CPersistent
{
public:
    void ReadToken( CParser& Parser, int nKey ) override;

    float CameraLookAt[3] = { 0, 0, 0 };
    float CameraPosition[3] = { 0, 0, 0 };
    float MinConstraints[3] = { 0, 0, 0 };
    float MaxConstraints[3] = { 0, 0, 0 };
};

class CTutorialPage : public CCreator, public CPersistent
{
public:
    explicit CTutorialPage( const STutorialContext& Context );
    ~CTutorialPage() override;
    CTutorialPage( const CTutorialPage& ) = delete;
    CTutorialPage& operator=( const CTutorialPage& ) = delete;

    CPersistent* Create( CParser& Parser, int nKey ) override;
    void ReadToken( CParser& Parser, int nKey ) override;

    void Activate();
    void HideAll();
    bool IsDone();
    void ShowPostHelpBox( CTutorialPage* pNext );
    void RunAiActions();
    void OnHelpBoxClosed();
    void OnPostHelpBoxClosed();
    bool IsHelpBoxOpen() const;
    void SetFinal() { _bFinal = true; }
    bool IsFinal() const { return _bFinal; }
    bool IsOver() const { return _bOver; }
    bool AcceptsSuggestions() const { return _bAcceptSuggestions; }
    bool RejectsSuggestions() const { return _bRejectSuggestions; }
    bool AllowsResolve() const { return _bAllowResolve; }
    bool HasCameraMove() const { return _bCameraMovePending; }
    CCameraMove TakeCameraMove();

    const CString& GetName() const { return _Name; }
    const std::vector<std::unique_ptr<CStatement>>& GetPostStatements() const { return _PostStatements; }
    const std::vector<std::unique_ptr<CTutorialAiAction>>& GetAiActions() const { return _AiActions; }
    const std::vector<std::unique_ptr<CBriefing>>& GetHelpBoxes() const { return _HelpBoxes; }
    CBriefing* GetPostHelpBox() const { return _pPostHelpBox.get(); }
    const std::vector<std::unique_ptr<CFloatingHelpBoxWindow>>& GetFloatingHelpBoxes() const { return _FloatingHelpBoxes; }
    CTutorialMarker* GetMarker() const { return _pMarker.get(); }
    bool AreHelpBoxesFinished() const { return _bHelpBoxesFinished; }
    void SetContext( const STutorialContext& Context ) { _Context = Context; }

private:
    // Each briefing of the page reports its closing to one of these.
    class CCloseListener : public CBriefingListener
    {
    public:
        CCloseListener( CTutorialPage* pPage, void ( CTutorialPage::*pMethod )() ) : _pPage( pPage ), _pMethod( pMethod ) {}
        void OnShown( CBriefing* ) override {}
        void OnClosed( CBriefing* ) override { ( _pPage->*_pMethod )(); }

    private:
        CTutorialPage* _pPage;
        void ( CTutorialPage::*_pMethod )();
    };

    void ReadAiActions( CParser& Parser );
    void ReadPost( CParser& Parser );
    // Tells the board's listeners (the game screen) that it changed.
    void TouchBoard();
    // Shows a briefing with the listener on it, registered once.
    void ShowBox( CBriefing& Box, CCloseListener& Listener );
    void Listen( CBriefing& Box, CCloseListener& Listener );

    CString _Name;
    std::vector<std::unique_ptr<CStatement>> _PostStatements;
    std::vector<std::unique_ptr<CTutorialAiAction>> _AiActions;
    STutorialContext _Context;
    std::vector<std::unique_ptr<CBriefing>> _HelpBoxes;
    std::unique_ptr<CBriefing> _pPostHelpBox;
    std::vector<std::unique_ptr<CFloatingHelpBoxWindow>> _FloatingHelpBoxes;
    std::vector<std::unique_ptr<CTutorialGfxFeatures>> _GfxFeatures;
    std::unique_ptr<CTutorialMarker> _pMarker;
    CCloseListener _HelpBoxListener;
    CCloseListener _PostHelpBoxListener;
    std::vector<CBriefing*> _Listened;
    int _nHelpBoxIndex = 0;
    bool _bHelpBoxesFinished = false;
    bool _bFinal = false;
    bool _bOver = false;
    bool _bAcceptSuggestions = false;
    bool _bRejectSuggestions = false;
    bool _bAllowResolve = false;
    CTutorialPage* _pNextPage = nullptr;
    CCameraMove _CameraMove;
    bool _bCameraMovePending = false;
};

class CTutorialChapter : public CCreator, public CPersistent, public CAttachedObject
{
public:
    explicit CTutorialChapter( const STutorialContext& Context );
    ~CTutorialChapter() override;
    CTutorialChapter( const CTutorialChapter& ) = delete;
    CTutorialChapter& operator=( const CTutorialChapter& ) = delete;

    CPersistent* Create( CParser& Parser, int nKey ) override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // The first page becomes current and the last one final.
    void OnEnd() override;

    // What the game screen calls.
    void Activate();
    bool HasCameraMove() const;
    CCameraMove TakeCameraMove();
    bool NextPage( const STutorialHost& Host );
    bool IsOver() const;
    bool CheckCurrentPage() const;
    bool AllowsResolve() const;
    void OnResolve();

    // The screen that plays the chapter gives it its windows.
    void SetContext( const STutorialContext& Context );

    const CString& GetName() const { return _Name; }
    const std::vector<std::unique_ptr<CTutorialPage>>& GetPages() const { return _Pages; }
    CTutorialPage* GetCurrentPage() const { return _pCurrentPage; }
    int GetPageIndex() const { return _nPageIndex; }
    const CExpressionSet& GetVictoryCondition() const { return _VictoryCondition; }

private:
    std::vector<std::unique_ptr<CTutorialPage>> _Pages;
    CTutorialPage* _pCurrentPage = nullptr;
    CString _Name;
    STutorialContext _Context;
    CExpressionSet _VictoryCondition;
    int _nPageIndex = 0;
    CTutorialPage* _pPreviousPage = nullptr;
    // The page whose computer players have answered the suggestions made
    // to them (once its help boxes are read).
    CTutorialPage* _pAnswered = nullptr;
    // A page with computer moves that waits for the next movement phase
    // (past a winter, say) before it begins.
    CTutorialPage* _pWaiting = nullptr;
};

class CTutorial : public CCreator, public CPersistent
{
public:
    explicit CTutorial( const STutorialContext& Context );
    ~CTutorial() override;
    CTutorial( const CTutorial& ) = delete;
    CTutorial& operator=( const CTutorial& ) = delete;

    CPersistent* Create( CParser& Parser, int nKey ) override;
    void ReadToken( CParser& Parser, int nKey ) override;

    // Chapters without a page cannot be played and are left out.
    std::vector<std::unique_ptr<CTutorialChapter>>& GetChapters() { return _Chapters; }
    const CString& GetNation() const { return _Nation; }
    // Hands the first chapter to the caller (null when there is none).
    std::unique_ptr<CTutorialChapter> TakeFirstChapter();

    // Reads a tutorial file for a match; parse errors go to the log and the
    // tutorial is used as far as it was read.
    static std::unique_ptr<CTutorial> ReadFile( const CString& FileName, const STutorialContext& Context );

private:
    std::vector<std::unique_ptr<CTutorialChapter>> _Chapters;
    STutorialContext _Context;
    CString _Nation;
};

#endif
