// The game screen's speak-to row and avatar row: whom the player
// addresses, the participants' moods and their reactions to a playback.

#include "mapscreen/avatarsview.h"

#include <algorithm>
#include <functional>
#include <ostream>

#include "adjudication/match.h"
#include "gamemodel/avatarrepository.h"
#include "foundation/log.h"
#include "gameworld/gameworld.h"
#include "gameworld/gameworldevents.h"
#include "gameworld/interfacesettings.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/listbox.h"
#include "gui/screencorner.h"
#include "mapscreen/avatarrow.h"
#include "mapscreen/speaktooption.h"
#include "negotiation/expressionset.h"
#include "panels/ingamepanels.h"
#include "panels/nationpanel.h"

namespace
{
// The icon scale at which an avatar stands the full 3 units high (the
// avatars' camera shows 3 units of height whatever the window's size).
constexpr float AVATAR_FULL_SCALE = 1.5f;
// The poses a second the reacting figures show: they are drawn into a
// picture of their box of the screen this often and laid from it in
// between.
constexpr float REACTION_POSES_PER_SECOND = 12.5f;

// Puts each avatar under the panel of the nation it speaks for, small, so
// that none stands over the map's middle: its head and feet at the points
// "AvatarHead" and "AvatarFeet" of the screen's layout, taken from the
// middle of the panel's lower edge (in pixels, the same at every size).
// Answers the screen's box (pixels) the figures stand in, half a figure's
// height above their heads and below their feet (empty without figures).
render::SRect PlaceAvatarsUnderPanels( const std::vector<CAvatarOption*>& Rows, const std::function<TNation*( CAvatarOption* )>& NationOf,
                              CInGamePanels* pPanels, const CLayout* pLayout, const CPoint& Screen )
{
    if ( !pPanels || Screen.x <= 0 || Screen.y <= 0 )
        return {};
    MORVANE_ASSERT( pLayout );
    auto Point = [&]( const char* pName, const CPoint& Fallback ) {
        const CPositionType* pPoint = pLayout ? pLayout->GetPosition( CString( pName ) ) : nullptr;
        return pPoint ? pPoint->GetPosition() : Fallback;
    };
    const CPoint Head = Point( "AvatarHead", CPoint( 0, 44 ) );
    const CPoint Feet = Point( "AvatarFeet", CPoint( 0, 164 ) );
    const float fHeightUnits = 3.0f * float( std::max( 1, Feet.y - Head.y ) ) / float( Screen.y );
    const float fScale = AVATAR_FULL_SCALE * fHeightUnits / 3.0f;
    render::SRect Box{ Screen.x, Screen.y, 0, 0 };
    const int nFigure = std::max( 1, Feet.y - Head.y );
    for ( CAvatarOption* pRow : Rows )
    {
        const CNationPanel* pPanel = pPanels->FindNationPanel( NationOf( pRow ) );
        if ( !pPanel || !pPanel->GetBackground() )
            continue;
        const CShortPair Corner = ScreenCorner( pPanel->GetBackground() );
        const float fCentre = float( Corner.GetFirst() ) + float( pPanel->GetBackgroundWidth() ) / 2.0f + float( Head.x );
        const float fTop = float( Corner.GetSecond() + pPanel->GetBackground()->GetSize().nHeight + Head.y );
        // Pixels to the camera's units: 3 down and as many across as keep
        // the figures' shape, the middle at 0.
        const float x = ( fCentre / float( Screen.x ) - 0.5f ) * 3.0f * float( Screen.x ) / float( Screen.y );
        const float fFeet = 1.5f - fTop / float( Screen.y ) * 3.0f - fHeightUnits;
        pRow->SetScale( fScale );
        pRow->Place3D( CVector3( x, fFeet, 0.0f ) );
        const int nHalf = std::max( nFigure, pPanel->GetBackgroundWidth() / 2 );
        Box.left = std::min( Box.left, int( fCentre ) - nHalf );
        Box.right = std::max( Box.right, int( fCentre ) + nHalf );
        Box.top = std::min( Box.top, int( fTop ) - nFigure / 2 );
        Box.bottom = std::max( Box.bottom, int( fTop ) + nFigure + nFigure / 2 );
    }
    if ( Box.right <= Box.left )
        return {};
    return { std::max( 0, Box.left ), std::max( 0, Box.top ), std::min( Screen.x, Box.right ),
             std::min( Screen.y, Box.bottom ) };
}
} // namespace

CAvatarsView::CAvatarsView( CGameScreenHost& Host, const TAvatarRepository* pAvatars )
    : CGameScreenView( Host ), _pAvatars( pAvatars )
{
    _Host.GetWorldEvents().Subscribe( this );
}

CAvatarsView::~CAvatarsView()
{
    _Host.GetWorldEvents().Unsubscribe( this );
    Close();
}

void CAvatarsView::OnNationEliminated( TNation* pNation )
{
    PlaySound( pNation == _pGameWorld->GetFirstLocalNation() ? SOUND_OWN_ELIMINATION : SOUND_ELIMINATION );
}

void CAvatarsView::BuildAvatarRow()
{
    const CPoint Screen = _pGraphics->GetScreenSize();
    _pAvatarRow = new CAvatarRow( _pGui, 10.0f, 10.0f, CPoint16( int16_t( Screen.x ), int16_t( Screen.y ) ), false, true,
                                  false, true );
    _pGui->AddObject( _pAvatarRow );
    ReadyFigures();
}

const TAvatarRepository& CAvatarsView::GetFigures() const
{
    static const TAvatarRepository s_NoAvatars;
    return _pAvatars ? *_pAvatars : s_NoAvatars;
}

void CAvatarsView::ReadyFigures()
{
    const TAvatarRepository& Avatars = GetFigures();
    for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
        for ( const CString& Name : { CAvatarOption::FigureTypeName( pParticipant->GetPlayer(), Avatars ),
                                      CAvatarOption::UniformTypeName( pParticipant->GetNation() ) } )
            if ( !Name.IsEmpty() )
                _pGui->ReadyIconType( Name );
}

void CAvatarsView::Close()
{
    if ( _pSpeakToList )
    {
        _pSpeakToList->RemoveListener( this );
        _pSpeakToList->DeleteAll();
        _pSpeakToList->Close();
    }
    _pSpeakToList = nullptr;
    if ( _pAvatarRow )
    {
        ClearAvatars();
        _pAvatarRow->Close();
    }
    _pAvatarRow = nullptr;
    // The reactions' picture goes with the screen that showed them.
    if ( _pGraphics )
        _pGraphics->ReleaseScenePicture();
}

void CAvatarsView::PlaceAvatars()
{
    _pAvatarRow->Layout();
    const CPoint Screen = _pGraphics->GetScreenSize();
    const render::SRect Box = PlaceAvatarsUnderPanels( _pAvatarRow->GetItems(),
                                               [this]( CAvatarOption* pRow ) { return GetAvatarNation( pRow ); },
                                               _Host.GetPanels(), _pGui->GetTypeOf<CLayout>( CString( INGAME_LAYOUT ) ),
                                               Screen );
    // A playback's reactions come at their pose rate from a picture of the
    // box the figures stand in, with what a reaction may reach.
    const bool bBox = Box.right > Box.left && Box.bottom > Box.top;
    if ( CScene* pScene = _Host.GetScene( 3 ) )
        pScene->KeepPictureAtRate( _bReactionsShown && bBox ? REACTION_POSES_PER_SECOND : 0.0f,
                                   SWindowBox{ float( Box.left ) / float( Screen.x ), float( Box.top ) / float( Screen.y ),
                                               float( Box.right ) / float( Screen.x ),
                                               float( Box.bottom ) / float( Screen.y ) } );
    _pAvatarRow->Show();
}

void CAvatarsView::HideAvatars()
{
    if ( !_pAvatarRow )
        return;
    _pAvatarRow->Hide();
    _bAvatarsReacting = true;
}

void CAvatarsView::RestAvatars()
{
    if ( !_bAvatarsReacting )
        return;
    _bAvatarsReacting = false;
    ClearAvatars();
    ShowAvatars( _AddressedNations );
}

void CAvatarsView::BuildSpeakToRow()
{
    if ( !_pSpeakToList )
    {
        // Spread over the screen's width as the nation panels are, each box
        // stands under its nation's panel.
        CPoint Position( 4, 57 );
        if ( CLayout* pLayout = _pGui->GetTypeOf<CLayout>( CString( "SpeakToLayout" ) ) )
            if ( CPositionType* pPoint = pLayout->GetPosition( CString( "SpeakTo" ) ) )
                Position = pPoint->GetPosition();
        const CPoint Screen = _pGraphics->GetScreenSize();
        // The row puts its n-th box n steps from its origin: one step
        // before the first panel.
        const int nNations = int( _pGameWorld->GetParticipants().size() );
        int nStep = 0;
        const CPoint First = CInGamePanels::NationPanelOrigin( _pGui, Screen, nNations, nStep );
        _pSpeakToList = new CSpreadListBox<CSpeakToOption>( _pGui, float( First.x - nStep + Position.x ), float( Position.y ),
                                                            CPoint16( int16_t( nStep * ( nNations + 1 ) ), int16_t( Screen.y ) ),
                                                            true, false, true, false );
        _pSpeakToList->AddListener( this );
        _pGui->AddObject( _pSpeakToList );
    }
    _pSpeakToList->DeleteAll();
    Match& TheMatch = *_pGameWorld->GetMatch();
    const CExpressionSet& World =
        TheMatch.GetConversations().GetExpressionSet( TheMatch.GetTurn(), CStage( TRUTH, nullptr ), CNationSet( *TheMatch.GetMap() ) );
    TNation* pLocal = _pGameWorld->GetFirstLocalNation();
    for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
    {
        TNation* pNation = pParticipant->GetNation();
        const bool bExcluded = pNation == pLocal || World.GetNoOfSupplyCenters( pNation ) == 0;
        _pSpeakToList->AddItem( new CSpeakToOption( pNation, _pGui, bExcluded ) );
    }
    _pSpeakToList->Layout();
    _pSpeakToList->Show();
}

void CAvatarsView::UpdateSpeakToRow()
{
    if ( !_pSpeakToList )
        return;
    Match& TheMatch = *_pGameWorld->GetMatch();
    const CExpressionSet& World =
        TheMatch.GetConversations().GetExpressionSet( TheMatch.GetTurn(), CStage( TRUTH, nullptr ), CNationSet( *TheMatch.GetMap() ) );
    TNation* pLocal = _pGameWorld->GetFirstLocalNation();
    const std::vector<TParticipant*>& Participants = _pGameWorld->GetParticipants();
    const std::vector<CSpeakToOption*> Rows = _pSpeakToList->GetItems();
    for ( size_t i = 0; i < Participants.size() && i < Rows.size(); ++i )
    {
        TNation* pNation = Participants[i]->GetNation();
        const bool bEliminated = World.GetNoOfSupplyCenters( pNation ) == 0;
        Rows[i]->SetHidden( pNation == pLocal || bEliminated );
    }
    if ( TheMatch.GetTurn().IsResolutionPhase() )
        _pSpeakToList->Hide();
    else
        _pSpeakToList->Show();
}

void CAvatarsView::UpdateMoods( bool bAgainstLastYear )
{
    const TPalandryTime Now = _pGameWorld->GetTurn();
    TPalandryTime Before = Now.GetPreviousOrderPhase();
    if ( bAgainstLastYear )
        for ( int i = 0; i < 4 && ( Before.GetYear() == Now.GetYear() || !Before.IsMovementPhase() ); ++i )
            Before = Before.GetPreviousOrderPhase();
    for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
        pParticipant->SetMood( _pGameWorld->GetNoOfSupplyCenters( pParticipant->GetNation(), Now ),
                               _pGameWorld->GetNoOfSupplyCenters( pParticipant->GetNation(), Before ) );
}

CAvatarOption* CAvatarsView::MakeAvatar( TParticipant* pParticipant, CReaction* pReaction )
{
    const TAvatarRepository& Avatars = GetFigures();
    CAvatarOption* pRow = new CAvatarOption( pParticipant->GetPlayer(), pParticipant->GetNation(), _pGui, _Host.GetScene( 3 ),
                                             pReaction, Avatars, _Host.GetInterfaceSettings().GetUseAvatars() );
    _AvatarNations[pRow] = pParticipant->GetNation();
    _pAvatarRow->AddItem( pRow );
    return pRow;
}

void CAvatarsView::DeleteAvatar( CAvatarOption* pRow )
{
    _pAvatarRow->RemoveItem( pRow );
    _AvatarNations.erase( pRow );
    delete pRow;
}

TNation* CAvatarsView::GetAvatarNation( CAvatarOption* pRow ) const
{
    const auto Found = _AvatarNations.find( pRow );
    return Found == _AvatarNations.end() ? nullptr : Found->second;
}

void CAvatarsView::ShowAvatars( std::vector<TNation*> Nations )
{
    if ( !_pAvatarRow )
        return;
    // Moods: the centres now against the last movement phase of a year
    // before this one.
    UpdateMoods( true );
    _pAvatarRow->SetAvatarDepth( false );
    _bReactionsShown = false;

    auto Wanted = [&Nations]( const TNation* pNation ) {
        return std::find( Nations.begin(), Nations.end(), pNation ) != Nations.end();
    };
    const std::vector<CAvatarOption*> Earlier = _pAvatarRow->GetItems();
    for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
    {
        TNation* pNation = pParticipant->GetNation();
        if ( !Wanted( pNation ) || std::any_of( Earlier.begin(), Earlier.end(),
                                                [&]( CAvatarOption* pRow ) { return GetAvatarNation( pRow ) == pNation; } ) )
            continue;
        MakeAvatar( pParticipant, new CReaction( true, pParticipant->GetMoodKey(), -1 ) );
    }
    for ( CAvatarOption* pRow : Earlier )
        if ( !Wanted( GetAvatarNation( pRow ) ) )
            DeleteAvatar( pRow );
    PlaceAvatars();
}

void CAvatarsView::ShowReactions( std::vector<std::pair<TNation*, CReaction>> Reactions )
{
    if ( !_pAvatarRow )
        return;
    // Moods: the centres now against the phase just played.
    UpdateMoods( false );
    _pAvatarRow->SetAvatarDepth( true );
    _bReactionsShown = true;
    // Reactions still playing make way for the new ones.
    int nRemoved = 0;
    for ( CAvatarOption* pRow : _pAvatarRow->GetItems() )
        if ( !pRow->IsReactionDone() )
        {
            DeleteAvatar( pRow );
            ++nRemoved;
        }
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Removed " << nRemoved << " Actors " << std::endl;
    const std::vector<CAvatarOption*> Left = _pAvatarRow->GetItems();
    auto FirstPairOf = [&Reactions]( const TNation* pNation ) -> const CReaction* {
        for ( const auto& Pair : Reactions )
            if ( Pair.first == pNation )
                return &Pair.second;
        return nullptr;
    };
    int nAdded = 0;
    for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
    {
        TNation* pNation = pParticipant->GetNation();
        const CReaction* pReaction = FirstPairOf( pNation );
        if ( !pReaction )
            continue;
        // A nation's mood is shown once; a reaction always plays anew.
        if ( pReaction->IsSet() && std::any_of( Left.begin(), Left.end(), [&]( CAvatarOption* pRow ) {
                 return GetAvatarNation( pRow ) == pNation;
             } ) )
            continue;
        MakeAvatar( pParticipant, new CReaction( *pReaction ) );
        ++nAdded;
    }
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Added " << nAdded << " skipped " << 0 << std::endl;
    // The rows left from before stay only where their nation reacts the
    // same way now.
    nRemoved = 0;
    for ( CAvatarOption* pRow : Left )
    {
        const CReaction* pReaction = FirstPairOf( GetAvatarNation( pRow ) );
        if ( pReaction && pReaction->IsSet() == pRow->IsReactionDone() )
            continue;
        DeleteAvatar( pRow );
        ++nRemoved;
    }
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Removed " << nRemoved << " finaly" << std::endl;
    PlaceAvatars();
}

std::vector<TNation*> CAvatarsView::GetAvatarNations() const
{
    std::vector<TNation*> Nations;
    if ( _pAvatarRow )
        for ( CAvatarOption* pRow : _pAvatarRow->GetItems() )
        {
            const auto Found = _AvatarNations.find( pRow );
            Nations.push_back( Found == _AvatarNations.end() ? nullptr : Found->second );
        }
    return Nations;
}

void CAvatarsView::ClearAvatars()
{
    if ( _pAvatarRow )
        _pAvatarRow->DeleteAll();
    _AvatarNations.clear();
}

CNationSet CAvatarsView::GetSpeakToNations() const
{
    CNationSet Nations;
    if ( !_pSpeakToList )
        return Nations;
    TNation* pLocal = _pGameWorld->GetFirstLocalNation();
    if ( pLocal && pLocal != TNation::Null() )
        Nations.Add( pLocal );
    for ( CSpeakToOption* pRow : _pSpeakToList->GetSelected() )
        if ( !Nations.Contains( pRow->GetNation() ) )
            Nations.Add( pRow->GetNation() );
    return Nations;
}

void CAvatarsView::SetSpeakToNations( const CNationSet& Nations )
{
    if ( !_pSpeakToList )
        return;
    TNation* pLocal = _pGameWorld->GetFirstLocalNation();
    const bool bOnlyLocal = Nations.GetSize() == 1 && Nations.Contains( pLocal );
    for ( CSpeakToOption* pRow : _pSpeakToList->GetItems() )
    {
        if ( !bOnlyLocal && Nations.Contains( pRow->GetNation() ) && pRow->GetNation() != pLocal )
        {
            if ( !pRow->IsSelected() )
                pRow->Select();
        }
        else if ( pRow->IsSelected() )
            pRow->Deselect();
    }
}

void CAvatarsView::OnChoiceChanged( CChoiceInterface<CSpeakToOption>* )
{
    _AddressedNations.clear();
    if ( _pSpeakToList )
        for ( CSpeakToOption* pRow : _pSpeakToList->GetSelected() )
            _AddressedNations.push_back( pRow->GetNation() );
    ShowAvatars( _AddressedNations );
    // The markers and the nation panels offer what is said to these nations.
    if ( CInGamePanels* pPanels = _Host.GetPanels() )
        pPanels->SetSpeakToNations( GetSpeakToNations() );
    _Host.RequestRefresh();
}

