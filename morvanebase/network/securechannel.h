#ifndef MORVANE_NETWORK_SECURECHANNEL_H
#define MORVANE_NETWORK_SECURECHANNEL_H

// The lobby's encrypted connections. The lobby server has a long-term
// signing key pair (CServerIdentity); a client that logs in offers a fresh
// key-exchange key (CONTROL_KEY_OFFER) before it asks for admission, and
// the server answers (CONTROL_KEY_REPLY) with its long-term public key, a
// fresh key-exchange key of its own and its signature over both fresh keys.
// Each side then derives two session keys (one per direction) from the
// exchange; every packet of the commands channel is then sealed with them
// (ChaCha20-Poly1305, a counter per direction that may neither repeat nor
// skip). The client checks the server's long-term key against the one it
// saw at its first visit, as SSH does: a machine in the middle cannot sign
// with the server's key, and one that answers with its own is noticed.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

constexpr int SERVER_KEY_SIZE = crypto_sign_PUBLICKEYBYTES;
typedef std::array<std::uint8_t, SERVER_KEY_SIZE> TServerKey;
// Decides whether a lobby's long-term key is the one expected.
typedef std::function<bool( const TServerKey& )> TServerKeyCheck;

// Bytes a sealed packet adds to its content.
constexpr int SEALED_PACKET_OVERHEAD = 8 + crypto_aead_chacha20poly1305_ietf_ABYTES;
// Sizes of the exchange's messages after their control header.
constexpr int KEY_OFFER_SIZE = crypto_kx_PUBLICKEYBYTES;
constexpr int KEY_REPLY_SIZE = SERVER_KEY_SIZE + crypto_kx_PUBLICKEYBYTES + crypto_sign_BYTES;

// The key as text (lower-case hex), as the server's log shows it and the
// game's list of known lobbies stores it.
std::string ServerKeyToText( const TServerKey& Key );
std::optional<TServerKey> ServerKeyFromText( const std::string& Text );

// The server's long-term key pair.
class CServerIdentity
{
public:
    // A new random pair.
    static CServerIdentity Generate();
    // The pair kept in the file; a missing file gets a new pair, written
    // readable by its owner only. None when the file cannot be read or
    // written or is not a key file; Error says why.
    static std::optional<CServerIdentity> LoadOrCreate( const std::string& FileName, std::string& Error );
    CServerIdentity( const CServerIdentity& Other ) = default;
    CServerIdentity& operator=( const CServerIdentity& Other ) = default;
    ~CServerIdentity();

    const TServerKey& GetPublicKey() const { return _PublicKey; }
    // The signature over the message.
    std::array<std::uint8_t, crypto_sign_BYTES> Sign( const std::uint8_t* pData, std::size_t nSize ) const;

private:
    CServerIdentity() = default;
    TServerKey _PublicKey{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> _SecretKey{};
};

// The session keys of one connection and its two counters.
class CSecureChannel
{
public:
    CSecureChannel() = default;
    ~CSecureChannel();
    bool IsOpen() const { return _bOpen; }
    // The packet that carries the content; false before the exchange.
    bool Seal( const std::uint8_t* pData, std::size_t nSize, std::vector<std::uint8_t>& Packet );
    // The content of the next packet; false when it was not sealed with the
    // other side's key, is not the next in order, or comes before the
    // exchange.
    bool Open( const std::uint8_t* pPacket, std::size_t nSize, std::vector<std::uint8_t>& Data );

    // The server's side of the exchange: the reply to a client's offer (the
    // content after the control header) and the channel it opens.
    static bool Answer( const CServerIdentity& Identity, const std::uint8_t* pOffer, std::size_t nOfferSize,
                        std::vector<std::uint8_t>& Reply, CSecureChannel& Channel );

private:
    friend class CKeyExchange;
    void SetKeys( const std::uint8_t* pReceive, const std::uint8_t* pSend );

    bool _bOpen = false;
    std::array<std::uint8_t, crypto_kx_SESSIONKEYBYTES> _ReceiveKey{};
    std::array<std::uint8_t, crypto_kx_SESSIONKEYBYTES> _SendKey{};
    std::uint64_t _nReceived = 0;
    std::uint64_t _nSent = 0;
};

// The client's side of the exchange.
class CKeyExchange
{
public:
    CKeyExchange();
    ~CKeyExchange();
    CKeyExchange( const CKeyExchange& ) = delete;
    CKeyExchange& operator=( const CKeyExchange& ) = delete;
    // The offer (after the control header).
    const std::array<std::uint8_t, crypto_kx_PUBLICKEYBYTES>& GetOffer() const { return _PublicKey; }
    // Reads the server's reply (after the control header): false unless it
    // is signed by the long-term key it names. Then gives that key and
    // opens the channel.
    bool Finish( const std::uint8_t* pReply, std::size_t nSize, TServerKey& ServerKey, CSecureChannel& Channel ) const;

private:
    std::array<std::uint8_t, crypto_kx_PUBLICKEYBYTES> _PublicKey{};
    std::array<std::uint8_t, crypto_kx_SECRETKEYBYTES> _SecretKey{};
};

#endif
