/*
 * Turns the accept-draw box into orders and ends the game once a draw is agreed. Ticking the box
 * opens a dialog, and its OK button posts the acceptance; unticking posts the withdrawal at once.
 * EndAgreedDraw works apart from the box: it reads the match itself and posts the end of the game.
 */
#include "mapscreen/drawofferview.h"

#include "adjudication/drawagreement.h"
#include "adjudication/match.h"
#include "gamecommands/commands.h"
#include "gamemodel/palandrytime.h"
#include "gamemodel/participant.h"
#include "gameworld/gameworld.h"
#include "gamemodel/player.h"
#include "gui/fixedwindow.h"
#include "network/session.h"

CDrawOfferView::~CDrawOfferView()
{
    Close();
}

void CDrawOfferView::Build()
{
    _Dialog.Open( _Host, CString( "AcceptDrawConfirmDialog" ), 0 );
    _Dialog.Wire( "OKButton", this, &CDrawOfferView::ConfirmAcceptDraw );
    _Dialog.Wire( "CancelButton", this, &CDrawOfferView::CancelAcceptDraw );
    _Dialog.Show( false );
}

void CDrawOfferView::Attach( CCheckBox* pBox )
{
    _pBox = pBox;
    if ( _pBox )
        _pBox->AddListener( this );
}

void CDrawOfferView::Close()
{
    _Dialog.Close();
    if ( _pBox )
        _pBox->RemoveListener( this );
    // Nulled so that a second Close, such as the destructor's, doesn't remove the listener again.
    _pBox = nullptr;
}

void CDrawOfferView::ConfirmAcceptDraw()
{
    _Dialog.Show( false );
    TPlayer* pLocal = _pGameWorld->GetFirstLocalPlayer();
    if ( pLocal && pLocal != TPlayer::Null() )
        _pSession->PostOrder( new CAcceptDraw( pLocal->GetName(), true ) );
}

void CDrawOfferView::CancelAcceptDraw()
{
    // Cleared without a word: nothing was offered, so nothing is withdrawn.
    if ( _pBox )
        _pBox->SetUnchecked();
    _Dialog.Show( false );
}

void CDrawOfferView::OnAcceptDrawChanged()
{
    if ( !_pBox )
        return;
    if ( _pBox->IsChecked() )
    {
        _Dialog.Show( true );
        if ( _Dialog )
            _Dialog->BringToFront();
        return;
    }
    TPlayer* pLocal = _pGameWorld->GetFirstLocalPlayer();
    if ( pLocal && pLocal != TPlayer::Null() )
        _pSession->PostOrder( new CAcceptDraw( pLocal->GetName(), false ) );
}

void CDrawOfferView::EndAgreedDraw()
{
    // In a network game the host alone posts the end, so that it isn't posted by every machine.
    if ( _bEndPosted || _pGameWorld->HasGameEnded() || ( IsNetworkKind( _nKind ) && !_pSession->IsHost() ) ||
         _nKind == GAME_WORLD_SANDBOX || _nKind == GAME_WORLD_TUTORIAL )
        return;
    Match* pMatch = _pGameWorld->GetMatch();
    if ( !pMatch )
        return;
    std::vector<std::uintptr_t> Now;
    const TPalandryTime& Turn = pMatch->GetTurn();
    // Year and phase folded into one number, so that a new turn alone makes the list differ.
    Now.push_back( std::uintptr_t( Turn.GetYear() * TPalandryTime::NO_OF_PHASES + Turn.GetPhase() ) );
    for ( const TParticipant* pParticipant : pMatch->GetParticipants() )
    {
        const TPlayer* pPlayer = pParticipant->GetPlayer();
        Now.push_back( reinterpret_cast<std::uintptr_t>( pPlayer ) );
        // Type and acceptance share one number: type 2 gives 5 when accepting and 4 when not. A
        // missing player counts as type 0.
        Now.push_back( std::uintptr_t( pPlayer ? pPlayer->GetType() : 0 ) * 2 + ( pParticipant->AcceptsDraw() ? 1 : 0 ) );
    }
    if ( Now == _Looked )
        return;
    // Stored before the agreement is tested, so that a state without agreement isn't tested again
    // until something in it changes.
    _Looked = std::move( Now );
    if ( !IsDrawAgreed( *pMatch ) )
        return;
    // Set before posting, so that later calls stop at the first test even while the world doesn't
    // yet report the game as ended.
    _bEndPosted = true;
    _pSession->PostOrder( new CEndGame );
}
