// Fuzz target: a command packet as a machine receives it. The bytes are read
// as one command (the strict reader every transport uses), as a control
// message, and as a game state that a joining machine replays. A command
// that is read must write bytes that read back to the same command.
#include "fuzzsupport.h"
#include "foundation/blob.h"
#include "foundation/keywordids.h"
#include "foundation/session.h"
#include "network/chatbuffer.h"
#include "network/corecommands.h"
#include "network/order.h"
#include "network/session.h"
#include "network/wireformat.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

namespace
{
    class TFuzzPlayerList : public CPlayerList
    {
    public:
        explicit TFuzzPlayerList( const CString& SessionName ) : CPlayerList( CID( 7, NewIDNumber( SessionName ) ), SessionName ) {}
        void AddPlayer( const CString& Name, int nNumber, int ) override { _Rows[nNumber] = Name; }
        void RemovePlayer( int nNumber ) override { _Rows.erase( nNumber ); }
        std::map<int, CString> _Rows;
    };

    void Prepare()
    {
        static bool bPrepared = false;
        if ( bPrepared )
            return;
        bPrepared = true;
        InitIDSessions();
        RegisterCommandPrototypes();
    }
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    Prepare();
    CSession Session( "Fuzz", "DontUseThis", SESSION_MODE_LOCAL, 0, 1, 0, 0, CVersion() );
    CChatBuffer Buffer( new CChatLines, "Fuzz" );
    TFuzzPlayerList Players( "Fuzz" );

    std::unique_ptr<COrder> pOrder( ReadCommandFromBytes( pData, int( nSize ), "Fuzz" ) );
    if ( pOrder )
    {
        const CBlob Written = WriteCommandToBlob( *pOrder );
        std::unique_ptr<COrder> pAgain( ReadCommandFromBytes( Written.GetData(), Written.GetSize(), "Fuzz" ) );
        if ( !pAgain || WriteCommandToBlob( *pAgain ) != Written )
            std::abort();
        if ( pOrder->IsValid() )
            pOrder->Execute();
    }

    TControlMessage Message;
    DecodeControlMessage( pData, nSize, Message );

    CBlob State;
    if ( nSize > 0 )
        State.Append( pData, int( nSize ) );
    Session.SetGameState( std::move( State ) );
    Session.SetState( SESSION_SYNCHRONISING );
    Session.Synchronize();
    return 0;
}
