/*
 * Carries participants between their file form and the running match. A set reads each block into
 * a fresh record, which looks players up by name in the repository and the nation by index in the
 * map; BuildParticipants then makes the match's participants from the records. Most pointers here
 * only refer to objects, while those made during reading are also held by shared pointers that
 * travel with every copy. The mood key is worked out separately from two supply centre counts.
 */
#include "gamemodel/participant.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"

// The numeric id a `nationid` block without `numericid` leaves.
static const int NO_NATION_ID = 255;

// ---------------------------------------------------------------------------
// TParticipantRecord

TParticipantRecord::TParticipantRecord( TPlayer* pPlayer, TNation* pNation, TAvatar* pAvatar, TMap* pMap,
                                        TPlayerRepository* pPlayerRepository )
    : _bReadyToResolve( false ), _bResolveReady( false ), _bLocalPlayer( false ), _bAcceptsDraw( false ),
      _Players( 1, pPlayer ), _pCurrentPlayer( pPlayer ), _pNation( pNation ), _pAvatar( pAvatar ),
      _pMap( pMap ), _pPlayerRepository( pPlayerRepository )
{
}

// The player list starts empty because reading appends to it. The current player stays null until
// a player key has been read.
TParticipantRecord::TParticipantRecord( TMap* pMap, TPlayerRepository* pPlayerRepository )
    : _bReadyToResolve( false ), _bResolveReady( false ), _bLocalPlayer( false ), _bAcceptsDraw( false ),
      _pCurrentPlayer( nullptr ), _pNation( TNation::Null() ), _pAvatar( nullptr ),
      _pMap( pMap ), _pPlayerRepository( pPlayerRepository )
{
}

// Memberwise copying is enough: the raw pointers in the copy stay valid because the shared
// pointers to the made players and avatar are copied with them. Both records then refer to the
// same objects, not to duplicates.
TParticipantRecord::TParticipantRecord( const TParticipantRecord& Other ) = default;
TParticipantRecord& TParticipantRecord::operator=( const TParticipantRecord& Other ) = default;

TParticipantRecord::~TParticipantRecord()
{
}

TPlayer* TParticipantRecord::GetFirstPlayer() const
{
    return _Players.empty() ? TPlayer::Null() : _Players.front();
}

void TParticipantRecord::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    // One entry per player, in list order. Reading appends in the same order, so the first player
    // stays first.
    for ( TPlayer* pPlayer : _Players )
        Writer.WriteString( KW_player, pPlayer->GetName() );
    // The setup constructor stores whatever nation pointer it is given, so a null one is written
    // as the null nation's id and the block still has a nationid.
    const TNation* pNation = _pNation ? _pNation : TNation::Null();
    Writer.WriteObject( KW_nationid, pNation->GetNumericId() );
    if ( _pAvatar )
        Writer.WriteObject( KW_avatar, *_pAvatar );
    Writer.WriteBool( KW_ready_to_resolve, _bReadyToResolve );
    Writer.WriteBool( KW_resolve_ready, _bResolveReady );
    Writer.WriteBool( KW_is_local_player, _bLocalPlayer );
    Writer.WriteBool( KW_acceptdraw, _bAcceptsDraw );
}

void TParticipantRecord::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_player:
    {
        CString Name;
        if ( !Parser.ReadString( Name ) )
            break;
        // Without a repository every name counts as unknown and gets a new player.
        TPlayer* pPlayer = _pPlayerRepository ? _pPlayerRepository->FindPlayer( Name ) : TPlayer::Null();
        if ( pPlayer == TPlayer::Null() )
        {
            // Not a player of the repository: a new one of that name, which
            // this record (and its copies and participants) keeps alive.
            std::shared_ptr<TPlayer> pMade( new TStandardPlayer( Name ) );
            // This entry is the owner; _Players and _pCurrentPlayer hold only the raw pointer. The
            // new player is not added to the repository here.
            _MadePlayers.push_back( pMade );
            pPlayer = pMade.get();
        }
        _pCurrentPlayer = pPlayer;
        _Players.push_back( pPlayer );
        break;
    }
    case KW_nationid:
    {
        if ( Parser.GetValueKind() != TOKEN_OPEN_BRACE )
        {
            Parser.Malformed();
            break;
        }
        // Starts from 255 so that a block without an id is told apart from one naming entry 0.
        TNumericId Id( NO_NATION_ID );
        Parser.ReadObject( Id );
        const int nIndex = Id.GetId();
        // The id is used directly as an index into the list that includes the null nation: with 8
        // entries, 7 is the highest accepted and 8 is reported.
        if ( _pMap && nIndex < static_cast<int>( _pMap->GetNationsWithNull().size() ) )
        {
            _pNation = _pMap->GetNationsWithNull()[ nIndex ];
        }
        else
        {
            // No nation of the map has that id: the record names none.
            _pNation = TNation::Null();
            Parser.AddError( CString( "Malformed" ), CString( nIndex ) );
        }
        break;
    }
    case KW_avatar:
    {
        if ( Parser.GetValueKind() != TOKEN_OPEN_BRACE )
        {
            Parser.Malformed();
            break;
        }
        std::shared_ptr<TAvatar> pAvatar( new TStandardAvatar() );
        Parser.ReadObject( pAvatar.get() );
        // The owner and the raw pointer must change together. A second avatar block releases the
        // first avatar, which is deleted unless a copy of the record still shares it.
        _pMadeAvatar = pAvatar;
        _pAvatar = pAvatar.get();
        break;
    }
    case KW_ready_to_resolve:
        Parser.ReadBool( _bReadyToResolve );
        break;
    case KW_resolve_ready:
        Parser.ReadBool( _bResolveReady );
        break;
    case KW_acceptdraw:
        Parser.ReadBool( _bAcceptsDraw );
        break;
    case KW_is_local_player:
        Parser.ReadBool( _bLocalPlayer );
        // Acts on the player read last, so the player keys must come before this one, as Write
        // places them. A false flag leaves the player's type alone.
        if ( _bLocalPlayer && _pCurrentPlayer )
            _pCurrentPlayer->SetType( PLAYERTYPE_LOCAL_HUMAN );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

// ---------------------------------------------------------------------------
// TParticipantSet

TParticipantSet::TParticipantSet( TMap* pMap, TPlayerRepository* pPlayerRepository )
    : _pMap( pMap ), _pPlayerRepository( pPlayerRepository )
{
}

TParticipantSet::TParticipantSet( const std::vector<TParticipantRecord>& Records )
    : _Records( Records ), _pMap( nullptr ), _pPlayerRepository( nullptr )
{
}

TParticipantSet::~TParticipantSet()
{
}

std::vector<TParticipant*> TParticipantSet::BuildParticipants() const
{
    std::vector<TParticipant*> Participants;
    Participants.reserve( _Records.size() );
    // Three flags are passed in; the constructor takes the draw flag and the shared owners from
    // the record itself. The participants can therefore outlive this set.
    for ( const TParticipantRecord& Record : _Records )
        Participants.push_back( new TParticipant( Record, Record.IsReadyToResolve(), Record.IsResolveReady(),
                                                  Record.IsLocalPlayer() ) );
    return Participants;
}

void TParticipantSet::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    for ( const TParticipantRecord& Record : _Records )
        Writer.WriteObject( KW_participant, Record );
}

void TParticipantSet::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_participant )
    {
        Parser.SkipValue();
        return;
    }
    if ( Parser.GetValueKind() != TOKEN_OPEN_BRACE )
    {
        Parser.Malformed();
        return;
    }
    // A new record for each block keeps players and flags from carrying over from the block
    // before.
    TParticipantRecord Record( _pMap, _pPlayerRepository );
    Parser.ReadObject( Record );
    _Records.push_back( Record );
}

// ---------------------------------------------------------------------------
// TParticipant

TParticipant::TParticipant( const TParticipantRecord& Record, bool bReadyToResolve, bool bResolveReady,
                            bool bLocalPlayer )
    : _Players( Record.GetPlayers() ), _pPlayer( Record.GetFirstPlayer() ),
      _pNation( Record.GetNation() ? Record.GetNation() : TNation::Null() ), _pAvatar( Record.GetAvatar() ),
      _bReadyToResolve( bReadyToResolve ), _bResolveReady( bResolveReady ), _bLocalPlayer( bLocalPlayer ),
      _bAcceptsDraw( Record.AcceptsDraw() ), _Mood( "4" ), _MadePlayers( Record._MadePlayers ),
      _pMadeAvatar( Record._pMadeAvatar )
{
}

TParticipant::~TParticipant()
{
}

// Here c is the count now and e the count before, so d is the gain. The stronger key is tested
// first on each side: 5 from 2 gives "41", 10 from 9 gives "42", 5 from 4 falls through to "4".
// Losses mirror this: 3 from 6 gives "44", 4 from 6 gives "43". A small count that does not grow
// also lowers the mood: 1 from 1 gives "44".
CString TParticipant::ComputeMood( int c, int e )
{
    // Without this case a first count of 3 would be a gain of 3 and give "41".
    if ( e == 0 && c > 0 )
        return CString( "4" );
    const int d = c - e;
    if ( ( d > 0 && c > 12 ) || d >= 3 )
        return CString( "41" );
    if ( ( d > 0 && c > 9 ) || d >= 2 )
        return CString( "42" );
    if ( ( d <= 0 && c < 2 ) || d <= -3 )
        return CString( "44" );
    if ( ( d <= 0 && c < 3 ) || d <= -2 )
        return CString( "43" );
    return CString( "4" );
}

// The key is kept until the next call; a new participant starts with "4".
void TParticipant::UpdateMood( int nSupplyCentersNow, int nSupplyCentersBefore )
{
    _Mood = ComputeMood( nSupplyCentersNow, nSupplyCentersBefore );
}
