/*
 * Holds the constructors of a session description and moves seven of its fields to and from keyed
 * values. WriteBlock emits the fields in a fixed order, while ReadToken takes one key per call, so
 * they may come back in a different order and a missing one keeps its earlier value. Display name,
 * version, admission data and sending address are not written.
 */
#include "network/sessioninfo.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

CSessionInfo::CSessionInfo()
    : _SessionName( "INVALID" ), _DisplayName( "NO_GAME" ), _nAddress( 0 ), _nType( 0 ), _nStatus( 0 ), _nPort( 0 ),
      _nBasicType( SESSION_MODE_LOCAL )
{
}

CSessionInfo::CSessionInfo( const CString& SessionName, const CString& HostName, int nPort, const CString& DisplayName,
                            std::uint32_t nAddress, int nType, int nBasicType, int nStatus, const CVersion& Version )
    : _SessionName( SessionName ), _DisplayName( DisplayName ), _HostName( HostName ), _nAddress( nAddress ),
      _nType( nType ), _nStatus( nStatus ), _nPort( nPort ), _nBasicType( nBasicType ), _Version( Version )
{
}

// Status comes before basic type here but after it in the full constructor; both are ints, so the
// compiler won't catch a swap.
CSessionInfo::CSessionInfo( const CString& SessionName, const CString& HostName, int nPort, const CString& DisplayName,
                            int nStatus, int nBasicType, const CVersion& Version )
    : CSessionInfo( SessionName, HostName, nPort, DisplayName, 0, 0, nBasicType, nStatus, Version )
{
}

// Each key needs a case in ReadToken that reads the same kind of value.
void CSessionInfo::WriteBlock( CWriter& Writer ) const
{
    Writer.WriteInt( KW_port, _nPort );
    Writer.WriteInt( KW_type, _nType );
    Writer.WriteString( KW_string_address, _HostName );
    Writer.WriteInt( KW_status, _nStatus );
    Writer.WriteString( KW_session_name, _SessionName );
    Writer.WriteUnsigned( KW_address, _nAddress );
    Writer.WriteInt( KW_basic_type, _nBasicType );
}

void CSessionInfo::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_port: Parser.ReadInt( _nPort ); break;
    case KW_type: Parser.ReadInt( _nType ); break;
    case KW_string_address: Parser.ReadString( _HostName ); break;
    case KW_status: Parser.ReadInt( _nStatus ); break;
    case KW_session_name: Parser.ReadString( _SessionName ); break;
    case KW_address: Parser.ReadUnsigned( _nAddress ); break;
    // Stored as read, even outside 0 to 3; HasKnownBasicType makes that check.
    case KW_basic_type: Parser.ReadInt( _nBasicType ); break;
    default: CPersistent::ReadToken( Parser, nKey ); break;
    }
}
