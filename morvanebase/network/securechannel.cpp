/*
 * Sets up and runs an encrypted connection between a lobby client and its server. CKeyExchange
 * makes the client's fresh key pair; CSecureChannel::Answer takes the public half, derives the
 * server's session keys and signs both fresh public keys through CServerIdentity;
 * CKeyExchange::Finish checks that signature and derives the matching keys. Both ends then go
 * through SetKeys, which zeroes the counters and opens the channel; until then Seal and Open
 * return false. After that the packets must be opened in the order they were sealed, because the
 * receiver expects exactly the next counter.
 */
#include "network/securechannel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
// What the server signs: a label, then the client's and its own fresh keys.
const char SIGNED_LABEL[] = "palandry lobby key exchange 1";
// The first line of a key file.
const char KEY_FILE_HEADER[] = "palandry-lobby-key 1";

bool StartSodium()
{
    // The static makes sodium_init run once, even with several threads. It returns 1 when the
    // library was already started, hence >= 0.
    static const bool bStarted = sodium_init() >= 0;
    return bStarted;
}

std::vector<std::uint8_t> SignedMessage( const std::uint8_t* pClientKey, const std::uint8_t* pServerKey )
{
    // The - 1 leaves out the terminating zero: 29 label bytes, then 32 per key, 93 in all. Both
    // sides must build the same bytes or the signature fails.
    std::vector<std::uint8_t> Message( SIGNED_LABEL, SIGNED_LABEL + sizeof( SIGNED_LABEL ) - 1 );
    Message.insert( Message.end(), pClientKey, pClientKey + crypto_kx_PUBLICKEYBYTES );
    Message.insert( Message.end(), pServerKey, pServerKey + crypto_kx_PUBLICKEYBYTES );
    return Message;
}

std::string ToHex( const std::uint8_t* pData, std::size_t nSize )
{
    // sodium_bin2hex also writes a terminating zero, so a 32-byte key needs 65 characters;
    // pop_back leaves 64.
    std::string Text( nSize * 2 + 1, '\0' );
    sodium_bin2hex( Text.data(), Text.size(), pData, nSize );
    Text.pop_back();
    return Text;
}

bool FromHex( const std::string& Text, std::uint8_t* pData, std::size_t nSize )
{
    std::size_t nRead = 0;
    const char* pEnd = nullptr;
    // Given an end pointer, sodium_hex2bin returns 0 even when it stops at a character that is not
    // hex, so the end is compared as well.
    return Text.size() == nSize * 2 &&
           sodium_hex2bin( pData, nSize, Text.data(), Text.size(), nullptr, &nRead, &pEnd ) == 0 && nRead == nSize &&
           pEnd == Text.data() + Text.size();
}

void Nonce( std::uint64_t nCounter, std::uint8_t* pNonce )
{
    // The counter fills the first 8 of 12 bytes, lowest byte first (258 gives 2, 1, 0, ...). A
    // nonce must not repeat under one key; both directions may start at 0 because their keys
    // differ.
    std::memset( pNonce, 0, crypto_aead_chacha20poly1305_ietf_NPUBBYTES );
    for ( int i = 0; i < 8; ++i )
        pNonce[ i ] = std::uint8_t( nCounter >> ( 8 * i ) );
}
}

std::string ServerKeyToText( const TServerKey& Key )
{
    return ToHex( Key.data(), Key.size() );
}

std::optional<TServerKey> ServerKeyFromText( const std::string& Text )
{
    TServerKey Key;
    if ( !FromHex( Text, Key.data(), Key.size() ) )
        return std::nullopt;
    return Key;
}

CServerIdentity CServerIdentity::Generate()
{
    StartSodium();
    CServerIdentity Identity;
    crypto_sign_keypair( Identity._PublicKey.data(), Identity._SecretKey.data() );
    return Identity;
}

std::optional<CServerIdentity> CServerIdentity::LoadOrCreate( const std::string& FileName, std::string& Error )
{
    StartSodium();
    std::ifstream In( FileName );
    // A file that exists but cannot be opened also falls through to the creation below, where
    // O_EXCL makes open fail rather than replace the key.
    if ( In.is_open() )
    {
        std::string Header, Hex;
        std::getline( In, Header );
        std::getline( In, Hex );
        CServerIdentity Identity;
        if ( Header != KEY_FILE_HEADER || !FromHex( Hex, Identity._SecretKey.data(), Identity._SecretKey.size() ) )
        {
            sodium_memzero( Hex.data(), Hex.size() );
            Error = FileName + " is not a lobby key file";
            return std::nullopt;
        }
        // The hex text is the secret key in another form, so it is wiped on success as on failure.
        sodium_memzero( Hex.data(), Hex.size() );
        // The file stores the secret key alone; an Ed25519 secret key contains its public half.
        crypto_sign_ed25519_sk_to_pk( Identity._PublicKey.data(), Identity._SecretKey.data() );
        return Identity;
    }
    // A new key, readable by its owner only from the start.
    CServerIdentity Identity = Generate();
    const int nFile = ::open( FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600 );
    if ( nFile < 0 )
    {
        Error = "cannot write " + FileName + ": " + std::strerror( errno );
        return std::nullopt;
    }
    std::string Text = std::string( KEY_FILE_HEADER ) + "\n" +
                       ToHex( Identity._SecretKey.data(), Identity._SecretKey.size() ) + "\n";
    // A short write counts as a failure. The partial file is then removed, or the next start would
    // reject it as not a key file.
    const bool bWritten = ::write( nFile, Text.data(), Text.size() ) == ssize_t( Text.size() ) && ::fsync( nFile ) == 0;
    sodium_memzero( Text.data(), Text.size() );
    ::close( nFile );
    if ( !bWritten )
    {
        ::unlink( FileName.c_str() );
        Error = "cannot write " + FileName;
        return std::nullopt;
    }
    return Identity;
}

CServerIdentity::~CServerIdentity()
{
    // Each copy of an identity wipes its own bytes; unlike memset, sodium_memzero is not optimised
    // away.
    sodium_memzero( _SecretKey.data(), _SecretKey.size() );
}

std::array<std::uint8_t, crypto_sign_BYTES> CServerIdentity::Sign( const std::uint8_t* pData, std::size_t nSize ) const
{
    std::array<std::uint8_t, crypto_sign_BYTES> Signature{};
    crypto_sign_detached( Signature.data(), nullptr, pData, nSize, _SecretKey.data() );
    return Signature;
}

CSecureChannel::~CSecureChannel()
{
    sodium_memzero( _ReceiveKey.data(), _ReceiveKey.size() );
    sodium_memzero( _SendKey.data(), _SendKey.size() );
}

// Going back to counter 0 is allowed only because the keys are new: old keys would meet the same
// nonces again.
void CSecureChannel::SetKeys( const std::uint8_t* pReceive, const std::uint8_t* pSend )
{
    std::memcpy( _ReceiveKey.data(), pReceive, _ReceiveKey.size() );
    std::memcpy( _SendKey.data(), pSend, _SendKey.size() );
    _nReceived = 0;
    _nSent = 0;
    _bOpen = true;
}

bool CSecureChannel::Seal( const std::uint8_t* pData, std::size_t nSize, std::vector<std::uint8_t>& Packet )
{
    if ( !_bOpen )
        return false;
    // The number is used up even if the caller does not send the packet; the other side would then
    // refuse all later ones.
    const std::uint64_t nCounter = _nSent++;
    // Layout: 8 counter bytes, the encrypted content, a 16-byte tag. Ten bytes of content make a
    // packet of 34.
    Packet.resize( nSize + SEALED_PACKET_OVERHEAD );
    for ( int i = 0; i < 8; ++i )
        Packet[ std::size_t( i ) ] = std::uint8_t( nCounter >> ( 8 * i ) );
    std::uint8_t NonceBytes[ crypto_aead_chacha20poly1305_ietf_NPUBBYTES ];
    Nonce( nCounter, NonceBytes );
    unsigned long long nSealed = 0;
    // The counter travels in the clear but is passed as additional data, so changing it breaks the
    // tag.
    crypto_aead_chacha20poly1305_ietf_encrypt( Packet.data() + 8, &nSealed, pData, nSize, Packet.data(), 8, nullptr,
                                               NonceBytes, _SendKey.data() );
    Packet.resize( 8 + std::size_t( nSealed ) );
    return true;
}

bool CSecureChannel::Open( const std::uint8_t* pPacket, std::size_t nSize, std::vector<std::uint8_t>& Data )
{
    // The size check also keeps the subtractions below from wrapping; a packet of exactly the
    // overhead carries empty content.
    if ( !_bOpen || nSize < std::size_t( SEALED_PACKET_OVERHEAD ) )
        return false;
    std::uint64_t nCounter = 0;
    for ( int i = 0; i < 8; ++i )
        nCounter |= std::uint64_t( pPacket[ i ] ) << ( 8 * i );
    // The channel is reliable and ordered: anything but the next packet is
    // a replay or a forgery.
    if ( nCounter != _nReceived )
        return false;
    std::uint8_t NonceBytes[ crypto_aead_chacha20poly1305_ietf_NPUBBYTES ];
    Nonce( nCounter, NonceBytes );
    Data.resize( nSize - SEALED_PACKET_OVERHEAD );
    unsigned long long nOpened = 0;
    if ( crypto_aead_chacha20poly1305_ietf_decrypt( Data.data(), &nOpened, nullptr, pPacket + 8, nSize - 8, pPacket, 8,
                                                    NonceBytes, _ReceiveKey.data() ) != 0 )
    {
        Data.clear();
        return false;
    }
    Data.resize( std::size_t( nOpened ) );
    // Only an authentic packet moves the counter, so a forged one does not put the two sides out
    // of step.
    ++_nReceived;
    return true;
}

bool CSecureChannel::Answer( const CServerIdentity& Identity, const std::uint8_t* pOffer, std::size_t nOfferSize,
                             std::vector<std::uint8_t>& Reply, CSecureChannel& Channel )
{
    if ( !StartSodium() || nOfferSize != std::size_t( KEY_OFFER_SIZE ) )
        return false;
    std::uint8_t Public[ crypto_kx_PUBLICKEYBYTES ];
    std::uint8_t Secret[ crypto_kx_SECRETKEYBYTES ];
    crypto_kx_keypair( Public, Secret );
    std::uint8_t Receive[ crypto_kx_SESSIONKEYBYTES ];
    std::uint8_t Send[ crypto_kx_SESSIONKEYBYTES ];
    // Fails for a client key that gives no acceptable shared secret. The server's receive key
    // equals the client's send key, and the reverse.
    const bool bKeys = crypto_kx_server_session_keys( Receive, Send, Public, Secret, pOffer ) == 0;
    sodium_memzero( Secret, sizeof( Secret ) );
    if ( !bKeys )
        return false;
    Channel.SetKeys( Receive, Send );
    sodium_memzero( Receive, sizeof( Receive ) );
    sodium_memzero( Send, sizeof( Send ) );
    // Signing the client's fresh key ties the reply to this exchange: a recorded reply does not
    // verify for another offer.
    const std::vector<std::uint8_t> Message = SignedMessage( pOffer, Public );
    const auto Signature = Identity.Sign( Message.data(), Message.size() );
    // Finish reads this layout by offset: long-term key at 0, fresh key at 32, signature at 64,
    // 128 bytes in all.
    Reply.assign( Identity.GetPublicKey().begin(), Identity.GetPublicKey().end() );
    Reply.insert( Reply.end(), Public, Public + sizeof( Public ) );
    Reply.insert( Reply.end(), Signature.begin(), Signature.end() );
    return true;
}

CKeyExchange::CKeyExchange()
{
    StartSodium();
    crypto_kx_keypair( _PublicKey.data(), _SecretKey.data() );
}

CKeyExchange::~CKeyExchange()
{
    sodium_memzero( _SecretKey.data(), _SecretKey.size() );
}

bool CKeyExchange::Finish( const std::uint8_t* pReply, std::size_t nSize, TServerKey& ServerKey,
                           CSecureChannel& Channel ) const
{
    if ( nSize != std::size_t( KEY_REPLY_SIZE ) )
        return false;
    const std::uint8_t* pLongTerm = pReply;
    const std::uint8_t* pFresh = pReply + SERVER_KEY_SIZE;
    const std::uint8_t* pSignature = pFresh + crypto_kx_PUBLICKEYBYTES;
    const std::vector<std::uint8_t> Message = SignedMessage( _PublicKey.data(), pFresh );
    // The key that verifies comes from the reply itself, so this proves only that the sender holds
    // it; whether it is the expected key is for the caller to judge from ServerKey.
    if ( crypto_sign_verify_detached( pSignature, Message.data(), Message.size(), pLongTerm ) != 0 )
        return false;
    std::uint8_t Receive[ crypto_kx_SESSIONKEYBYTES ];
    std::uint8_t Send[ crypto_kx_SESSIONKEYBYTES ];
    // Up to here neither ServerKey nor Channel has been touched, so a failed exchange leaves both
    // as they were.
    if ( crypto_kx_client_session_keys( Receive, Send, _PublicKey.data(), _SecretKey.data(), pFresh ) != 0 )
        return false;
    Channel.SetKeys( Receive, Send );
    sodium_memzero( Receive, sizeof( Receive ) );
    sodium_memzero( Send, sizeof( Send ) );
    std::copy( pLongTerm, pLongTerm + SERVER_KEY_SIZE, ServerKey.begin() );
    return true;
}
