/*
 * Builds the sprites of an agreement on the nation panels and turns a click or drop on them into
 * commands. MakeNationFlagMarker picks the subclass from the expression's kind; BuildVisual then
 * makes one background for each nation of GetNations and lets the subclass decorate it. The two
 * vectors _Backgrounds and _Decorations are the shared state: showing, hiding, tinting, closing
 * and destruction all loop over them, so they do nothing before BuildVisual has run. A drop goes
 * from DropAt through GetDealCommands to the menu, or ends the drag.
 */
#include "markers/nationflagmarker.h"

#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"

#include "gamecommands/commands.h"
#include "gamecommands/dealcommands.h"
#include "gamemodel/nation.h"
#include "gamemodel/palandrytime.h"
#include "gameworld/gameworld.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "map3d/graphicalmap.h"
#include "markers/mapmarker.h"

// Keeps its own clone, so the marker does not depend on the life of the caller's expression. No
// sprites are made here: Decorate is pure virtual and the subclass part does not exist yet, so
// that work waits for BuildVisual.
CNationFlagMarker::CNationFlagMarker( CGui* pOwner, const CExpression& Expression )
    : CDraggableItem( pOwner ), _pExpression( Expression.Clone() )
{
}

CNationFlagMarker::~CNationFlagMarker()
{
    _pExpression.reset();
    if ( !_pGraphics )
        return;
    // Widgets are unregistered before any sprite is deleted, so no registration is left pointing
    // at a deleted background or at this marker.
    for ( CGraphicalObject* pBackground : _Backgrounds )
        _pGraphics->UnregisterWidget( pBackground, this );
    // The decorations are children of the backgrounds: they go first.
    for ( CGraphicalObject* pDecoration : _Decorations )
        _pGraphics->DeleteObject( pDecoration );
    for ( CGraphicalObject* pBackground : _Backgrounds )
        _pGraphics->DeleteObject( pBackground );
}

std::vector<TNation*> CNationFlagMarker::GetNations() const
{
    // Recipients whose reference resolves to null are left out, so callers get a list without null
    // entries, possibly an empty one.
    std::vector<TNation*> Nations;
    for ( const CNationRef& Ref : _Context.GetRecipients().GetNations() )
        if ( Ref.Get() )
            Nations.push_back( Ref.Get() );
    return Nations;
}

void CNationFlagMarker::BuildVisual()
{
    if ( !_pGraphics )
        return;
    // GetNations is virtual: a debt yields just the nation of its expression, the other kinds
    // yield the recipients of the context.
    for ( TNation* pNation : GetNations() )
    {
        CGraphicalObject* pBackground = _pGraphics->CreateObject( CString( "NationMarkerBackground" ), nullptr, false );
        // A failed sprite skips that nation but not the rest, so _Backgrounds can be shorter than
        // the nation list and its indices must not be used to look up nations.
        if ( !pBackground )
            continue;
        _pGraphics->RegisterWidget( pBackground, this );
        pBackground->Show();
        // Remembers where this nation's decorations begin in the shared vector. If the first
        // nation added two, this is 2 for the second nation, and hiding from index 2 leaves the
        // first nation's pair visible.
        const size_t nFirstDecoration = _Decorations.size();
        Decorate( pBackground );
        // A nation whose panel is not on the screen keeps its flag unplaced
        // and out of sight.
        if ( !_pController || !_pController->PlaceNationMarker( pNation, pBackground ) )
        {
            pBackground->Hide();
            for ( size_t i = nFirstDecoration; i < _Decorations.size(); ++i )
                _Decorations[i]->Hide();
        }
        // Unplaced backgrounds are stored as well, so that the destructor still unregisters and
        // deletes them.
        _Backgrounds.push_back( pBackground );
    }
}

// Makes a named sprite, hangs it under the background at the offset x, y and records it for later
// showing, hiding and deletion. A sprite that cannot be created is skipped, leaving the rest of
// the marker intact. _pGraphics is not tested here: BuildVisual has done so before it calls
// Decorate.
void CNationFlagMarker::AddDecoration( const char* pName, CGraphicalObject* pBackground, int x, int y )
{
    CGraphicalObject* pSprite = _pGraphics->CreateObject( CString( pName ), nullptr, false );
    if ( !pSprite )
        return;
    pSprite->Show();
    HangUnder( _pGraphics, pSprite, pBackground, CPoint( x, y ) );
    _Decorations.push_back( pSprite );
}

// The two flags are independent: both frames, one or neither may be added, each at the
// background's own origin.
void CNationFlagMarker::AddFrames( bool bPermanent, bool bEnding, CGraphicalObject* pBackground )
{
    if ( bPermanent )
        AddDecoration( "PermanentAllianceFrame", pBackground, 0, 0 );
    if ( bEnding )
        AddDecoration( "EndingAllianceFrame", pBackground, 0, 0 );
}

bool CNationFlagMarker::IsDraggable()
{
    return _pGameWorld && !_pGameWorld->GetTurn().IsResolutionPhase();
}

CColor CNationFlagMarker::GetColor() const
{
    // Without a map there is no context colour, and opaque white is used in its place.
    return _pGraphicalMap ? _pGraphicalMap->GetContextColor( _Context ) : CColor( 1, 1, 1, 1 );
}

void CNationFlagMarker::SetHighlight( bool bOn )
{
    // The colour is worked out afresh from GetColor on each call, so hover shading does not build
    // up over repeated calls. While dragged, the alpha is replaced first and the shade is then
    // applied to the result.
    CColor Color = GetColor();
    if ( IsDragged() )
        Color.SetAlpha( CMapMarker::DRAGGED_ALPHA );
    if ( bOn )
        Color = Color.Shade( CMapMarker::HOVER_SHADE );
    for ( CGraphicalObject* pBackground : _Backgrounds )
        pBackground->SetColor( Color, true );
}

CGraphicalObject* CNationFlagMarker::CreateDragIcon()
{
    return _pGraphics ? _pGraphics->CreateObject( CString( "DragIconFlag" ), nullptr, false ) : nullptr;
}

// Collects what can be done with the agreement at its present stage. A draft gives at most a
// removal, a confirmed agreement at most an ending notice, and anything else an empty list, which
// DropAt passes on like any other. Without a game world there is nothing for a command to act on.
TCommandList CNationFlagMarker::GetDealCommands()
{
    TCommandList Commands;
    if ( !_pGameWorld )
        return Commands;
    const int nStage = _Context.GetStage().GetStage();
    // A click (or a release over the marker itself) withdraws a draft.
    if ( nStage == DRAFT && IsActivated() )
        Commands.push_back( std::make_unique<CRemoveExpressionCommand>( _pGameWorld, _Context.GetTurn(), _Context.GetStage(),
                                                                        _Context.GetRecipients(), _pExpression->Clone() ) );
    if ( nStage == CONFIRMED && CanEndByNotice() )
    {
        // The notice needs a nation that gives it. Normally this is the first local nation; in a
        // sandbox it is the first nation of the agreement, so for recipients A and B it is A. If
        // that leaves null or the null nation, no notice is offered.
        TNation* pActing = _pGameWorld->GetFirstLocalNation();
        if ( _pGameWorld->IsSandbox() )
        {
            // The qualified call bypasses the virtual GetNations and reads the recipients
            // directly, the same set that is passed to MakeEndAllianceNotice.
            const std::vector<TNation*> Nations = CNationFlagMarker::GetNations();
            pActing = Nations.empty() ? nullptr : Nations.front();
        }
        if ( pActing && pActing != TNation::Null() )
            Commands.emplace_back( MakeEndAllianceNotice( _pGameWorld, _Context.GetRecipients(), pActing ) );
    }
    return Commands;
}

CString CNationFlagMarker::GetTooltipText() const
{
    // Built from the virtual GetNations, so a debt's text names the nation in debt and not all the
    // recipients.
    CNationSet Nations;
    for ( TNation* pNation : GetNations() )
        if ( pNation )
            Nations.Add( pNation );
    CInternationalizedText Text = CString( "markers\\nationflagmarker.cpp" ).Localise( CString( "$agreement$ of $nations$." ) );
    Text.SetTextArgument( CString( "agreement" ), _pExpression->GetTitle( GetContext() ) );
    Text.SetTextArgument( CString( "nations" ), Nations.GetPhrase() );
    return Text.GetText( GetScreenLanguage() );
}

void CNationFlagMarker::DropAt( CPoint, CDisplayWindow* )
{
    OpenMenuOrEndDrag( GetDealCommands() );
}

void CNationFlagMarker::Close()
{
    if ( _pGraphics )
        for ( CGraphicalObject* pBackground : _Backgrounds )
        {
            // Input stops here, but the sprites live on until the destructor deletes them.
            _pGraphics->UnregisterWidget( pBackground, this );
            // Off the nation panel: the panel may go before the marker.
            _pGraphics->SetParent( pBackground, nullptr );
        }
    Hide();
    CDraggableItem::Close();
}

void CNationFlagMarker::Show()
{
    for ( CGraphicalObject* pObject : _Backgrounds )
        pObject->Show();
    for ( CGraphicalObject* pObject : _Decorations )
        pObject->Show();
}

void CNationFlagMarker::Hide()
{
    for ( CGraphicalObject* pObject : _Backgrounds )
        pObject->Hide();
    for ( CGraphicalObject* pObject : _Decorations )
        pObject->Hide();
}

std::vector<TNation*> CDebtMarker::GetNations() const
{
    // The cast relies on the constructor, which accepts nothing but a debt, and on Clone keeping
    // the kind. A debt without a nation gives an empty list, and BuildVisual then makes no sprite.
    TNation* pNation = static_cast<const CInDebtExpression&>( *_pExpression ).GetNation();
    return pNation ? std::vector<TNation*>{ pNation } : std::vector<TNation*>();
}

void CDebtMarker::Decorate( CGraphicalObject* pBackground )
{
    AddDecoration( "InDebt", pBackground, 0, 0 );
}

void CAllianceMarker::Decorate( CGraphicalObject* pBackground )
{
    const auto& Alliance = static_cast<const CAllianceExpression&>( *_pExpression );
    AddDecoration( "Alliance", pBackground, 0, 4 );
    AddFrames( Alliance.IsPermanent(), Alliance.IsEnding(), pBackground );
}

bool CAllianceMarker::CanEndByNotice() const
{
    // The flag is read from the expression at each call, so the ending notice follows the
    // agreement's own terms.
    return !static_cast<const CAllianceExpression&>( *_pExpression ).IsPermanent();
}

void COffensiveAllianceMarker::Decorate( CGraphicalObject* pBackground )
{
    const auto& Alliance = static_cast<const COffensiveAllianceExpression&>( *_pExpression );
    // The flag sprite's name is the prefix joined to the target's name, so a target named X needs
    // a sprite "SmallFlagX". The joined string is a temporary that lives until the call ends,
    // which is long enough because AddDecoration makes its own CString from the pointer. Without a
    // target the small flag is left out.
    if ( TNation* pTarget = Alliance.GetTarget() )
        AddDecoration( ( CString( "SmallFlag" ) + pTarget->GetName() ).GetCharPtr(), pBackground, 4, 8 );
    AddDecoration( "OffensiveAlliance", pBackground, 0, 0 );
    AddFrames( Alliance.IsPermanent(), Alliance.IsEnding(), pBackground );
}

bool COffensiveAllianceMarker::CanEndByNotice() const
{
    return !static_cast<const COffensiveAllianceExpression&>( *_pExpression ).IsPermanent();
}

void CNonAggressionPactMarker::Decorate( CGraphicalObject* pBackground )
{
    const auto& Pact = static_cast<const CNonAggressionPactExpression&>( *_pExpression );
    AddDecoration( "NonAggressionPact", pBackground, 0, 0 );
    AddFrames( Pact.IsPermanent(), Pact.IsEnding(), pBackground );
}

bool CNonAggressionPactMarker::CanEndByNotice() const
{
    return !static_cast<const CNonAggressionPactExpression&>( *_pExpression ).IsPermanent();
}

std::unique_ptr<CNationFlagMarker> MakeNationFlagMarker( CGui* pOwner, const CExpression& Expression )
{
    // Each cast both tests the kind and supplies the typed reference that the constructor demands,
    // which is what lets the subclasses use static_cast later.
    if ( auto* p = dynamic_cast<const CInDebtExpression*>( &Expression ) )
        return std::make_unique<CDebtMarker>( pOwner, *p );
    if ( auto* p = dynamic_cast<const CAllianceExpression*>( &Expression ) )
        return std::make_unique<CAllianceMarker>( pOwner, *p );
    if ( auto* p = dynamic_cast<const COffensiveAllianceExpression*>( &Expression ) )
        return std::make_unique<COffensiveAllianceMarker>( pOwner, *p );
    if ( auto* p = dynamic_cast<const CNonAggressionPactExpression*>( &Expression ) )
        return std::make_unique<CNonAggressionPactMarker>( pOwner, *p );
    return nullptr;
}
