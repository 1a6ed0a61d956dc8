#ifndef MORVANE_NETWORK_LINKEDSERVER_H
#define MORVANE_NETWORK_LINKEDSERVER_H

// CLinkedServer: joins two sessions of one process, without a network,
// through a pair of linked command lists (CAICommandList). Each session
// owns one linked transport over its own list; the two lists deliver to
// each other.
//
// One side may host. The host side is the authority as over the network:
// it admits the other side as a client (with the next client id), stamps
// every command from it with that id, refuses commands that claim another
// sender, host-only commands and invalid ones, and passes each accepted
// command back, so that both sides execute the same commands in the same
// order: the host's own first, then the other side's in arrival order.
// Without a host side, a posted command is executed by the partner only.
//
// Every command crosses the link through its binary encoding and is read
// back under the receiving session's name and named objects, as it would
// be from a packet; one that does not read back is dropped and logged.

#include "network/server.h"

class CAICommandList;

class CLinkedServer : public CServer
{
public:
    // Neither list is owned; both must outlive the transport. With a
    // partner, the two lists are linked both ways.
    CLinkedServer( CSession* pSession, CAICommandList* pOwnList, CAICommandList* pPartnerList, bool bHostSide );
    ~CLinkedServer() override;

    bool Connect( bool bRejoin ) override;
    void Disconnect() override;
    void PostOrder( COrder* pOrder ) override;
    // Takes what the partner delivered; the host side also beats the tick.
    void Update( bool bAcceptingRejoins ) override;
    int GetServerType() override { return SERVER_TYPE_LINKED; }

    bool IsHostSide() const { return _bHostSide; }
    // The client id the host side gave the other side (0 before Connect).
    int GetPartnerId() const { return _nPartnerId; }

private:
    std::unique_ptr<COrder> ReadBack( const COrder& Order ) const;

    CAICommandList* _pOwnList;
    bool _bHostSide;
    int _nPartnerId = NO_CLIENT_ID;
    // The host side's own commands, executed at its next update.
    TOrderList _HeldOrders;
};

#endif
