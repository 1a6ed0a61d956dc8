#include "lobby/hostedgamerecord.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/blob.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "lobby/lists.h"

CHostedGameRecord::CHostedGameRecord()
    : CHostedGameRecord( 0, 0, 0, CString(), CString(), true, CString(), CDateTime() )
{
}

CHostedGameRecord::CHostedGameRecord( int nType, uint32_t nAddress, uint16_t nPort, const CString& Name,
                                      const CString& Creator, bool bLadder, const CString& Password,
                                      const CDateTime& DateTime )
    : _nType( nType ),
      _nStatus( 0 ),
      _nAddress( nAddress ),
      _nPort( nPort ),
      _Name( Name ),
      _Creator( Creator ),
      _bMarkedForRemoval( false ),
      _nIdentity( 0 ),
      _bLadder( bLadder ),
      _Password( Password ),
      _DateTime( DateTime ),
      _bLocked( false )
{
}

CHostedGameRecord::CHostedGameRecord( const CHostedGameRecord& Other ) : CPersistent()
{
    *this = Other;
}

CHostedGameRecord& CHostedGameRecord::operator=( const CHostedGameRecord& Other )
{
    if ( this == &Other )
        return *this;
    _Users = Other._Users;
    _pGame.reset( Other._pGame ? new CBlob( *Other._pGame ) : nullptr );
    _nType = Other._nType;
    _nStatus = Other._nStatus;
    _nAddress = Other._nAddress;
    _nPort = Other._nPort;
    _Name = Other._Name;
    _Creator = Other._Creator;
    _bMarkedForRemoval = Other._bMarkedForRemoval;
    _nIdentity = Other._nIdentity;
    _bLadder = Other._bLadder;
    _Password = Other._Password;
    _DateTime = Other._DateTime;
    _bLocked = Other._bLocked;
    _SeatKeys = Other._SeatKeys;
    return *this;
}

CHostedGameRecord::~CHostedGameRecord() {}

CString CHostedGameRecord::GetSeatKey( const CString& UserName )
{
    if ( std::find( _Users.begin(), _Users.end(), UserName ) == _Users.end() )
        return CString();
    CString& Key = _SeatKeys[ UserName ];
    if ( Key.IsEmpty() )
    {
        unsigned char Bytes[ 16 ];
        randombytes_buf( Bytes, sizeof( Bytes ) );
        static const char HEX[] = "0123456789abcdef";
        std::string Text;
        for ( unsigned char Byte : Bytes )
        {
            Text += HEX[ Byte >> 4 ];
            Text += HEX[ Byte & 15 ];
        }
        Key = CString( Text.c_str() );
    }
    return Key;
}

void CHostedGameRecord::AddUser( const CString& UserName )
{
    _Users.push_back( UserName );
}

void CHostedGameRecord::RemoveUser( const CString& UserName )
{
    if ( UserName == _Creator )
        _bMarkedForRemoval = true;
    for ( auto It = _Users.begin(); It != _Users.end(); ++It )
    {
        if ( *It == UserName )
        {
            _Users.erase( It );
            return;
        }
    }
}

std::unique_ptr<CHostedGameRecord> CHostedGameRecord::GetPublicCopy() const
{
    auto pCopy = std::make_unique<CHostedGameRecord>( *this );
    pCopy->_bLocked = HasPassword();
    pCopy->_Password = CString();
    return pCopy;
}

void CHostedGameRecord::SetGame( CBlob* pGame )
{
    _pGame.reset( pGame );
}

void CHostedGameRecord::Write( CWriter& Writer ) const
{
    WriteNameList( Writer, KW_userslist, _Users );
    if ( _pGame )
        Writer.WriteBlob( KW_game, *_pGame );
    Writer.WriteInt( KW_status, _nStatus );
    Writer.WriteInt( KW_type, _nType );
    Writer.WriteUnsigned( KW_address, _nAddress );
    Writer.WriteInt( KW_port, _nPort );
    Writer.WriteString( KW_name, _Name );
    Writer.WriteString( KW_creator, _Creator );
    Writer.WriteInt( KW_identity, _nIdentity );
    Writer.WriteBool( KW_ladder, _bLadder );
    Writer.WriteString( KW_password, _Password );
    Writer.WriteString( KW_datetime, FormatDateTime( _DateTime ) );
    if ( _bLocked )
        Writer.WriteBool( KW_locked, true );
}

void CHostedGameRecord::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_creator:
        Parser.ReadString( _Creator );
        break;
    case KW_password:
        Parser.ReadString( _Password );
        break;
    case KW_status:
        Parser.ReadInt( _nStatus );
        break;
    case KW_type:
        Parser.ReadInt( _nType );
        break;
    case KW_port:
    {
        int nPort = 0;
        if ( Parser.ReadInt( nPort ) )
            _nPort = static_cast<uint16_t>( nPort );
        break;
    }
    case KW_identity:
        Parser.ReadInt( _nIdentity );
        break;
    case KW_address:
    {
        unsigned int nAddress = 0;
        if ( Parser.ReadUnsigned( nAddress ) )
            _nAddress = nAddress;
        break;
    }
    case KW_ladder:
        Parser.ReadBool( _bLadder );
        break;
    case KW_locked:
        Parser.ReadBool( _bLocked );
        break;
    case KW_userslist:
        Parser.ReadStringList( _Users );
        break;
    case KW_game:
        _pGame = std::make_unique<CBlob>();
        Parser.ReadBlob( *_pGame );
        break;
    case KW_datetime:
    {
        CString Text;
        if ( Parser.ReadString( Text ) )
            _DateTime = ParseDateTime( Text );
        break;
    }
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

CString CHostedGameRecord::FormatDateTime( const CDateTime& DateTime )
{
    char Text[ 80 ];
    std::snprintf( Text, sizeof( Text ), "%d-%02d-%02d %02d:%02d", DateTime.nYear, DateTime.nMonth, DateTime.nDay,
                   DateTime.nHour, DateTime.nMinute );
    return CString( Text );
}

CDateTime CHostedGameRecord::ParseDateTime( const CString& Text )
{
    // Every piece runs from the end of the one before it to its own
    // separator; a missing separator leaves the piece (and the rest) empty.
    const int nYearEnd = Text.Find( '-' );
    const int nMonthEnd = nYearEnd < 0 ? -1 : Text.Find( '-', nYearEnd + 1 );
    const int nDayEnd = Text.Find( ' ' );
    const int nHourEnd = Text.Find( ':' );
    const int nMinuteEnd = nHourEnd < 0 ? -1 : Text.Find( ':', nHourEnd + 1 );
    auto Piece = [ & ]( int nBegin, int nEnd ) {
        if ( nBegin < 0 || nEnd < nBegin )
            return 0;
        return Text.SubString( nBegin, nEnd ).ToInt();
    };
    CDateTime Result;
    Result.nYear = nYearEnd < 0 ? 0 : Piece( 0, nYearEnd );
    Result.nMonth = nMonthEnd < 0 ? 0 : Piece( nYearEnd + 1, nMonthEnd );
    Result.nDay = nMonthEnd < 0 || nDayEnd < 0 ? 0 : Piece( nMonthEnd + 1, nDayEnd );
    Result.nHour = nDayEnd < 0 || nHourEnd < 0 ? 0 : Piece( nDayEnd + 1, nHourEnd );
    if ( nHourEnd >= 0 )
        Result.nMinute = Piece( nHourEnd + 1, nMinuteEnd < 0 ? Text.GetLength() : nMinuteEnd );
    return Result;
}

CPersistent* CHostedGameCreator::Create( CParser&, int )
{
    return new CHostedGameRecord();
}

void WriteHostedGameList( CWriter& Writer, int nKey, const std::vector<CHostedGameRecord*>& Games )
{
    WriteElementList( Writer, nKey, KW_game, Games.size(),
                      [ & ]( size_t nIndex ) -> const CPersistent& { return *Games[ nIndex ]; } );
}

void ReadHostedGameList( CParser& Parser, std::vector<CHostedGameRecord*>& Games )
{
    ReadElementList( Parser, [ & ]( CParser& ElementParser ) {
        auto pRecord = std::make_unique<CHostedGameRecord>();
        ElementParser.ReadObject( *pRecord );
        Games.push_back( pRecord.release() );
    } );
}
