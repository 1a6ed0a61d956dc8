/*
 * Turns commands into bytes and back, and keeps the prototypes from which received commands are
 * made. Writing runs through WriteCommandToBlob, and CommandPackets then cuts a result too long
 * for one packet into pieces, which CCommandPieces joins again at the other end. Reading looks up
 * the prototype of the leading keyword, clones it and lets the clone read its own block; the
 * result is handed out only after the whole input has passed the checks. Prototypes must therefore
 * be registered before the first read, and the registry is shared by the whole process without a
 * lock.
 */
#include "network/order.h"

#include <algorithm>

#include "foundation/binarylexer.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/symboltable.h"
#include "foundation/writer.h"

#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

COrder::COrder( int nType, bool bAsynchronous, std::uint32_t nRecipientAddress, std::uint16_t nRecipientPort )
    : _nRecipientAddress( nRecipientAddress ), _nRecipientPort( nRecipientPort ), _nType( nType ),
      _nTickStamp( ORDER_UNSTAMPED ), _bAsynchronous( bAsynchronous ), _bMarked( false ), _nSenderId( NO_CLIENT_ID ),
      _nIssuingSeat( NO_SEAT )
{
}

// The mark is not copied either: a copy starts unmarked even when its source was marked.
COrder::COrder( const COrder& Other )
    : CPersistent( Other ), _nRecipientAddress( Other._nRecipientAddress ), _nRecipientPort( Other._nRecipientPort ),
      _nType( Other._nType ), _nTickStamp( Other._nTickStamp ), _bAsynchronous( Other._bAsynchronous ),
      _bMarked( false ), _nSenderId( Other._nSenderId ),
      _nIssuingSeat( Other._nIssuingSeat )
{
}

COrder::~COrder() {}

void COrder::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteInt( KW_tickstamp, _nTickStamp );
    Writer.WriteBool( KW_istargetasynchronous, _bAsynchronous );
    // An unknown sender writes no key at all, so reading such a command leaves the id that the
    // clone took from its prototype.
    if ( _nSenderId != NO_CLIENT_ID )
        Writer.WriteInt( KW_client, _nSenderId );
}

void COrder::ReadToken( CParser& Parser, int nKey )
{
    // Runs at each key but takes effect only while the name is empty, so a name given by Clone or
    // SetSessionName is kept.
    if ( _SessionName.IsEmpty() )
        _SessionName = Parser.GetSessionName();
    switch ( nKey )
    {
    case KW_tickstamp:
        Parser.ReadUShort( _nTickStamp );
        break;
    case KW_istargetasynchronous:
        Parser.ReadBool( _bAsynchronous );
        break;
    case KW_client:
        Parser.ReadInt( _nSenderId );
        break;
    default:
        // Keys of later versions are skipped without complaint.
        Parser.SkipValue();
        break;
    }
}

namespace
{
    struct TCommandRegistry
    {
        // Every prototype ever registered (owned), and the one found per id:
        // the latest registration of that id.
        std::vector<std::unique_ptr<COrder>> _Owned;
        // Borrowed pointers into _Owned, valid only as long as the entries there.
        std::unordered_map<int, COrder*> _ById;
    };

    TCommandRegistry& AccessRegistry()
    {
        // Built at the first call, so registration works even from another unit's static
        // initialisation.
        static TCommandRegistry Registry;
        return Registry;
    }
}

void RegisterCommandPrototype( COrder* pPrototype )
{
    MORVANE_ASSERT( pPrototype );
    // A null prototype is passed over, so lookups never meet a null entry.
    if ( !pPrototype )
        return;
    TCommandRegistry& Registry = AccessRegistry();
    Registry._Owned.emplace_back( pPrototype );
    // A repeated id replaces the pointer only. The earlier prototype stays owned, so pointers to
    // it already handed out remain valid until FreeCommandPrototypes.
    Registry._ById[pPrototype->GetType()] = pPrototype;
}

COrder* FindCommandPrototype( int nType )
{
    TCommandRegistry& Registry = AccessRegistry();
    auto Found = Registry._ById.find( nType );
    return Found == Registry._ById.end() ? nullptr : Found->second;
}

int GetCommandPrototypeCount()
{
    // Counts registrations, not ids: two prototypes of the same id count as 2.
    return int( AccessRegistry()._Owned.size() );
}

void FreeCommandPrototypes()
{
    TCommandRegistry& Registry = AccessRegistry();
    // The borrowed pointers go before the objects they point to. Results of earlier
    // FindCommandPrototype calls are dangling after this.
    Registry._ById.clear();
    Registry._Owned.clear();
}

CPersistent* COrderFactory::Create( CParser& Parser, int nKey )
{
    const COrder* pPrototype = FindCommandPrototype( nKey );
    if ( !pPrototype )
    {
        Parser.Unexpected();
        return nullptr;
    }
    // The caller owns the clone; the prototype stays in the registry for the next command.
    return pPrototype->Clone( Parser.GetSessionName() );
}

CCommandPacket::CCommandPacket( CBlob* pData, const CString& SessionName ) : _pData( pData ), _SessionName( SessionName ) {}

CCommandPacket::~CCommandPacket()
{
    // The blob must have come from new; null is allowed.
    delete _pData;
}

std::vector<std::vector<std::uint8_t>> CommandPackets( const CBlob& Command )
{
    const std::uint8_t* pData = Command.GetData();
    const std::size_t nSize = std::size_t( Command.GetSize() );
    std::vector<std::vector<std::uint8_t>> Packets;
    // The limit is inclusive: 65536 bytes go as one plain packet, while 65537 become pieces of
    // 61440 and 4097 bytes, each with 3 header bytes more. An empty command gives one empty
    // packet.
    if ( nSize <= std::size_t( MAX_COMMAND_PACKET_SIZE ) )
    {
        Packets.emplace_back( pData, pData + nSize );
        return Packets;
    }
    for ( std::size_t nAt = 0; nAt < nSize; nAt += COMMAND_PIECE_SIZE )
    {
        const std::size_t nLength = std::min( nSize - nAt, std::size_t( COMMAND_PIECE_SIZE ) );
        std::vector<std::uint8_t>& Piece = Packets.emplace_back();
        Piece.reserve( COMMAND_PIECE_HEADER_SIZE + nLength );
        Piece.push_back( 0xFF );
        Piece.push_back( 0xFF );
        // The flag compares the end of this piece with the total, so a command of exactly 122880
        // bytes ends with its second full piece and no empty one follows.
        Piece.push_back( nAt + nLength < nSize ? 1 : 0 );
        Piece.insert( Piece.end(), pData + nAt, pData + nAt + nLength );
    }
    return Packets;
}

bool IsCommandPiece( const std::uint8_t* pData, std::size_t nSize )
{
    // The size is tested first, which also lets Add read the third byte without a check of its
    // own.
    return nSize >= std::size_t( COMMAND_PIECE_HEADER_SIZE ) && pData[ 0 ] == 0xFF && pData[ 1 ] == 0xFF;
}

bool CCommandPieces::Add( const std::uint8_t* pData, std::size_t nSize, std::vector<std::uint8_t>& Whole )
{
    // A packet that is no piece leaves the bytes collected so far untouched. False thus also means
    // "not a piece", besides "more to come" and "too long".
    if ( !IsCommandPiece( pData, nSize ) )
        return false;
    const bool bLast = pData[ 2 ] == 0;
    // The unsigned subtraction cannot wrap, as a piece has at least its header. A total of exactly
    // _nMaxSize still fits.
    if ( !_bOverflow && _Data.size() + nSize - COMMAND_PIECE_HEADER_SIZE <= _nMaxSize )
        _Data.insert( _Data.end(), pData + COMMAND_PIECE_HEADER_SIZE, pData + nSize );
    else
    {
        // The flag stays set until the last piece, so later pieces of the same command are not
        // taken for the start of a new one.
        _bOverflow = true;
        _Data.clear();
        _Data.shrink_to_fit();
    }
    if ( !bLast )
        return false;
    const bool bWhole = !_bOverflow;
    _bOverflow = false;
    // The swap hands over the bytes without copying them; what Whole held before lands in _Data
    // and is cleared there.
    Whole.swap( _Data );
    _Data.clear();
    if ( !bWhole )
        Whole.clear();
    return bWhole;
}

COrder* ReadCommandFromBytes( const std::uint8_t* pData, int nSize, const CString& SessionName,
                              const CSymbolTable* pSymbols, const char** pReason, int nMaxSize )
{
    const char* szReason = nullptr;
    COrder* pOrder = nullptr;
    if ( nSize <= 0 )
        szReason = "empty command packet";
    else if ( nSize > nMaxSize )
        szReason = "command packet too large";
    else
    {
        try
        {
            // Data and NoSymbols are declared before the parser so that they outlive it.
            CBlob Data( nSize );
            Data.Append( pData, nSize );
            CMemoryFile* pFile = new CMemoryFile( &Data, false, FILE_MODE_BINARY );
            const CSymbolTable NoSymbols;
            CParser Parser( new CBinaryLexer( pFile ), SessionName, pSymbols ? *pSymbols : NoSymbols );
            COrderFactory Factory;
            std::unique_ptr<CPersistent> pObject;
            Parser.Advance();
            if ( Parser.HasEntry() )
                pObject.reset( Factory.Create( Parser, Parser.GetKey() ) );
            if ( pObject )
                Parser.ReadObject( *pObject );
            // Ownership moves only when the cast succeeds; otherwise pObject still frees what was
            // read.
            std::unique_ptr<COrder> pRead( dynamic_cast<COrder*>( pObject.get() ) );
            if ( pRead )
                pObject.release();
            // The first check that fails gives the reason. A missing entry, an unknown keyword and
            // an object that is not a command all count as no known command.
            if ( !pRead )
                szReason = "no known command";
            else if ( !Parser.HasNoErrors() )
                szReason = "damaged command";
            else if ( Parser.GetCurrentToken().GetKind() != TOKEN_CLOSE_BRACE )
                szReason = "unfinished command"; // the data ended inside the block
            else if ( Parser.GetLexer()->Peek().GetKind() != TOKEN_EOF || Parser.GetLexer()->HasFault() )
                szReason = "data after the command";
            else
                pOrder = pRead.release();
        }
        catch ( const CException& Exception )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a command that could not be read: " << Exception.GetDescription();
            // Unwinding has already freed the half-read command, and pOrder is still null because
            // it is set only after all checks.
            szReason = "unreadable command";
        }
        catch ( const std::exception& Exception )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a command that could not be read: " << Exception.what();
            szReason = "unreadable command";
        }
    }
    // Written on success too, as null, so the caller need not clear it beforehand.
    if ( pReason )
        *pReason = szReason;
    return pOrder;
}

COrder* ReadCommandFromMemoryFile( const CCommandPacket& Packet )
{
    const CBlob* pData = Packet.GetData();
    if ( !pData )
        return nullptr;
    COrder* pOrder = ReadCommandFromBytes( pData->GetData(), pData->GetSize(), Packet.GetSessionName() );
    if ( pOrder )
    {
        pOrder->SetRecipientAdress( Packet.GetSenderAddress() );
        pOrder->SetRecipientPort( Packet.GetSenderPort() );
        // Set after reading, so the id the transport gave the packet replaces whatever client id
        // the bytes themselves carried.
        pOrder->SetSenderId( Packet.GetSenderId() );
    }
    return pOrder;
}

CBlob WriteCommandToBlob( const COrder& Order )
{
    CBlob Data;
    try
    {
        // The writer lives only inside the try block, so it is gone before Data is returned.
        CWriter Writer( new CMemoryFile( &Data, true, FILE_MODE_BINARY ) );
        Writer.WriteObject( Order.GetType(), Order );
    }
    catch ( const CFileException& )
    {
        // Only file exceptions end here; any other passes on to the caller.
        OnAssertionFailed( "writing a command", __FILE__, __LINE__ );
    }
    return Data;
}
