/*
 * Shows one negotiation stage as a picture on a conversation panel and turns a click or drop on it
 * into a list of commands. BuildVisual picks the picture from what the panel's conversation holds
 * in the current turn; Statements is the common way to those sets for the picture, the drag test
 * and the commands. On release DropAt asks FindTarget what the pointer is over, GetCommandsFor
 * turns marker kind and target into commands, and the base class opens the menu or ends the drag.
 * Attach must come first: without graphics there is no picture, and without a world each stage
 * reads as empty.
 */
#include "markers/dealmarker.h"

#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"

#include <algorithm>

#include "clientbase/gamesettings.h"
#include "foundation/log.h"
#include "gamecommands/dealcommands.h"
#include "gamemodel/nation.h"
#include "gameworld/gameworld.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "map3d/graphicalmap.h"
#include "negotiation/conversation.h"

namespace
{
// Where each marker stands on its panel's background.
const int MARKER_Y = -36;
// The markers stand 32 pixels apart, from left to right in the order a deal grows: draft,
// suggestion, deal.
int MarkerX( CDealMarkerBase::EKind Kind )
{
    switch ( Kind )
    {
    case CDealMarkerBase::DRAFT_MARKER: return 64;
    case CDealMarkerBase::SUGGESTION_MARKER: return 96;
    default: return 128;
    }
}
}

CDealMarkerBase::CDealMarkerBase( CGui* pOwner, CDealPanel* pPanel, EKind Kind )
    : CDraggableItem( pOwner ), _pPanel( pPanel ), _Kind( Kind )
{
}

// Frees the sprite and the ticks, which belong to the marker; the drag icon is left to the base
// destructor, which runs afterwards. Without graphics BuildVisual made nothing, so nothing is left
// to free.
CDealMarkerBase::~CDealMarkerBase()
{
    if ( !_pGraphics )
        return;
    // The ticks hang under the sprite: they go first.
    for ( CGraphicalObject* pTick : _Confirmations )
        _pGraphics->DeleteObject( pTick );
    if ( _pSprite )
    {
        // The registration is keyed by the sprite's pointer, so it is undone while the sprite
        // still exists.
        _pGraphics->UnregisterWidget( _pSprite, this );
        _pGraphics->DeleteObject( _pSprite );
    }
}

// The ticks move closer together as more nations accept, so that their row stays narrower than the
// 32 pixels between two markers. Up to six nations the step is 32 / 6 = 5 and the sixth tick
// stands at -25; with eight it is 4 and the last stands at -28. The floor of 6 also keeps a count
// of zero from dividing by zero.
int CDealMarkerBase::ConfirmationStep( int nAccepting )
{
    return 32 / std::max( 6, nAccepting );
}

TNation* CDealMarkerBase::LocalNation() const
{
    // Having no local nation can show as a null pointer or as the TNation::Null() object; both
    // leave here as nullptr, so callers need one pointer test.
    TNation* pLocal = _pGameWorld ? _pGameWorld->GetFirstLocalNation() : nullptr;
    return pLocal == TNation::Null() ? nullptr : pLocal;
}

// An empty set answers every case of nothing to show: no panel, conversation or world, no local
// nation for a draft, or no statement this turn. Callers need only test IsEmpty.
CExpressionSet CDealMarkerBase::Statements( int nStage ) const
{
    CConversation* pConversation = _pPanel ? _pPanel->GetConversation() : nullptr;
    if ( !pConversation || !_pGameWorld )
        return CExpressionSet();
    // A draft is kept per nation, so its stage carries the local nation as initiator; the other
    // stages are common to the talks and carry null. GetCommandsFor builds its stages by the same
    // rule, and the two must agree to mean the same statements.
    const CStage Stage( nStage, nStage == CStage::DRAFT ? LocalNation() : nullptr );
    if ( nStage == CStage::DRAFT && !Stage.GetInitiator() )
        return CExpressionSet();
    if ( !pConversation->HasStatement( _pGameWorld->GetTurn(), Stage ) )
        return CExpressionSet();
    return pConversation->GetExpressionSet( _pGameWorld->GetTurn(), Stage );
}

CExpressionSet CDealMarkerBase::Drafts() const
{
    return Statements( CStage::DRAFT );
}

// A dimmed picture stands for an empty stage. On the suggestion marker a highlighted picture means
// that the local nation has not accepted yet, and the plain one that it has.
CString CDealMarkerBase::ChooseSprite() const
{
    switch ( _Kind )
    {
    case DRAFT_MARKER: return CString( Drafts().IsEmpty() ? "DealDraftDimmed" : "DealDraft" );
    case DEAL_MARKER: return CString( Statements( CStage::CONFIRMED ).IsEmpty() ? "DealDealDimmed" : "DealDeal" );
    case SUGGESTION_MARKER: break;
    }
    const bool bSuggestion = !Statements( CStage::SUGGESTION ).IsEmpty();
    const bool bUltimatum = !Statements( CStage::ULTIMATUM ).IsEmpty();
    // One picture can show only one of the two stages, so finding both is logged and the test
    // order below lets the suggestion win.
    if ( bSuggestion && bUltimatum )
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Deal marker: Ultimatum.GetSize() == 0 fails; the suggestion is shown" << std::endl;
    CConversation* pConversation = _pPanel ? _pPanel->GetConversation() : nullptr;
    const bool bAccepted = pConversation && pConversation->GetAcceptingNations().Contains( LocalNation() );
    if ( bSuggestion )
        return CString( bAccepted ? "DealSuggestion" : "DealSuggestionHighlighted" );
    if ( bUltimatum )
        return CString( bAccepted ? "DealUltimatum" : "DealUltimatumHighlighted" );
    return CString( "DealSuggestionDimmed" );
}

// Runs from Attach, once the graphics and the world are stored. The picture reflects the
// conversation at that moment; later changes to the talks do not alter it here.
void CDealMarkerBase::BuildVisual()
{
    if ( !_pGraphics )
        return;
    _SpriteName = ChooseSprite();
    _pSprite = _pGraphics->CreateObject( _SpriteName, nullptr, false );
    if ( !_pSprite )
        return;
    // These are screen coordinates for now; AttachToPanel applies the same two numbers again as an
    // offset from the panel's corner.
    _pSprite->SetPosition( CPoint( MarkerX( _Kind ), MARKER_Y ) );
    _pGraphics->RegisterWidget( _pSprite, this );
    _pSprite->Show();
    // Ticks belong only to something on the table, so the dimmed picture gets none. The test
    // compares names, so a renamed dimmed picture must be changed here and in ChooseSprite alike.
    if ( _Kind == SUGGESTION_MARKER && _SpriteName != CString( "DealSuggestionDimmed" ) )
        AddConfirmations();
}

void CDealMarkerBase::AddConfirmations()
{
    CConversation* pConversation = _pPanel ? _pPanel->GetConversation() : nullptr;
    if ( !pConversation )
        return;
    const CNationSet& Accepting = pConversation->GetAcceptingNations();
    const int nStep = ConfirmationStep( Accepting.GetSize() );
    int i = 0;
    for ( const CNationRef& Ref : Accepting.GetNations() )
    {
        CGraphicalObject* pTick = _pGraphics->CreateObject( CString( "DealConfirmation" ), nullptr, false );
        if ( !pTick )
            continue;
        // The first tick sits at the sprite's own corner and each further one a step to the left:
        // 0, -5, -10 for three nations. The index advances only for ticks that were made, so a
        // failed one leaves no gap.
        HangUnder( _pGraphics, pTick, _pSprite, CPoint( -i++ * nStep, 0 ) );
        // Each tick takes its nation's map colour, which tells the player who has accepted.
        if ( _pGraphicalMap )
            pTick->SetColor( _pGraphicalMap->GetNationColor( Ref.Get() ), true );
        pTick->Show();
        _Confirmations.push_back( pTick );
    }
}

void CDealMarkerBase::AttachToPanel( CGraphicalObject* pParent )
{
    if ( _pSprite && _pGraphics )
        HangUnder( _pGraphics, _pSprite, pParent, CPoint( MarkerX( _Kind ), MARKER_Y ) );
}

// An empty stage cannot be hovered or picked up, because the base's Update asks here first. It can
// still receive a drop: FindTarget does not ask, so a draft may be dropped on a dimmed suggestion
// marker.
bool CDealMarkerBase::IsDraggable()
{
    switch ( _Kind )
    {
    case DRAFT_MARKER: return !Drafts().IsEmpty();
    case SUGGESTION_MARKER:
        return !Statements( CStage::SUGGESTION ).IsEmpty() || !Statements( CStage::ULTIMATUM ).IsEmpty();
    case DEAL_MARKER: return !Statements( CStage::CONFIRMED ).IsEmpty();
    }
    return false;
}

CGraphicalObject* CDealMarkerBase::CreateDragIcon()
{
    return _pGraphics ? _pGraphics->CreateObject( CString( "DragIconFlag" ), nullptr, false ) : nullptr;
}

CDealMarkerBase::ETarget CDealMarkerBase::FindTarget() const
{
    // What the pointer is over in this frame comes first, then what it was
    // over in the frame before: a pointer that left this marker for a
    // sibling in one frame (a quick flick, or the move and the release read
    // together) has left it.
    for ( const bool bThisFrame : { true, false } )
    {
        // The marker itself is tested before its siblings, so a press and release without leaving
        // it, which is a click, gives TARGET_OWN.
        if ( IsActivatedIn( bThisFrame ) )
            return TARGET_OWN;
        if ( !_pPanel )
            continue;
        const std::pair<CDealMarkerBase*, ETarget> Siblings[] = { { _pPanel->GetDraftMarker(), TARGET_DRAFT },
                                                                   { _pPanel->GetSuggestionMarker(), TARGET_SUGGESTION },
                                                                   { _pPanel->GetDealMarker(), TARGET_DEAL } };
        for ( const auto& [ pMarker, Target ] : Siblings )
            if ( pMarker && pMarker != this && pMarker->IsActivatedIn( bThisFrame ) )
                return Target;
        if ( _pPanel->IsFirstOtherPanelActive( bThisFrame ) )
            return TARGET_FIRST_PANEL;
    }
    return TARGET_NONE;
}

// Builds the menu for one pairing of marker kind and target. A pairing with no case below yields
// an empty list, which DropAt turns into a quiet end of the drag.
TCommandList CDealMarkerBase::GetCommandsFor( ETarget Target )
{
    TCommandList Commands;
    CConversation* pConversation = _pPanel ? _pPanel->GetConversation() : nullptr;
    TNation* pLocal = LocalNation();
    if ( !pConversation || !_pGameWorld || Target == TARGET_NONE )
        return Commands;
    const CNationSet Nations = pConversation->GetNations();
    const bool bUltimatum = !Statements( CStage::ULTIMATUM ).IsEmpty();
    auto DealToOrder = [ & ]( const CExpressionSet& Set ) {
        if ( pLocal )
            Commands.push_back( std::make_unique<CDealToOrder>( _pGameWorld, Set, pLocal ) );
    };
    // Returns a bare pointer because it ends up either in a bundle or in the list; whichever takes
    // it owns it. Null without a local nation.
    auto DeleteDraft = [ & ]() -> CCommand* {
        return pLocal ? new CDeleteDraft( _pGameWorld, Nations, CStage( CStage::DRAFT, pLocal ) ) : nullptr;
    };
    // Overwrites the local nation's draft with the statements of a common stage, hence the null
    // initiator on the source.
    auto ReplaceDraft = [ & ]( int nSource ) {
        if ( pLocal )
            Commands.push_back( std::make_unique<CReplaceDraft>( _pGameWorld, Nations, CStage( nSource, nullptr ),
                                                                 CStage( CStage::DRAFT, pLocal ) ) );
    };
    // The draft put on the table, taken off the draft as the settings say.
    auto Suggest = [ & ] {
        if ( !pLocal )
            return;
        auto* pSuggest = new CSuggestSuggestion( _pGameWorld, Nations, Drafts(), pLocal );
        if ( GetSettings()->GetInterfaceSettings().GetDeleteDraftWhenSuggesting() )
        {
            // Bundling makes suggesting and clearing the draft a single entry of the list, so the
            // player cannot choose one half of it.
            auto pBundle = std::make_unique<CBundledCommand>( pSuggest );
            pBundle->AddCommand( DeleteDraft() );
            Commands.push_back( std::move( pBundle ) );
        }
        else if ( !bUltimatum )
            Commands.emplace_back( pSuggest );
        else
            delete pSuggest;
    };
    switch ( _Kind )
    {
    case DRAFT_MARKER:
        if ( Target == TARGET_OWN )
        {
            // A click suggests the draft at once, as a drop on the
            // suggestion does.
            Suggest();
            if ( CCommand* pDelete = DeleteDraft() )
                Commands.emplace_back( pDelete );
            DealToOrder( Drafts() );
        }
        else if ( Target == TARGET_SUGGESTION )
            Suggest();
        else if ( Target == TARGET_FIRST_PANEL )
            DealToOrder( Drafts() );
        break;
    case SUGGESTION_MARKER:
    {
        // Who acts: the local nation, or with none here the first member
        // that has not accepted.
        TNation* pActing = pLocal;
        if ( !pActing )
            for ( const CNationRef& Ref : Nations.GetNations() )
                if ( !pConversation->GetAcceptingNations().Contains( Ref.Get() ) )
                {
                    pActing = Ref.Get();
                    break;
                }
        const CExpressionSet Table = Statements( bUltimatum ? CStage::ULTIMATUM : CStage::SUGGESTION );
        const bool bAccept = !pConversation->GetAcceptingNations().Contains( pLocal );
        if ( ( Target == TARGET_OWN || Target == TARGET_DEAL ) && pActing )
            Commands.push_back( std::make_unique<CAcceptSuggestion>( _pGameWorld, Nations, pActing, bAccept ) );
        // Rejecting and giving an ultimatum are offered on a click only, not on a drop; an
        // ultimatum already on the table cannot be raised to another.
        if ( Target == TARGET_OWN && pActing )
        {
            Commands.emplace_back( MakeRejectSuggestion( _pGameWorld, Nations, pActing ) );
            if ( !bUltimatum )
                Commands.emplace_back( MakeUltimatum( _pGameWorld, Nations, pActing ) );
        }
        if ( Target == TARGET_OWN || Target == TARGET_FIRST_PANEL )
            DealToOrder( Table );
        if ( Target == TARGET_DRAFT )
            ReplaceDraft( bUltimatum ? CStage::ULTIMATUM : CStage::SUGGESTION );
        break;
    }
    case DEAL_MARKER:
        if ( Target == TARGET_OWN && pLocal )
            Commands.emplace_back( MakeCancelDeal( _pGameWorld, Nations, pLocal ) );
        if ( Target == TARGET_OWN || Target == TARGET_FIRST_PANEL )
            DealToOrder( Statements( CStage::CONFIRMED ) );
        // Pulling a deal back onto the draft marker copies its statements into the draft, as a
        // starting point for new talks.
        if ( Target == TARGET_DRAFT )
            ReplaceDraft( CStage::CONFIRMED );
        break;
    }
    return Commands;
}

CString CDealMarkerBase::GetTooltipText() const
{
    const char* pKey = nullptr;
    switch ( _Kind )
    {
    case DRAFT_MARKER:
        pKey = "Your draft in these talks. Click it to suggest it to them, to clear it or to make it orders.";
        break;
    case SUGGESTION_MARKER:
        pKey = "The suggestion on the table in these talks. Click it to accept or reject it. The ticks show who accepts.";
        break;
    case DEAL_MARKER: pKey = "The deal made in these talks. Click it to see what you may do with it."; break;
    }
    // The English sentence doubles as the key given to Localise, with the file name as its
    // context.
    return pKey ? CString( "markers\\dealmarker.cpp" ).Localise( CString( pKey ) ).GetText( GetScreenLanguage() ) : CString();
}

// Replaces the base's search for a province: this drop depends only on the markers and panels
// under the pointer.
void CDealMarkerBase::DropAt( CPoint, CDisplayWindow* )
{
    OpenMenuOrEndDrag( GetCommandsFor( FindTarget() ) );
}

// Takes the sprite out of pointer handling and off the panel, but keeps it allocated; the
// destructor deletes it.
void CDealMarkerBase::Close()
{
    if ( _pSprite && _pGraphics )
    {
        _pGraphics->UnregisterWidget( _pSprite, this );
        // Off the panel: the panel's background may go before the marker.
        _pGraphics->SetParent( _pSprite, nullptr );
    }
    Hide();
    CDraggableItem::Close();
}

void CDealMarkerBase::Show()
{
    // EndDrag calls Show on the item, so a closed marker's sprite must be held back here.
    if ( _pSprite && !IsClosed() )
        _pSprite->Show();
    for ( CGraphicalObject* pTick : _Confirmations )
        pTick->Show();
}

void CDealMarkerBase::Hide()
{
    if ( _pSprite )
        _pSprite->Hide();
    for ( CGraphicalObject* pTick : _Confirmations )
        pTick->Hide();
}
