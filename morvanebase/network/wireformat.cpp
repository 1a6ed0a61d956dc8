/*
 * Packs and unpacks the eight-byte control message and computes the keys and proofs of a password
 * join. DeriveJoinKey turns password and salt into the game's key, and JoinPasswordResponse turns
 * that key, the challenge and the nonce into the proof. Host and joiner get equal proofs only from
 * identical inputs, so a change to the hashing must reach both sides together.
 */
#include "network/wireformat.h"

#include <sodium.h>

namespace
{
    // The stretch of each join: one pass over 4 MiB, a few milliseconds.
    constexpr unsigned long long JOIN_STRETCH_PASSES = 1;
    constexpr std::size_t JOIN_STRETCH_MEMORY = 4u << 20;

    // Shifting makes the byte order independent of the machine: 0x01020304 is stored as 04 03 02
    // 01.
    void PutWord( std::uint32_t nValue, std::uint8_t* pOut )
    {
        pOut[0] = std::uint8_t( nValue );
        pOut[1] = std::uint8_t( nValue >> 8 );
        pOut[2] = std::uint8_t( nValue >> 16 );
        pOut[3] = std::uint8_t( nValue >> 24 );
    }

    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would reach the sign bit.
    std::uint32_t GetWord( const std::uint8_t* pData )
    {
        return std::uint32_t( pData[0] ) | std::uint32_t( pData[1] ) << 8 | std::uint32_t( pData[2] ) << 16 |
               std::uint32_t( pData[3] ) << 24;
    }
}

// The caller provides at least CONTROL_MESSAGE_SIZE bytes at pOut.
void EncodeControlMessage( std::uint32_t nType, std::uint32_t nValue, std::uint8_t* pOut )
{
    PutWord( nType, pOut );
    PutWord( nValue, pOut + 4 );
}

CBlob MakeControlMessage( std::uint32_t nType, std::uint32_t nValue )
{
    std::uint8_t Bytes[CONTROL_MESSAGE_SIZE];
    EncodeControlMessage( nType, nValue, Bytes );
    CBlob Data( CONTROL_MESSAGE_SIZE );
    Data.Append( Bytes, CONTROL_MESSAGE_SIZE );
    return Data;
}

bool DecodeControlMessage( const std::uint8_t* pData, std::size_t nSize, TControlMessage& Message )
{
    // Longer packets pass, since a control message can be the header of a payload. On false,
    // Message is left untouched.
    if ( !pData || nSize < CONTROL_MESSAGE_SIZE )
        return false;
    Message._nType = GetWord( pData );
    Message._nValue = GetWord( pData + 4 );
    return true;
}

bool DeriveJoinKey( const std::string& Password, const std::uint8_t* pSalt, TJoinKey& Key )
{
    static_assert( JOIN_SALT_SIZE == crypto_pwhash_argon2id_SALTBYTES );
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if ( sodium_init() < 0 )
        return false;
    return crypto_pwhash_argon2id( Key.data(), Key.size(), Password.data(), Password.size(), pSalt,
                                   crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE,
                                   crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13 ) == 0;
}

std::optional<TJoinResponse> JoinPasswordResponse( const TJoinKey& Key, const std::uint8_t* pChallenge,
                                                   const std::uint8_t* pNonce )
{
    // Both sides' random values salt a light stretch of the game's key, and
    // the proof is a keyed hash of them under the stretched key.
    static const char CONTEXT[] = "Palandry game join 2";
    std::uint8_t Salt[crypto_pwhash_argon2id_SALTBYTES];
    crypto_generichash_state State;
    crypto_generichash_init( &State, nullptr, 0, sizeof( Salt ) );
    // sizeof counts the closing zero byte too, so 21 bytes are hashed; both sides must include it.
    crypto_generichash_update( &State, reinterpret_cast<const unsigned char*>( CONTEXT ), sizeof( CONTEXT ) );
    crypto_generichash_update( &State, pChallenge, JOIN_CHALLENGE_SIZE );
    crypto_generichash_update( &State, pNonce, JOIN_NONCE_SIZE );
    crypto_generichash_final( &State, Salt, sizeof( Salt ) );
    TJoinKey Stretched;
    // The key goes in as raw bytes with its length, so a zero byte within it doesn't cut it short.
    if ( sodium_init() < 0 ||
         crypto_pwhash_argon2id( Stretched.data(), Stretched.size(), reinterpret_cast<const char*>( Key.data() ),
                                 Key.size(), Salt, JOIN_STRETCH_PASSES, JOIN_STRETCH_MEMORY,
                                 crypto_pwhash_ALG_ARGON2ID13 ) != 0 )
        return std::nullopt;
    // The same state is started afresh, now keyed with the stretched key and giving 32 bytes
    // instead of the salt's 16.
    crypto_generichash_init( &State, Stretched.data(), Stretched.size(), JOIN_RESPONSE_SIZE );
    crypto_generichash_update( &State, reinterpret_cast<const unsigned char*>( CONTEXT ), sizeof( CONTEXT ) );
    crypto_generichash_update( &State, pChallenge, JOIN_CHALLENGE_SIZE );
    crypto_generichash_update( &State, pNonce, JOIN_NONCE_SIZE );
    TJoinResponse Response;
    crypto_generichash_final( &State, Response.data(), Response.size() );
    // Unlike a plain memset, this wipe isn't optimised away.
    sodium_memzero( Stretched.data(), Stretched.size() );
    return Response;
}
