/*
 * Moves commands between two sessions of one process by way of their command lists. PostOrder
 * stamps a command and posts it on the own list; Update takes what the other side posted, rebuilds
 * each command through ReadBack and appends it to _OrderList. On the host side both methods do
 * more: PostOrder keeps a copy in _HeldOrders until the next Update, and Update checks, echoes and
 * then advances the tick. Update does nothing until Connect has set the session's state.
 */
#include "network/linkedserver.h"

#include "foundation/log.h"
#include "network/aicommandlist.h"
#include "network/session.h"

CLinkedServer::CLinkedServer( CSession* pSession, CAICommandList* pOwnList, CAICommandList* pPartnerList,
                              bool bHostSide )
    : CServer( pSession, 0 ), _pOwnList( pOwnList ), _bHostSide( bHostSide )
{
    MORVANE_ASSERT( _pOwnList );
    // One constructor call links both directions, so the transport of the other side can be built
    // with a null partner list.
    if ( _pOwnList && pPartnerList )
    {
        _pOwnList->Link( pPartnerList );
        pPartnerList->Link( _pOwnList );
    }
}

CLinkedServer::~CLinkedServer() {}

bool CLinkedServer::Connect( bool )
{
    if ( _bHostSide && _nPartnerId == NO_CLIENT_ID )
    {
        // Drawn once only: a second Connect finds the id set, so the partner keeps it and is not
        // added again.
        _nPartnerId = _pSession->NextCounter();
        _pSession->AddPeer( _nPartnerId );
    }
    _pSession->SetState( SESSION_CONNECTED );
    return true;
}

void CLinkedServer::Disconnect()
{
    _pSession->SetState( SESSION_DISCONNECTED );
}

void CLinkedServer::PostOrder( COrder* pOrder )
{
    std::unique_ptr<COrder> pPosted( pOrder );
    if ( !_pOwnList )
        return;
    // The stamp holds the low 16 bits of the tick: tick 65537 is stamped 1.
    pPosted->SetTickStamp( std::uint16_t( _pSession->GetTick() ) );
    if ( pPosted->GetSenderId() == NO_CLIENT_ID )
        pPosted->SetSenderId( _pSession->GetClientId() );
    // If the host's own copy cannot be read back, the command is not posted either, so the partner
    // does not run something the host skipped.
    if ( _bHostSide )
    {
        // Executed here at the next update, ahead of what the partner sent.
        if ( std::unique_ptr<COrder> pOwn = ReadBack( *pPosted ) )
        {
            pOwn->SetIssuingSeat( pPosted->GetIssuingSeat() );
            _HeldOrders.push_back( std::move( pOwn ) );
        }
        else
            return;
    }
    _pOwnList->Post( pPosted.release() );
}

std::unique_ptr<COrder> CLinkedServer::ReadBack( const COrder& Order ) const
{
    const CBlob Data = WriteCommandToBlob( Order );
    const char* szReason = nullptr;
    std::unique_ptr<COrder> pCopy( ReadCommandFromBytes( Data.GetData(), Data.GetSize(), _pSession->GetName(),
                                                         &_pSession->GetReaderObjects(), &szReason ) );
    if ( !pCopy )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a linked command " << Order.GetType() << ": " << szReason;
    return pCopy;
}

void CLinkedServer::Update( bool )
{
    if ( !_pOwnList || _pSession->GetState() != SESSION_CONNECTED )
        return;
    for ( std::unique_ptr<COrder>& pOwn : _HeldOrders )
        _OrderList.push_back( std::move( pOwn ) );
    // The loop left null pointers behind; without the clear they would be appended to _OrderList
    // at the next update.
    _HeldOrders.clear();
    TOrderList Received = _pOwnList->TakeReceived( _pSession->GetName() );
    for ( const std::unique_ptr<COrder>& pReceived : Received )
    {
        std::unique_ptr<COrder> pOrder = ReadBack( *pReceived );
        if ( !pOrder )
            continue;
        if ( !_bHostSide )
        {
            // What the host passes on carries the sender it stamped.
            if ( pOrder->GetSenderId() == NO_CLIENT_ID )
                pOrder->SetSenderId( HOST_CLIENT_ID );
            _OrderList.push_back( std::move( pOrder ) );
            continue;
        }
        if ( _nPartnerId == NO_CLIENT_ID || !_pSession->HasPeer( _nPartnerId ) )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a linked command from a side that is not in the session";
            continue;
        }
        // Checked before the echo is made, so a refused command is executed on neither side.
        if ( !AdmitClientCommand( *pOrder, _nPartnerId ) )
            continue;
        // Passed back with the sender stamped, so that the other side
        // executes it in the same place as the host.
        std::unique_ptr<COrder> pEcho( pOrder->Clone( CString() ) );
        pEcho->SetSenderId( _nPartnerId );
        // Post is given the clone, because the original goes to this side's own list.
        _pOwnList->Post( pEcho.release() );
        _OrderList.push_back( std::move( pOrder ) );
    }
    if ( _bHostSide )
        _pSession->SetTick( _pSession->GetTick() + 1 );
}
