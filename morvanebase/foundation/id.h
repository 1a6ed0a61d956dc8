#ifndef MORVANE_FOUNDATION_ID_H
#define MORVANE_FOUNDATION_ID_H

// CID: the identifier of an object shared by the machines of a session.

#include <cstdint>

// Type of an object that has been taken out of its session's table.
constexpr std::uint16_t ID_TYPE_DELETED = 0xFFFE;

class CID
{
public:
    constexpr CID() : _nMachineID( 0 ), _nType( 0 ), _nNumber( 0 ) {}
    // Machine identifier 0.
    constexpr CID( std::uint16_t nType, std::uint32_t nNumber ) : _nMachineID( 0 ), _nType( nType ), _nNumber( nNumber ) {}
    constexpr CID( std::uint32_t nMachineID, std::uint16_t nType, std::uint32_t nNumber )
        : _nMachineID( nMachineID ), _nType( nType ), _nNumber( nNumber )
    {
    }

    constexpr std::uint32_t GetMachineID() const { return _nMachineID; }
    constexpr std::uint16_t GetType() const { return _nType; }
    constexpr std::uint32_t GetNumber() const { return _nNumber; }
    void SetMachineID( std::uint32_t nMachineID ) { _nMachineID = nMachineID; }
    void SetType( std::uint16_t nType ) { _nType = nType; }
    void SetNumber( std::uint32_t nNumber ) { _nNumber = nNumber; }

    // number + type x 65536, wrapping at 32 bits.
    constexpr std::uint32_t GetHash() const { return _nNumber + static_cast<std::uint32_t>( _nType ) * 65536u; }

    constexpr bool operator==( const CID& Other ) const
    {
        return _nMachineID == Other._nMachineID && _nType == Other._nType && _nNumber == Other._nNumber;
    }
    constexpr bool operator!=( const CID& Other ) const { return !( *this == Other ); }

private:
    std::uint32_t _nMachineID;
    std::uint16_t _nType;
    std::uint32_t _nNumber;
};

// The identifier of no object.
inline constexpr CID NOID{};

// The numbers of the well-known identifiers, under which objects that must
// be found without being sent are registered (the game world, the lobby
// server application and the lobby's reply handlers). A session's counter
// never hands them out, so an object numbered by the counter can never take
// a well-known object's identifier, whatever its type.
inline constexpr std::uint32_t FIRST_WELL_KNOWN_ID_NUMBER = 25;
inline constexpr std::uint32_t LAST_WELL_KNOWN_ID_NUMBER = 35;

constexpr bool IsWellKnownIDNumber( std::uint32_t nNumber )
{
    return nNumber >= FIRST_WELL_KNOWN_ID_NUMBER && nNumber <= LAST_WELL_KNOWN_ID_NUMBER;
}

#endif
