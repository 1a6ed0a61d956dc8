#ifndef PALANDRY_PANELS_INGAMEPANELS_H
#define PALANDRY_PANELS_INGAMEPANELS_H

// CInGamePanels: what the game screen shows around the map for the
// negotiation and the course of the game: the bar of nation panels, the
// player's conversation panels, the briefings (opening, end of game), the
// end-of-year review with its year records, and the tutorial chapter a
// tutorial match carries. The game screen makes it after its map and
// markers, rebuilds it at each refresh and lets it go before them.

#include <functional>
#include <memory>
#include <vector>

#include "adjudication/briefing.h"
#include "gamemodel/orderset.h"
#include "gui/guiobject.h"
#include "negotiation/language.h"
#include "panels/nationpanel.h"
#include "panels/negotiationnews.h"
#include "panels/yearrecord.h"

class CButton;
class CBriefingWindows;
class CEndOfYearDialog;
class CFixedWindow;
class CGameWorld;
class CGraphicalConversation;
class CGraphicalMap;
class CGraphics;
class CGui;
class CConversation;
class CGraphicalObject;
class CMarkerController;
class CNationFlagMarker;
class CScene;
class CTutorialChapter;
struct STutorialHost;

class CInGamePanels : public CNationPanelOwner, private CBriefingListener, private TOrderSetListener
{
public:
    CInGamePanels( CGraphics* pGraphics, CGui* pGui, CScene* pScene, CGameWorld* pWorld, CGraphicalMap* pMap,
                   CMarkerController* pMarkers );
    ~CInGamePanels();
    CInGamePanels( const CInGamePanels& ) = delete;
    CInGamePanels& operator=( const CInGamePanels& ) = delete;

    // The game starts: a tutorial match's chapter begins, any other match
    // shows its opening briefing.
    void Start();
    // How the tutorial finds the buttons its markers point at; given
    // before Start.
    void SetButtonFinder( std::function<bool( const CString&, const CString&, CPoint&, CPoint& )> Finder )
    {
        _FindButton = std::move( Finder );
    }
    // Closes the panels and makes them again from the match. Panels made
    // anew stand over every window open: how often that happened tells the
    // screen when to raise its windows over them again.
    void Rebuild();
    int GetRebuildCount() const { return _nRebuilds; }
    // Another language: the panels are made again at the next update.
    void OnLanguageChanged() { _bChanged = true; }
    // Once a frame: after the board changed the panels are made again
    // (not during a drag or while the command menu is open) and the
    // tutorial's page may advance; true when the lesson is over.
    bool Update( const STutorialHost& Host );
    // The tutorial's page advances; true when the lesson is over.
    bool AdvanceTutorial( const STutorialHost& Host );
    // The tutorial keeps the resolve button off while a help box is open
    // or until its page allows resolving.
    void UpdateResolveButton( CButton* pResolve );
    void OnResolve();

    // Who tells the player what became of a suggestion (the screen's
    // message line); each step is told once, as it happens.
    void SetNewsTeller( std::function<void( const CString& )> Teller ) { _TellNews = std::move( Teller ); }
    const CNegotiationNews& GetNews() const { return _News; }
    // What ends an offer: called once the player's suggestion has reached
    // the others (the screen clears the ticks that made it).
    void SetOfferEnder( std::function<void()> Ender ) { _EndOffer = std::move( Ender ); }

    // The nations the player speaks to (his own among them).
    void SetSpeakToNations( const CNationSet& Nations );
    CNationSet GetSpeakToNations() const;

    // A new year began: the review of the year just ended opens.
    void OnNewYear();
    // The end-of-year control: opens the review, or closes it when shown.
    void ToggleEndOfYearDialog();
    void OpenEndOfYearDialog();
    CEndOfYearDialog* GetEndOfYearDialog() const { return _pEndOfYearDialog.get(); }
    const TYearRecords& GetYearRecords() const { return _YearRecords; }

    // The game ended: the win, lose or draw briefing of the local nation is
    // shown once, and AfterClosing runs once the player has closed it (at
    // once when there is none to show).
    void ShowEndBriefing( std::function<void()> AfterClosing );
    CBriefing* GetEndBriefing() const { return _pEndBriefing; }

    TNation* FindActiveNationPanel() const override;
    std::vector<CNationPanel*> GetNationPanels() const;
    CNationPanel* FindNationPanel( const TNation* pNation ) const;
    std::vector<CGraphicalConversation*> GetConversationPanels() const;
    // The pictures of the agreements in the conversations shown, on the
    // panels of the nations concerned.
    std::vector<CNationFlagMarker*> GetFlagMarkers() const;
    CBriefingWindows* GetBriefingWindows() const { return _pBriefings.get(); }
    // Where the first of n nation panels stands on a screen of the size
    // ("NationPanels" of the layout "IngameLayout"), and the step from one
    // panel to the next: they share the width from there to the edge.
    static CPoint NationPanelOrigin( CGui* pGui, const CPoint& Screen, int nNations, int& nStep );
    CTutorialChapter* GetTutorial() const;

private:
    void OnShown( CBriefing* ) override {}
    void OnClosed( CBriefing* pBriefing ) override;
    void CloseAll();
    void AddFlagMarkers( CConversation& Conversation );
    bool PlaceFlagMarker( TNation* pNation, CGraphicalObject* pPicture );
    void OnChanged() override
    {
        _bChanged = true;
        _bNewsPending = true;
    }
    void TellNews( const STutorialHost& Host );
    void OnReadyToResolve() override {}
    void OnReadyToResolveRetreats() override {}

    CGraphics* _pGraphics;
    CGui* _pGui;
    CScene* _pScene;
    std::function<bool( const CString&, const CString&, CPoint&, CPoint& )> _FindButton;
    CGameWorld* _pWorld;
    CGraphicalMap* _pMap;
    CMarkerController* _pMarkers;
    std::unique_ptr<CBriefingWindows> _pBriefings;
    std::vector<CWidgetRef<CNationPanel>> _NationPanels;
    std::vector<CWidgetRef<CGraphicalConversation>> _ConversationPanels;
    std::vector<CWidgetRef<CNationFlagMarker>> _FlagMarkers;
    CNationSet _SpokenTo;
    TYearRecords _YearRecords;
    std::unique_ptr<CEndOfYearDialog> _pEndOfYearDialog;
    CBriefing* _pEndBriefing = nullptr;
    // The end of a game that its host ended undecided, when it did.
    std::unique_ptr<CBriefing> _pHostEndedBriefing;
    std::function<void()> _OnEndBriefingClosed;
    bool _bChanged = true;
    int _nRebuilds = 0;
    CNegotiationNews _News;
    std::function<void( const CString& )> _TellNews;
    std::function<void()> _EndOffer;
    bool _bNewsPending = true;
};

#endif
