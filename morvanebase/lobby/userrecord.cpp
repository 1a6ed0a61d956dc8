/*
 * Stores one user's list entry and moves it through the keyword format, alone or as part of a
 * list. The score doubles as the switch for all the statistics: while it is -1, Write leaves the
 * whole group out, and a reader's record keeps its -1 defaults. The list functions at the end put
 * each record in a block of its own and rely on Write and ReadToken for its contents.
 */
#include "lobby/userrecord.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "lobby/lists.h"

CUserRecord::CUserRecord() : CUserRecord( 0, CString(), 0, false, 0 ) {}

// Type and status are cut to one byte, so 256 would be stored as 0. The statistics stay at -1
// until SetStatistics or reading fills them.
CUserRecord::CUserRecord( int nId, const CString& Name, int nType, bool bLoggedIn, int nStatus )
    : _Name( Name ),
      _nType( static_cast<uint8_t>( nType ) ),
      _bLoggedIn( bLoggedIn ),
      _nStatus( static_cast<uint8_t>( nStatus ) ),
      _nId( nId ),
      _nStarted( -1 ),
      _nFinished( -1 ),
      _nLost( -1 ),
      _nWon( -1 ),
      _nDrawn( -1 ),
      _nScore( -1 ),
      _nRank( -1 )
{
}

CUserRecord::~CUserRecord() {}

// Losses come before wins here, while Write puts wins first; all the arguments are plain ints, so
// the compiler will not notice a swap.
void CUserRecord::SetStatistics( int nStarted, int nFinished, int nLost, int nWon, int nDrawn, int nScore, int nRank )
{
    _nStarted = nStarted;
    _nFinished = nFinished;
    _nLost = nLost;
    _nWon = nWon;
    _nDrawn = nDrawn;
    _nScore = nScore;
    _nRank = nRank;
}

void CUserRecord::Write( CWriter& Writer ) const
{
    Writer.WriteString( KW_name, _Name );
    Writer.WriteInt( KW_type, _nType );
    Writer.WriteBool( KW_loggedin, _bLoggedIn );
    Writer.WriteInt( KW_status, _nStatus );
    // Only the score is tested: with a score of -1 the other statistics are not written even if
    // they were set.
    if ( _nScore == -1 )
        return;
    Writer.WriteInt( KW_started, _nStarted );
    Writer.WriteInt( KW_finnish, _nFinished );
    Writer.WriteInt( KW_win, _nWon );
    Writer.WriteInt( KW_loss, _nLost );
    Writer.WriteInt( KW_draw, _nDrawn );
    Writer.WriteInt( KW_score, _nScore );
    Writer.WriteInt( KW_rank, _nRank );
}

// Keys may come in any order, and a key that is absent leaves its field as it was. The id has no
// key, so a default record filled here keeps id 0.
void CUserRecord::ReadToken( CParser& Parser, int nKey )
{
    unsigned int nNumber = 0;
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_type:
        // Goes through a wider number because the field is a single byte; only the low eight bits
        // are kept, and a failed read changes nothing.
        if ( Parser.ReadUnsigned( nNumber ) )
            _nType = static_cast<uint8_t>( nNumber );
        break;
    case KW_status:
        if ( Parser.ReadUnsigned( nNumber ) )
            _nStatus = static_cast<uint8_t>( nNumber );
        break;
    case KW_loggedin:
        Parser.ReadBool( _bLoggedIn );
        break;
    case KW_started:
        Parser.ReadInt( _nStarted );
        break;
    case KW_finnish:
        Parser.ReadInt( _nFinished );
        break;
    case KW_win:
        Parser.ReadInt( _nWon );
        break;
    case KW_loss:
        Parser.ReadInt( _nLost );
        break;
    case KW_draw:
        Parser.ReadInt( _nDrawn );
        break;
    case KW_score:
        Parser.ReadInt( _nScore );
        break;
    case KW_rank:
        Parser.ReadInt( _nRank );
        break;
    default:
        // The value has to be consumed even though it is unused, or the parser would take it for
        // the next key.
        Parser.SkipValue();
        break;
    }
}

void WriteUserRecordList( CWriter& Writer, int nKey, const std::vector<CUserRecord>& Users )
{
    // The callback returns a reference into Users, so no record is copied for writing.
    WriteElementList( Writer, nKey, KW_user, Users.size(),
                      [ & ]( size_t nIndex ) -> const CPersistent& { return Users[ nIndex ]; } );
}

void ReadUserRecordList( CParser& Parser, std::vector<CUserRecord>& Users )
{
    ReadElementList( Parser, [ & ]( CParser& ElementParser ) {
        // A fresh record for each element keeps values from one user from showing up in the next
        // when keys are missing.
        CUserRecord Record;
        ElementParser.ReadObject( Record );
        Users.push_back( std::move( Record ) );
    } );
}
