/*
 * Builds the widgets around the map from the state of the match and replaces them when that state
 * changes. The order set's change notice merely sets flags; the frame's Update then tells the news
 * and, outside a drag or an open command menu, closes the panels and makes them anew. Nation
 * panels are made before conversation panels, because the agreements' pictures found along with
 * the conversations hang on the nation panels' flags. The GUI receives the new widgets, while the
 * lists here keep references that may turn empty. Briefings, the year's review and the tutorial
 * chapter run beside this cycle.
 */
#include "panels/ingamepanels.h"

#include <algorithm>
#include <utility>

#include "adjudication/drawagreement.h"
#include "adjudication/match.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamecommands/suggestionseen.h"
#include "gameworld/gameworld.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "graphics/graphics.h"
#include "gui/button.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "map3d/graphicalmap.h"
#include "markers/markercontroller.h"
#include "markers/nationflagmarker.h"
#include "negotiation/expressionset.h"
#include "negotiation/conversation.h"
#include "panels/briefingwindows.h"
#include "panels/endofyeardialog.h"
#include "panels/graphicalconversation.h"
#include "panels/tutorial.h"

namespace
{
// The game world's state in which the year's review is not opened.
const int NO_REVIEW_STATE = 3;
// Conversation panels are stacked upward from the layout's start point: with a start at y = 600
// the rows stand at 600, 552 and 504.
const int CONVERSATION_PANEL_STEP = 48;
// Taken off the step between nation panels when their backgrounds are cropped, so the gap comes
// out of the panel's width and not out of its position.
const int NATION_PANEL_GAP = 4;

// A point of the game screen's layout placed on the screen. Where the panels
// stand is the GUI files' alone: a missing point (or layout) is their
// fault, reported, and gives the screen's upper left corner.
CPoint IngamePoint( CGui* pGui, const char* pName, const CPoint& Screen )
{
    CLayout* pLayout = pGui ? pGui->GetTypeOf<CLayout>( CString( "IngameLayout" ) ) : nullptr;
    MORVANE_ASSERT( pLayout );
    return pLayout ? pLayout->Place( CString( pName ), Screen ) : CPoint();
}
}

// The world must already have its match here, since the panels register with its order set. The
// placer captures this object, which is why the destructor takes it back.
CInGamePanels::CInGamePanels( CGraphics* pGraphics, CGui* pGui, CScene* pScene, CGameWorld* pWorld,
                              CGraphicalMap* pMap, CMarkerController* pMarkers )
    : _pGraphics( pGraphics ), _pGui( pGui ), _pScene( pScene ), _pWorld( pWorld ), _pMap( pMap ), _pMarkers( pMarkers ),
      _pBriefings( std::make_unique<CBriefingWindows>( pGui, pScene ) )
{
    // The local nation belongs to the spoken-to set from the start, the same rule
    // SetSpeakToNations keeps later.
    if ( TNation* pLocal = pWorld->GetFirstLocalNation() )
        _SpokenTo.Add( pLocal );
    pWorld->GetMatch()->GetOrderSetObservable().AddListener( this );
    if ( _pMarkers )
        _pMarkers->SetNationMarkerPlacer(
            [ this ]( TNation* pNation, CGraphicalObject* pPicture ) { return PlaceFlagMarker( pNation, pPicture ); } );
}

// Callbacks into this object are cut first, so nothing can call back while the panels are being
// closed. The markers and the world are still used here and must outlive this object.
CInGamePanels::~CInGamePanels()
{
    _pWorld->GetMatch()->GetOrderSetObservable().RemoveListener( this );
    if ( _pMarkers )
        _pMarkers->SetNationMarkerPlacer( nullptr );
    // Still valid for the host-ended briefing as well: _pHostEndedBriefing owns that one and is
    // destroyed after this body has run.
    if ( _pEndBriefing )
        _pEndBriefing->RemoveListener( this );
    // The dialog was given the address of _YearRecords, so it goes before that member does.
    _pEndOfYearDialog.reset();
    CloseAll();
    // The windows of briefings still open go with the screen.
    _pBriefings.reset();
}

// The chapter travels as the match's attached object; an attached object of another type, or none,
// gives null, and that is how the callers tell an ordinary match from a tutorial.
CTutorialChapter* CInGamePanels::GetTutorial() const
{
    Match* pMatch = _pWorld->GetMatch();
    return pMatch ? dynamic_cast<CTutorialChapter*>( pMatch->GetAttachedObject() ) : nullptr;
}

void CInGamePanels::Start()
{
    Match* pMatch = _pWorld->GetMatch();
    if ( CTutorialChapter* pChapter = GetTutorial() )
    {
        // The chapter gets its context before Activate, so that its first page can already use the
        // GUI, the briefing windows and the button finder. A finder set after Start does not reach
        // this context.
        STutorialContext Context;
        Context.pMatch = pMatch;
        Context.pGui = _pGui;
        Context.pGraphics = _pGraphics;
        Context.pBriefings = _pBriefings.get();
        Context.pScene = _pScene;
        Context.FindButton = _FindButton;
        pChapter->SetContext( Context );
        pChapter->Activate();
        // A tutorial match does not show the opening briefing.
        return;
    }
    pMatch->GetBriefings().GetOpening().Show( _pBriefings.get() );
}

// False means either that the lesson goes on or that the match has no lesson.
bool CInGamePanels::AdvanceTutorial( const STutorialHost& Host )
{
    CTutorialChapter* pChapter = GetTutorial();
    if ( !pChapter )
        return false;
    pChapter->NextPage( Host );
    return pChapter->IsOver();
}

// What became of the suggestions since the last change, told as it
// happens (during a drag as well); the panels show the last step of each
// conversation once they are made again. Terms put to the player are
// shown to him now, so his suggesters learn that he has seen them.
void CInGamePanels::TellNews( const STutorialHost& Host )
{
    if ( !_bNewsPending )
        return;
    // Cleared before the work is done, so a change reported while the news is being told sets it
    // again and is looked at in the next frame.
    _bNewsPending = false;
    Match* pMatch = _pWorld->GetMatch();
    if ( !pMatch )
        return;
    // Withdrawals the marker controller has collected are noted first, so that Look below runs
    // with them already known.
    if ( _pMarkers )
        for ( const CNationSet& Members : _pMarkers->TakeWithdrawals() )
            _News.NoteWithdrawal( Members );
    bool bOfferMade = false;
    for ( const CNegotiationNews::SNews& News : _News.Look( *pMatch, _pWorld->GetFirstLocalNation() ) )
    {
        if ( _TellNews )
            _TellNews( CNegotiationNews::Describe( News, GetScreenLanguage() ) );
        // Several suggestions sent at once still end the offer a single time, after all the news
        // has been told.
        bOfferMade = bOfferMade || News.eStep == CNegotiationNews::STEP_SENT;
    }
    if ( bOfferMade && _EndOffer )
        _EndOffer();
    TNation* pLocal = _pWorld->GetFirstLocalNation();
    // The command is posted through the host and not applied here. Without a Post function the
    // unread entries are taken all the same and nothing is sent.
    for ( const CNationSet& Members : _News.TakeUnread() )
        if ( Host.Post )
            Host.Post( std::make_unique<CSuggestionSeen>( _pWorld, Members, pLocal ) );
}

bool CInGamePanels::Update( const STutorialHost& Host )
{
    // Stands ahead of the tests below so that news is told during a drag too, when the panels
    // themselves have to wait.
    TellNews( Host );
    if ( !_bChanged )
        return false;
    // _bChanged stays set on this way out, so the rebuild is put off to the first frame without a
    // drag or a menu, not lost.
    if ( _pMarkers && ( _pMarkers->GetDraggedItem() || _pMarkers->IsCommandMenuOpen() ) )
        return false;
    _bChanged = false;
    Rebuild();
    // Reached only in a frame that rebuilt the panels, so the tutorial's page is asked to advance
    // after a change and not in every frame.
    return AdvanceTutorial( Host );
}

// Without a tutorial chapter the button is left entirely to its other users. Enable is called only
// on a disabled button, so one in any other state is not disturbed by this repeated check.
void CInGamePanels::UpdateResolveButton( CButton* pResolve )
{
    CTutorialChapter* pChapter = GetTutorial();
    if ( !pChapter || !pResolve )
        return;
    if ( pChapter->CheckCurrentPage() || !pChapter->AllowsResolve() )
        pResolve->Disable();
    else if ( pResolve->GetState() == CButton::STATE_DISABLED )
        pResolve->Enable();
}

void CInGamePanels::OnResolve()
{
    if ( CTutorialChapter* pChapter = GetTutorial() )
        pChapter->OnResolve();
}

// The references may be empty when the GUI has already let a widget go, hence the test on every
// entry. A marker or nation panel that is being dragged is first taken out of the controller,
// which would otherwise go on pointing at a closed widget.
void CInGamePanels::CloseAll()
{
    // The agreements' pictures hang on the nation panels' flags: they go
    // first.
    for ( auto& Marker : _FlagMarkers )
        if ( CNationFlagMarker* pMarker = Marker.Get() )
        {
            if ( _pMarkers && _pMarkers->GetDraggedItem() == pMarker )
                _pMarkers->SetDraggedItem( nullptr );
            pMarker->Close();
            pMarker->DetachController();
        }
    _FlagMarkers.clear();
    for ( auto& Panel : _NationPanels )
        if ( CNationPanel* pPanel = Panel.Get() )
        {
            if ( _pMarkers && _pMarkers->GetDraggedItem() == pPanel )
                _pMarkers->SetDraggedItem( nullptr );
            pPanel->DetachController();
            pPanel->Close();
        }
    _NationPanels.clear();
    for ( auto& Panel : _ConversationPanels )
        if ( CGraphicalConversation* pPanel = Panel.Get() )
            pPanel->Close();
    _ConversationPanels.clear();
}

// May be called directly as well as from Update, so it makes its own test for a dragged nation
// panel. With no map or no graphics the old panels are closed and none take their place.
void CInGamePanels::Rebuild()
{
    // Counted before the early returns, so the number also rises for a call that leaves the panels
    // as they are.
    ++_nRebuilds;
    // A panel being dragged stays until its drag ends.
    if ( _pMarkers && _pMarkers->GetDraggedItem() )
        for ( auto& Panel : _NationPanels )
            if ( Panel.Get() && _pMarkers->GetDraggedItem() == Panel.Get() )
                return;
    CloseAll();
    Match* pMatch = _pWorld->GetMatch();
    TMap* pMap = pMatch ? pMatch->GetMap() : nullptr;
    if ( !pMap || !_pGraphics )
        return;
    const std::vector<TNation*>& Nations = pMap->GetNations();
    const CPoint Screen = _pGraphics->GetScreenSize();
    int nStep = 0;
    // Sets nStep too, which both the positions and the cropping below depend on.
    const CPoint First = NationPanelOrigin( _pGui, Screen, int( Nations.size() ), nStep );
    const CDimension Context( pMatch->GetTurn(), CStage( CStage::TRUTH, nullptr ), CNationSet() );
    int nIndex = 1;
    for ( TNation* pNation : Nations )
    {
        const CColor Color = _pMap ? _pMap->GetNationColor( pNation ) : CColor();
        // nIndex starts at 1 and is used less one: with the first panel at x = 24 and a step of
        // 142 the panels stand at 24, 166 and 308.
        auto* pPanel = new CNationPanel( int16_t( First.x + nStep * ( nIndex++ - 1 ) ), int16_t( First.y ), _pGui, pNation, Color, this );
        pPanel->Attach( _pGraphics, _pWorld, _pMap, _pMarkers, CDimension( pMatch->GetTurn(), CStage( CStage::TRUTH, nullptr ),
                                                                          CNationSet( pNation ) ) );
        pPanel->Show();
        // A gap between neighbours however narrow the screen.
        pPanel->FitWidth( nStep - NATION_PANEL_GAP );
        _pGui->AddObject( pPanel );
        _NationPanels.emplace_back( pPanel );
    }
    (void)Context;

    // Without a local nation there are no conversations to show, and the bar of nations is all
    // that is built.
    TNation* pLocal = _pWorld->GetFirstLocalNation();
    if ( !pLocal || pLocal == TNation::Null() )
        return;
    const CPoint Start = IngamePoint( _pGui, "NegotiationPanelStart", Screen );
    int nRow = 0;
    const int nAll = int( Nations.size() );
    for ( CConversation* pConversation : pMatch->GetConversations().GetAllOf( pLocal ) )
    {
        // Talks emptied by a refusal or a withdrawal stay where the
        // player can read what became of them this turn.
        if ( !pConversation->HasExpressionsFor( pMatch->GetTurn(), pLocal ) &&
             _News.GetSteps( pConversation->GetNations() ).empty() )
            continue;
        // The conversation of all nations gets no panel. The test on nAll keeps the player's own
        // conversation in a game of one nation, where size 1 would otherwise count as everybody.
        if ( pConversation->GetSize() >= nAll && nAll > 1 )
            continue;
        // In the sandbox the player's conversation with himself has no panel.
        if ( _pWorld->GetState() == GAME_WORLD_SANDBOX && pConversation->GetSize() == 1 )
            continue;
        // nRow is raised in this call, after the tests above, so a conversation passed over leaves
        // no empty row. The functions handed over capture this object, and the destructor closes
        // the panels while it still exists.
        auto* pPanel = new CGraphicalConversation(
            int16_t( Start.x ), int16_t( Start.y - CONVERSATION_PANEL_STEP * nRow++ ), pConversation, _pGui, _pGraphics,
            _pWorld, _pMap, [ this ]( const CNationSet& Nations ) { SetSpeakToNations( Nations ); },
            [ this ] { return _pMarkers && _pMarkers->GetDraggedItem() != nullptr; }, _pMarkers,
            [ this ]( const CGraphicalConversation* pAsking, bool bThisFrame ) {
                // Asked anew at each call, since the list changes with every rebuild. The first
                // panel gets false when it asks about itself, as the question is about another
                // one.
                const std::vector<CGraphicalConversation*> Panels = GetConversationPanels();
                return !Panels.empty() && Panels.front() != pAsking &&
                       Panels.front()->IsActivatedIn( bThisFrame );
            } );
        _pGui->AddObject( pPanel );
        _ConversationPanels.emplace_back( pPanel );
        AddFlagMarkers( *pConversation );
    }
}

// The width right of the first panel is shared out in whole pixels: on a screen 1024 wide with the
// first panel at 24, seven nations give ( 1024 - 24 ) / 7 = 142. A screen without a width counts
// as 1024, and no nations give the whole width, which avoids a division by zero.
CPoint CInGamePanels::NationPanelOrigin( CGui* pGui, const CPoint& Screen, int nNations, int& nStep )
{
    const int nWidth = Screen.x > 0 ? Screen.x : 1024;
    const CPoint First = IngamePoint( pGui, "NationPanels", Screen );
    nStep = nNations > 0 ? ( nWidth - First.x ) / nNations : nWidth;
    return First;
}

// Makes a marker for each expression of the current turn that has a flag picture, stage by stage
// from the player's draft to the confirmed deal. A conversation of one nation holds no agreements
// and is skipped.
void CInGamePanels::AddFlagMarkers( CConversation& Conversation )
{
    if ( !_pMarkers || Conversation.GetSize() < 2 )
        return;
    const TPalandryTime Turn = _pWorld->GetTurn();
    const CNationSet Nations = Conversation.GetNations();
    for ( const CStage& Stage : { CStage( CStage::DRAFT, _pWorld->GetFirstLocalNation() ), CStage( CStage::SUGGESTION, nullptr ),
                                  CStage( CStage::ULTIMATUM, nullptr ), CStage( CStage::CONFIRMED, nullptr ) } )
    {
        // Stages without a statement are passed over before their expression set is asked for.
        if ( !Conversation.HasStatement( Turn, Stage ) )
            continue;
        const CExpressionSet& Set = Conversation.GetExpressionSet( Turn, Stage );
        for ( const CExpression* pExpression : Set.GetAll() )
        {
            std::unique_ptr<CNationFlagMarker> pMarker = MakeNationFlagMarker( _pGui, *pExpression );
            if ( !pMarker )
                continue;
            pMarker->Attach( _pGraphics, _pWorld, _pMap, _pMarkers, CDimension( Turn, Stage, Nations ) );
            // The GUI takes the marker over from here; this class keeps no more than a reference
            // to it.
            CNationFlagMarker* pAdded = pMarker.release();
            _pGui->AddObject( pAdded );
            _FlagMarkers.emplace_back( pAdded );
        }
    }
}

// The marker controller comes here through the placer set in the constructor. False tells it that
// the nation has no panel with a flag to hang the picture on.
bool CInGamePanels::PlaceFlagMarker( TNation* pNation, CGraphicalObject* pPicture )
{
    CNationPanel* pPanel = FindNationPanel( pNation );
    if ( !pPanel || !pPanel->GetFlag() )
        return false;
    pPanel->AttachMarker( pPicture );
    return true;
}

// Closed markers can still be reachable through their references, so they are left out here.
std::vector<CNationFlagMarker*> CInGamePanels::GetFlagMarkers() const
{
    std::vector<CNationFlagMarker*> Live;
    for ( const auto& Ref : _FlagMarkers )
        if ( CNationFlagMarker* pMarker = Ref.Get(); pMarker && !pMarker->IsClosed() )
            Live.push_back( pMarker );
    return Live;
}

// Keeps two views of one choice: _SpokenTo contains the local nation, the controller's set does
// not. If the player is A and clicks a panel of A and B, _SpokenTo is { A, B } and the controller
// gets { B }; his own panel gives the controller an empty set.
void CInGamePanels::SetSpeakToNations( const CNationSet& Nations )
{
    _SpokenTo = Nations;
    if ( TNation* pLocal = _pWorld->GetFirstLocalNation() )
        if ( !_SpokenTo.Contains( pLocal ) )
            _SpokenTo.Add( pLocal );
    if ( _pMarkers )
    {
        CNationSet Others;
        for ( const auto& Ref : _SpokenTo.GetNations() )
            if ( Ref.Get() != _pWorld->GetFirstLocalNation() )
                Others.Add( Ref.Get() );
        _pMarkers->SetSpokenTo( Others );
    }
}

// The controller's answer comes first, as its set can change without going through
// SetSpeakToNations; _SpokenTo serves when there is no controller.
CNationSet CInGamePanels::GetSpeakToNations() const
{
    return _pMarkers ? _pMarkers->GetSpeakToNations() : _SpokenTo;
}

TNation* CInGamePanels::FindActiveNationPanel() const
{
    // The panel under the pointer in this frame comes first: a pointer that
    // left one panel for another in a single frame (a quick flick, or its
    // move and the button's release read together) still counts the panel
    // it left as picked the frame before.
    for ( const bool bThisFrame : { true, false } )
        for ( const auto& Panel : _NationPanels )
            if ( CNationPanel* pPanel = Panel.Get() )
                if ( pPanel->IsActivatedIn( bThisFrame ) )
                    return pPanel->GetNation();
    return nullptr;
}

std::vector<CNationPanel*> CInGamePanels::GetNationPanels() const
{
    std::vector<CNationPanel*> Panels;
    for ( const auto& Panel : _NationPanels )
        if ( CNationPanel* pPanel = Panel.Get() )
            Panels.push_back( pPanel );
    return Panels;
}

CNationPanel* CInGamePanels::FindNationPanel( const TNation* pNation ) const
{
    for ( CNationPanel* pPanel : GetNationPanels() )
        if ( pPanel->GetNation() == pNation )
            return pPanel;
    return nullptr;
}

std::vector<CGraphicalConversation*> CInGamePanels::GetConversationPanels() const
{
    std::vector<CGraphicalConversation*> Panels;
    for ( const auto& Panel : _ConversationPanels )
        if ( CGraphicalConversation* pPanel = Panel.Get() )
            Panels.push_back( pPanel );
    return Panels;
}

// In year 0 no year has ended yet, so there is nothing to review. A review already on the screen
// is left standing.
void CInGamePanels::OnNewYear()
{
    if ( _pWorld->GetMatch()->GetTurn().GetYear() == 0 || _pWorld->GetState() == NO_REVIEW_STATE )
        return;
    if ( _pEndOfYearDialog && _pEndOfYearDialog->IsShown() )
        return;
    OpenEndOfYearDialog();
}

void CInGamePanels::OpenEndOfYearDialog()
{
    // The old dialog goes before the records it points to are extended.
    _pEndOfYearDialog.reset();
    BuildMissingYearRecords( _YearRecords, *_pWorld );
    if ( _YearRecords.empty() )
        return;
    _pEndOfYearDialog = std::make_unique<CEndOfYearDialog>( _pGraphics, _pGui, _pScene, &_YearRecords, _pWorld );
    // The turn already belongs to the new year, so the review opens one year back: in year 1 it
    // shows year 0. The callers keep year 0 itself out.
    _pEndOfYearDialog->SetYear( _pWorld->GetMatch()->GetTurn().GetYear() - 1 );
    _pEndOfYearDialog->Show();
    _pEndOfYearDialog->Fill();
}

void CInGamePanels::ToggleEndOfYearDialog()
{
    if ( _pWorld->GetMatch()->GetTurn().GetYear() == 0 )
        return;
    if ( _pEndOfYearDialog && _pEndOfYearDialog->IsShown() )
        _pEndOfYearDialog->Hide();
    else
        OpenEndOfYearDialog();
}

namespace
{
// The briefing of a game its host ended before it was decided: the draw's
// window, with its own words.
class CHostEndedBriefing : public CBriefing
{
public:
    explicit CHostEndedBriefing( const CBriefing& Draw ) : CBriefing( Draw ) {}
    // Not a draw: nothing was decided.
    CString GetLocalisedName() const override
    {
        return CString( "briefing" ).Localise( CString( "Game ended" ) ).GetText( GetScreenLanguage() );
    }
    CString GetLocalisedText() const override
    {
        return CString( "briefing" )
            .Localise( CString( "The host has ended the game before it was decided. No result is counted." ) )
            .GetText( GetScreenLanguage() );
    }
};

} // namespace

// Picks the briefing by result: a winner gives win or lose from the local nation's side, no winner
// gives the draw if it was agreed and the host's ending if not. _pEndBriefing is never cleared, so
// later calls do nothing and their callback is dropped.
void CInGamePanels::ShowEndBriefing( std::function<void()> AfterClosing )
{
    if ( _pEndBriefing )
        return;
    Match* pMatch = _pWorld->GetMatch();
    TNation* pWinner = _pWorld->GetWinner();
    TNation* pLocal = _pWorld->GetFirstLocalNation();
    CBriefing* pBriefing = &pMatch->GetBriefings().GetDraw();
    if ( pWinner && pWinner != TNation::Null() )
        pBriefing = pWinner == pLocal ? &pMatch->GetBriefings().GetWin() : &pMatch->GetBriefings().GetLose();
    else if ( !IsDrawAgreed( *pMatch ) )
    {
        // Nobody won and not everybody agreed to a draw: the host ended
        // the game, and every screen says so.
        _pHostEndedBriefing = std::make_unique<CHostEndedBriefing>( pMatch->GetBriefings().GetDraw() );
        pBriefing = _pHostEndedBriefing.get();
    }
    // Briefing and callback are stored before Show, because OnClosed needs both and may be called
    // as soon as the window exists.
    _pEndBriefing = pBriefing;
    _OnEndBriefingClosed = std::move( AfterClosing );
    pBriefing->AddListener( this );
    pBriefing->Show( _pBriefings.get() );
    // Without a window to show it in, the player has nothing to close.
    if ( !pBriefing->IsShown() )
        OnClosed( pBriefing );
}

void CInGamePanels::OnClosed( CBriefing* pBriefing )
{
    if ( pBriefing != _pEndBriefing )
        return;
    // The callback is moved out of the member before it runs, so it runs once even if OnClosed is
    // reached twice, as when Show closes at once and ShowEndBriefing then calls here itself.
    if ( std::function<void()> Closed = std::exchange( _OnEndBriefingClosed, nullptr ) )
        Closed();
}
