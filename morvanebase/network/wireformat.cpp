#include "network/wireformat.h"

#include <sodium.h>

namespace
{
    void PutWord( std::uint32_t nValue, std::uint8_t* pOut )
    {
        pOut[0] = std::uint8_t( nValue );
        pOut[1] = std::uint8_t( nValue >> 8 );
        pOut[2] = std::uint8_t( nValue >> 16 );
        pOut[3] = std::uint8_t( nValue >> 24 );
    }

    std::uint32_t GetWord( const std::uint8_t* pData )
    {
        return std::uint32_t( pData[0] ) | std::uint32_t( pData[1] ) << 8 | std::uint32_t( pData[2] ) << 16 |
               std::uint32_t( pData[3] ) << 24;
    }
}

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
    if ( !pData || nSize < CONTROL_MESSAGE_SIZE )
        return false;
    Message._nType = GetWord( pData );
    Message._nValue = GetWord( pData + 4 );
    return true;
}

TJoinResponse JoinPasswordResponse( const std::string& Password, const std::uint8_t* pSalt, const std::uint8_t* pChallenge )
{
    // The key: a hash of the salt and the password; the answer: the
    // challenge's hash under that key.
    static const char KEY_CONTEXT[] = "Palandry game password";
    unsigned char Key[crypto_generichash_KEYBYTES];
    crypto_generichash_state State;
    crypto_generichash_init( &State, nullptr, 0, sizeof( Key ) );
    crypto_generichash_update( &State, reinterpret_cast<const unsigned char*>( KEY_CONTEXT ), sizeof( KEY_CONTEXT ) );
    crypto_generichash_update( &State, pSalt, JOIN_SALT_SIZE );
    crypto_generichash_update( &State, reinterpret_cast<const unsigned char*>( Password.data() ), Password.size() );
    crypto_generichash_final( &State, Key, sizeof( Key ) );
    TJoinResponse Response;
    crypto_generichash( Response.data(), Response.size(), pChallenge, JOIN_CHALLENGE_SIZE, Key, sizeof( Key ) );
    sodium_memzero( Key, sizeof( Key ) );
    return Response;
}
