#include "mapscreen/drawofferview.h"

#include "gamecommands/commands.h"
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
