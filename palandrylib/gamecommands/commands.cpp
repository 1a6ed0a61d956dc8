/*
 * Implements the commands that change a game: instant board edits in a sandbox, statements added
 * to or taken from conversations, readiness and draw flags, and handing a nation to another
 * player. A command writes its fields under keys, reads them back one key at a time, judges itself
 * in IsValid against the present world and its sender, and makes the change in Execute. Commands
 * look the world up by session name at each step instead of holding a pointer, so Execute tests
 * again for a world that is absent. RegisterGameCommandPrototypes hands the registry an instance
 * of each type.
 */
#include "gamecommands/commands.h"
#include "gamecommands/lobbyaccounts.h"
#include "gamecommands/lobbygamerecord.h"

#include "gamecommands/dealcommands.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamecommands/playerlosthandler.h"
#include "gamecommands/setupuserlist.h"

#include "adjudication/match.h"
#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/session.h"
#include "foundation/writer.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gameworld/gameworld.h"
#include "negotiation/conversation.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "adjudication/agreementconflictfinder.h"

namespace
{
// Texts are looked up under this source file's name, so a key used here belongs to this file.
// Moving a call to another file changes where its text is looked for.
CInternationalizedText Localise( const char* pKey )
{
    return CString( __FILE__ ).Localise( CString( pKey ) );
}

CStage TruthStage()
{
    return CStage( CStage::TRUTH, nullptr );
}

// The truth of the current turn.
CExpressionSet& CurrentTruth( CGameWorld& World )
{
    // The board is the TRUTH set addressed to all nations of the map, and it holds the units. A
    // nation's orders are also at the TRUTH stage but addressed to that nation alone, so the
    // recipients tell the two apart. The world must have a match and a map; nothing is tested
    // here.
    return World.GetMatch()->GetConversations().GetExpressionSet( World.GetTurn(), TruthStage(), CNationSet( *World.GetMap() ) );
}

// Map objects by the index that travels on the wire; null for an index the
// map does not hold (the map's own lookups treat that as a fault).
TLocation* LocationOfIndex( const CGameWorld* pWorld, int nIndex )
{
    // A location that is not null therefore proves that the world and its map exist, and callers
    // rely on this when they use pWorld right after testing only the location.
    if ( !pWorld || !pWorld->GetMap() || nIndex < 0 )
        return nullptr;
    for ( TLocation* pLocation : pWorld->GetMap()->GetLocations() )
        if ( pLocation->GetId() == nIndex )
            return pLocation;
    return nullptr;
}

TNation* NationOfIndex( const CGameWorld* pWorld, int nIndex )
{
    // Index 0 is refused as well, unlike for locations, because CAddUnitCommand uses 0 to say that
    // it has no nation.
    if ( !pWorld || !pWorld->GetMap() || nIndex <= 0 )
        return nullptr;
    for ( TNation* pNation : pWorld->GetMap()->GetNations() )
        if ( pNation->GetNumericId().GetId() == nIndex )
            return pNation;
    return nullptr;
}

const CUnitExpression* FindUnitAt( const CExpressionSet& Truth, const TLocation* pLocation )
{
    const CUnitExpression* pFound = nullptr;
    // The callback is compiled once for each kind of expression, and the constexpr test leaves it
    // empty for all kinds but units. The first match is kept. The pointer refers to the expression
    // visited, so it must not be used after the set changes.
    Truth.ForEachExpression( [&]( const auto& Expression ) {
        if constexpr ( std::is_same_v<std::decay_t<decltype( Expression )>, CUnitExpression> )
            if ( !pFound && Expression.GetLocation() == pLocation )
                pFound = &Expression;
    } );
    return pFound;
}

bool HasUnitInProvince( const CExpressionSet& Truth, const TLocation* pLocation )
{
    // This asks about the whole province, while FindUnitAt asks about one exact location, so a
    // unit on another coast counts here but is not found there.
    return pLocation && Truth.HasUnitInProvince( pLocation->GetProvince() );
}

// The nation and unit of an order kind, for the check of who may give it;
// false for anything that is not an order.
bool OrderedUnit( const CExpression& Expression, TNation*& pNation, TLocation*& pLocation )
{
    const CUnitExpression* pUnit = nullptr;
    // A retreat names its unit as a dislodged unit instead of a CUnitExpression, so it fills the
    // results itself and returns early. The other kinds share the code at the end. On false the
    // two results are left untouched, so callers set them to null beforehand.
    if ( auto* pOrder = dynamic_cast<const COrderExpression*>( &Expression ) )
        pUnit = &pOrder->GetUnit();
    else if ( auto* pRetreat = dynamic_cast<const CRetreatExpression*>( &Expression ) )
    {
        pNation = pRetreat->GetDislodgedUnit().GetNation();
        pLocation = pRetreat->GetDislodgedUnit().GetLocation();
        return true;
    }
    else if ( auto* pBuild = dynamic_cast<const CBuildExpression*>( &Expression ) )
        pUnit = &pBuild->GetUnit();
    else if ( auto* pDisband = dynamic_cast<const CDisbandExpression*>( &Expression ) )
        pUnit = &pDisband->GetUnit();
    if ( !pUnit )
        return false;
    pNation = pUnit->GetNation();
    pLocation = pUnit->GetLocation();
    return true;
}
}

// ---------------------------------------------------------------------------
// The menu command base

CCommand::CCommand( int nType ) : COrder( nType, false, MORVANE_HOST, 0 ) {}

const CNationSet& CCommand::GetStabbedNations() const
{
    // The set is returned by reference, so it has to outlive the call.
    static const CNationSet s_Empty;
    return s_Empty;
}

CGameWorld* CCommand::FindWorld() const
{
    // Null when no game world is found for the session, which callers must test.
    return GetGameWorld( _SessionName );
}

CGameRef::CGameRef( CGameWorld* pWorld ) : _Ref( pWorld ) {}

void CGameRef::Write( CWriter& Writer ) const
{
    // A reference names the game world of its session, whether or not that
    // world is on this machine now; a command read without one means that
    // world too.
    if ( _Ref.GetID() != GAME_WORLD_ID && _Ref.GetID() != NOID )
    {
        OnAssertionFailed( "false", __FILE__, __LINE__ );
        return;
    }
    // The identifier is written as a constant and not taken from _Ref. A reference that still has
    // NOID thus goes out as GAME_WORLD_ID, the only identifier that Read accepts.
    Writer.WriteKey( KW_game );
    Writer.BeginBlock();
    Writer.WriteIDFields( GAME_WORLD_ID );
    Writer.EndBlock();
    Writer.WriteKind( TOKEN_NEWLINE );
}

void CGameRef::Read( CParser& Parser )
{
    Parser.ReadRef( _Ref );
    // Only the game world is a game: a reference to anything else is
    // refused with the command.
    if ( _Ref.GetID() != GAME_WORLD_ID )
    {
        Parser.AddError( CString( "A game reference to no game world" ), CString() );
        // The refused identifier is dropped and only the session name is kept, so the bad
        // reference cannot be followed later.
        _Ref = CRef( _Ref.GetSessionName() );
    }
}

CGameWorld* CGameRef::Get( const CString& SessionName ) const
{
    // Only the game world's own identifier is followed: a reference to
    // another object of the session is no game world.
    if ( _Ref.GetID() != GAME_WORLD_ID && _Ref.GetID() != NOID )
        return nullptr;
    // The command's own session name wins; the session stored in the reference is used only when
    // the command has none.
    if ( SessionName != CString() )
        return GetGameWorld( SessionName );
    return GetGameWorld( _Ref.GetSessionName() );
}

// ---------------------------------------------------------------------------
// Sandbox commands

CMoveImmediatly::CMoveImmediatly() : CCommand( KW_moveimmediatly ), _nFrom( -1 ), _nTo( -1 ) {}

CMoveImmediatly::CMoveImmediatly( CGameWorld* pWorld, TLocation* pFrom, TLocation* pTo )
    : CCommand( KW_moveimmediatly ), _Game( pWorld ), _nFrom( pFrom ? pFrom->GetId() : -1 ),
      _nTo( pTo ? pTo->GetId() : -1 )
{
    // The test after the assertion keeps a null world from being used should the assertion let the
    // program go on. A null place is stored as -1, which LocationOfIndex turns into null, so
    // IsValid refuses the command.
    MORVANE_ASSERT( pWorld );
    if ( pWorld )
        _SessionName = pWorld->GetSessionName();
}

void CMoveImmediatly::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    _Game.Write( Writer );
    Writer.WriteInt( KW_from, _nFrom );
    Writer.WriteInt( KW_to, _nTo );
}

void CMoveImmediatly::ReadToken( CParser& Parser, int nKey )
{
    // Keys may come in any order. A key that is missing leaves the -1 from the constructor, which
    // IsValid refuses.
    if ( nKey == KW_game )
        _Game.Read( Parser );
    else if ( nKey == KW_from )
        Parser.ReadInt( _nFrom );
    else if ( nKey == KW_to )
        Parser.ReadInt( _nTo );
    else
        COrder::ReadToken( Parser, nKey );
}

int CMoveImmediatly::GetType() const
{
    return KW_moveimmediatly;
}

COrder* CMoveImmediatly::Clone( const CString& ) const
{
    // The caller owns the copy.
    CMoveImmediatly* pCopy = new CMoveImmediatly();
    pCopy->_Game = _Game;
    pCopy->_nFrom = _nFrom;
    pCopy->_nTo = _nTo;
    return pCopy;
}

bool CMoveImmediatly::IsValid() const
{
    CGameWorld* pWorld = _Game.Get( _SessionName );
    TLocation* pFrom = LocationOfIndex( pWorld, _nFrom );
    TLocation* pTo = LocationOfIndex( pWorld, _nTo );
    // The places are tested before pWorld is used: without a world both are null, and the
    // expression stops there.
    if ( !pFrom || !pTo || !pWorld->IsSandbox() )
        return false;
    CExpressionSet& Truth = CurrentTruth( *pWorld );
    // The destination province must be free (the source's own province
    // excepted, for a move to the other coast).
    if ( pTo->GetProvince() != pFrom->GetProvince() && HasUnitInProvince( Truth, pTo ) )
        return false;
    // The unit must stand on the exact source location; one on another coast of the same province
    // does not count.
    return FindUnitAt( Truth, pFrom ) != nullptr;
}

void CMoveImmediatly::Execute()
{
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Executing Immidiate move";
    CGameWorld* pWorld = _Game.Get( _SessionName );
    TLocation* pFrom = LocationOfIndex( pWorld, _nFrom );
    TLocation* pTo = LocationOfIndex( pWorld, _nTo );
    // The places are looked up again because Execute does not rely on an earlier IsValid.
    if ( !pFrom || !pTo )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Dropped a move: its places are not on this board" << std::endl;
        return;
    }
    CExpressionSet& Truth = CurrentTruth( *pWorld );
    const CUnitExpression* pUnit = FindUnitAt( Truth, pFrom );
    // The nation is taken out before the removal below, since pUnit points into the set that is
    // about to change.
    TNation* pNation = pUnit ? pUnit->GetNation() : TNation::Null();
    Match& Game = *pWorld->GetMatch();
    const TPalandryTime Turn = pWorld->GetTurn();
    const CNationSet All( *pWorld->GetMap() );
    // Removal comes before insertion. IsValid lets a move from a place to itself through, and in
    // the other order such a move would end by taking the unit off the board.
    Game.GetConversations().RemoveExpression( CUnitExpression( pFrom, pNation ), Turn, TruthStage(), All );
    Game.GetConversations().AddExpression( CUnitExpression( pTo, pNation ), Turn, TruthStage(), All );
    // The order set keeps its own record of units, so it is changed together with the
    // conversations. The source is cleared first for the same reason as above.
    pWorld->GetOrderSet().SetUnit( TUnit( TNation::Null(), pFrom ) );
    pWorld->GetOrderSet().SetUnit( TUnit( pNation, pTo ) );
}

CInternationalizedText CMoveImmediatly::GetTitle() const
{
    return Localise( "Instant MOVE" );
}

CInternationalizedText CMoveImmediatly::GetSubtitle() const
{
    CInternationalizedText Text = Localise( "to $target$" );
    // If the place cannot be found, the text is still returned, with its $target$ argument not
    // set.
    if ( TLocation* pTo = LocationOfIndex( _Game.Get( _SessionName ), _nTo ) )
        Text.SetTextArgument( CString( "target" ), pTo->GetScreenName() );
    return Text;
}

CString CMoveImmediatly::GetIconName() const
{
    return CString( "MoveIcon" );
}

CInternationalizedText CMoveImmediatly::GetTooltip() const
{
    CInternationalizedText Text = Localise( "This will immediately move your unit to $target$." );
    if ( TLocation* pTo = LocationOfIndex( _Game.Get( _SessionName ), _nTo ) )
        Text.SetTextArgument( CString( "target" ), pTo->GetScreenName() );
    return Text;
}

// Both starting values are ones the lookups refuse, so a command read without its place or its
// nation is not valid.
CAddUnitCommand::CAddUnitCommand() : CCommand( KW_addunitcommand ), _nAt( -1 ), _nNation( 0 ) {}

// No world is passed in, so the session name is not set here, although FindWorld depends on it.
// Only the low byte of the nation's number is kept: 3 stays 3, but 256 would become 0, which means
// no nation. Nation numbers therefore have to lie in 1..255.
CAddUnitCommand::CAddUnitCommand( TLocation* pAt, TNation* pNation )
    : CCommand( KW_addunitcommand ), _nAt( pAt ? pAt->GetId() : -1 ),
      _nNation( pNation ? pNation->GetNumericId().GetId() & 0xFF : 0 )
{
}

void CAddUnitCommand::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    Writer.WriteInt( KW_at, _nAt );
    Writer.WriteInt( KW_nation, _nNation );
}

void CAddUnitCommand::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_at )
        Parser.ReadInt( _nAt );
    else if ( nKey == KW_nation )
        Parser.ReadInt( _nNation );
    else
        COrder::ReadToken( Parser, nKey );
}

int CAddUnitCommand::GetType() const
{
    return KW_addunitcommand;
}

COrder* CAddUnitCommand::Clone( const CString& ) const
{
    CAddUnitCommand* pCopy = new CAddUnitCommand();
    pCopy->_nAt = _nAt;
    pCopy->_nNation = _nNation;
    return pCopy;
}

bool CAddUnitCommand::IsValid() const
{
    CGameWorld* pWorld = FindWorld();
    TLocation* pAt = LocationOfIndex( pWorld, _nAt );
    // The place is tested first, which also covers a missing world before IsSandbox is called on
    // it.
    if ( !pAt || !NationOfIndex( pWorld, _nNation ) || !pWorld->IsSandbox() )
        return false;
    // One unit per province: the other coast of an occupied province is
    // taken too.
    return !HasUnitInProvince( CurrentTruth( *pWorld ), pAt );
}

void CAddUnitCommand::Execute()
{
    CGameWorld* pWorld = FindWorld();
    TLocation* pAt = LocationOfIndex( pWorld, _nAt );
    TNation* pNation = NationOfIndex( pWorld, _nNation );
    if ( !pAt || !pNation )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Dropped a new unit: its place or nation is not on this board" << std::endl;
        return;
    }
    // The unit is entered twice, as a statement in the truth of this turn and as a unit in the
    // order set. Both are needed to keep the two records of the board alike.
    pWorld->GetMatch()->GetConversations().AddExpression( CUnitExpression( pAt, pNation ), pWorld->GetTurn(), TruthStage(),
                                       CNationSet( *pWorld->GetMap() ) );
    pWorld->GetOrderSet().SetUnit( TUnit( pNation, pAt ) );
}

namespace
{
CInternationalizedText UnitKind( const TLocation* pAt )
{
    // The command stores no kind of unit; the location decides it. A missing location counts as an
    // army.
    return Localise( pAt && pAt->IsFleetLocation() ? "Fleet" : "Army" );
}
}

CInternationalizedText CAddUnitCommand::GetTitle() const
{
    return Localise( "Add Unit" );
}

CInternationalizedText CAddUnitCommand::GetSubtitle() const
{
    TLocation* pAt = LocationOfIndex( FindWorld(), _nAt );
    CInternationalizedText Text = Localise( "$type$ in $location$." );
    Text.SetTextArgument( CString( "type" ), UnitKind( pAt ) );
    if ( pAt )
        Text.SetTextArgument( CString( "location" ), pAt->GetScreenName() );
    return Text;
}

CString CAddUnitCommand::GetIconName() const
{
    TLocation* pAt = LocationOfIndex( FindWorld(), _nAt );
    // This has to choose by the same test as UnitKind, or the icon would contradict the text.
    return CString( pAt && pAt->IsFleetLocation() ? "BuildNavyIcon" : "BuildArmyIcon" );
}

CInternationalizedText CAddUnitCommand::GetTooltip() const
{
    TLocation* pAt = LocationOfIndex( FindWorld(), _nAt );
    CInternationalizedText Text = Localise( "This will immediately build a new $target$ in $location$." );
    Text.SetTextArgument( CString( "target" ), UnitKind( pAt ) );
    if ( pAt )
        Text.SetTextArgument( CString( "location" ), pAt->GetScreenName() );
    return Text;
}

// ---------------------------------------------------------------------------
// Readiness orders

CReadyToResolveOrder::CReadyToResolveOrder( int nType, int nParticipant )
    : COrder( nType, false, MORVANE_HOST, 0 ), _nType( nType ), _nParticipant( nParticipant )
{
}

void CReadyToResolveOrder::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    Writer.WriteInt( KW_participant, _nParticipant );
}

void CReadyToResolveOrder::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_participant )
        Parser.ReadInt( _nParticipant );
    else
        COrder::ReadToken( Parser, nKey );
}

COrder* CReadyToResolveOrder::Clone( const CString& ) const
{
    // The type is passed on because one class serves two commands, and Execute tells them apart by
    // it.
    return new CReadyToResolveOrder( _nType, _nParticipant );
}

bool CReadyToResolveOrder::IsValid() const
{
    CGameWorld* pWorld = GetGameWorld( _SessionName );
    // The participant is an index into the world's list and comes from the command, so it is
    // checked before use. With seven participants 0 to 6 pass, while -1 and 7 are refused.
    if ( !pWorld || _nParticipant < 0 || _nParticipant >= int( pWorld->GetParticipants().size() ) )
        return false;
    TPlayer* pPlayer = pWorld->GetParticipants()[ size_t( _nParticipant ) ]->GetPlayer();
    // A participant without a player cannot be ready. Otherwise the sender must be allowed to
    // speak for that player.
    return pPlayer && pWorld->MaySpeakForPlayer( GetSenderId(), pPlayer->GetName() );
}

void CReadyToResolveOrder::Execute()
{
    CGameWorld* pWorld = GetGameWorld( _SessionName );
    if ( !pWorld )
        return;
    // Any type other than KW_readytoresolveorder is taken as readiness for the retreats.
    pWorld->GetOrderSet().SetOrder( _nType == KW_readytoresolveorder
                                        ? TPalandryOrder::MakeReadyToResolve( _nParticipant )
                                        : TPalandryOrder::MakeReadyToResolveRetreats( _nParticipant ) );
}

// ---------------------------------------------------------------------------
// Expression commands

CExpressionCommand::CExpressionCommand( int nType ) : CCommand( nType ), _nType( nType ), _Stage( CStage::TRUTH, nullptr ) {}

// The command takes over pExpression and frees it, so the caller must not delete it or hand it to
// a second command.
CExpressionCommand::CExpressionCommand( int nType, CGameWorld* pWorld, const TPalandryTime& Turn, const CStage& Stage,
                                        const CNationSet& Recipients, CExpression* pExpression )
    : CCommand( nType ), _nType( nType ), _Game( pWorld ), _Turn( Turn ), _Stage( Stage ), _Recipients( Recipients ),
      _pExpression( pExpression )
{
    MORVANE_ASSERT( pWorld );
    if ( pWorld )
        _SessionName = pWorld->GetSessionName();
}

// The statement is cloned because each command owns its own. The base part is built afresh from
// the type and not copied from Other.
CExpressionCommand::CExpressionCommand( const CExpressionCommand& Other )
    : CCommand( Other._nType ), _nType( Other._nType ), _Game( Other._Game ), _Turn( Other._Turn ),
      _Stage( Other._Stage ), _Recipients( Other._Recipients ),
      _pExpression( Other._pExpression ? Other._pExpression->Clone() : nullptr )
{
}

CExpressionCommand::~CExpressionCommand() = default;

void CExpressionCommand::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    _Game.Write( Writer );
    Writer.WriteObject( KW_turn, _Turn );
    Writer.WriteObject( KW_stage, _Stage );
    Writer.WriteObject( KW_recipient, _Recipients );
    // The statement goes out under the keyword of its own type, which is how ReadToken recognises
    // it. Without a statement nothing is written, and Read reports an error for such a body.
    if ( _pExpression )
        Writer.WriteObject( _pExpression->GetTypeKeyword(), *_pExpression );
}

void CExpressionCommand::Read( CParser& Parser )
{
    CCommand::Read( Parser );
    // This can be judged only after the whole body has been read, since the statement may come at
    // any point among the keys.
    if ( !_pExpression )
        Parser.AddError( CString( "A statement command without its statement" ), CString() );
}

void CExpressionCommand::ReadToken( CParser& Parser, int nKey )
{
    // Each key is first offered to CreateExpression; null means that it names no kind of
    // expression, and the plain fields are tried. The new object is stored before it is read, so
    // it already has an owner while its fields are parsed.
    if ( CExpression* pExpression = CreateExpression( nKey ) )
    {
        // A later expression replaces an earlier one, which is freed.
        _pExpression.reset( pExpression );
        Parser.ReadObject( *pExpression );
    }
    else if ( nKey == KW_game )
        _Game.Read( Parser );
    else if ( nKey == KW_turn )
        Parser.ReadObject( _Turn );
    else if ( nKey == KW_recipient )
        Parser.ReadObject( _Recipients );
    else if ( nKey == KW_stage )
        Parser.ReadObject( _Stage );
    else
        COrder::ReadToken( Parser, nKey );
}

CGameWorld* CExpressionCommand::World() const
{
    return _Game.Get( _SessionName );
}

CDimension CExpressionCommand::Context() const
{
    // Turn, stage and recipients together are the address of a statement, and the statement's own
    // texts are made for that address.
    return CDimension( _Turn, _Stage, _Recipients );
}

bool CExpressionCommand::IsValid() const
{
    CGameWorld* pWorld = World();
    // A body without its statement, or a statement of another phase, is
    // not carried out.
    if ( !pWorld || !_pExpression || !( _Turn == pWorld->GetTurn() ) )
        return false;
    return MaySenderState();
}

bool CExpressionCommand::MaySenderState() const
{
    CGameWorld* pWorld = World();
    const int nSender = GetSenderId();
    // These senders skip the checks below, including the one on the recipients.
    if ( CGameWorld::IsTrustedSender( nSender ) )
        return true;
    // Every recipient must be a nation of this game.
    for ( const CNationRef& Recipient : _Recipients.GetNations() )
        if ( !Recipient.Get() || Recipient.Get() == TNation::Null() )
            return false;
    switch ( _Stage.GetStage() )
    {
    case CStage::TRUTH:
    {
        // Only an order of the sender's own unit, addressed to its nation.
        TNation* pNation = nullptr;
        TLocation* pLocation = nullptr;
        if ( !OrderedUnit( *_pExpression, pNation, pLocation ) || !pNation || !pLocation )
            return false;
        // The recipients must be exactly the unit's nation. The truth addressed to all nations is
        // the board itself, so a statement sent there by a player is refused.
        if ( _Recipients.GetSize() != 1 || !_Recipients.Contains( pNation ) )
            return false;
        if ( !pWorld->MaySpeakForNation( nSender, pNation ) )
            return false;
        return IsOrderOfNationNow( *pWorld, *_pExpression, pNation );
    }
    case CStage::DRAFT:
    {
        TNation* pInitiator = _Stage.GetInitiator();
        // A draft belongs to its initiator, so only a sender who speaks for that nation may change
        // it. The initiator must be one of at least two recipients, as a draft is meant for a
        // conversation.
        return pInitiator && _Recipients.GetSize() >= 2 && _Recipients.Contains( pInitiator ) &&
               pWorld->MaySpeakForNation( nSender, pInitiator );
    }
    case CStage::SUGGESTION:
        // One recipient the sender speaks for is enough. For a suggestion between nations A and B,
        // the player of A or of B passes and the player of C does not. A set of one nation is
        // refused even for its own player.
        for ( const CNationRef& Recipient : _Recipients.GetNations() )
            if ( pWorld->MaySpeakForNation( nSender, Recipient.Get() ) )
                return _Recipients.GetSize() >= 2;
        return false;
    default:
        // Confirmed agreements, ultimatums and imagination come about only
        // through the deal steps.
        return false;
    }
}

void CExpressionCommand::ClearAcceptancesOfChangedSuggestion()
{
    // What was accepted is not what is suggested now.
    CGameWorld* pWorld = World();
    if ( !pWorld || _Stage.GetStage() != CStage::SUGGESTION || _Recipients.GetSize() < 2 )
        return;
    // Find may give null when these nations have no conversation, and then there is nothing to
    // clear. Otherwise the accepting nations are emptied, so each has to accept again.
    if ( CConversation* pConversation = pWorld->GetMatch()->GetConversations().Find( _Recipients ) )
        pConversation->SetAcceptingNations( CNationSet() );
}

CInternationalizedText CExpressionCommand::GetSubtitle() const
{
    // The statement must be there: unlike IsValid and Execute, the text and icon methods do not
    // test for it.
    return _pExpression->GetSubtitle( Context() );
}

CString CExpressionCommand::GetIconName() const
{
    return _pExpression->GetIconName();
}

CInternationalizedText CExpressionCommand::GetTooltip() const
{
    return _pExpression->GetExplanation( Context() );
}

bool CExpressionCommand::TestStab( bool bRemove )
{
    // Only an order of a single nation can break an agreement, and such an order is at the TRUTH
    // stage with one recipient. Everything else is answered with false.
    if ( _Stage.GetStage() != CStage::TRUTH || _Recipients.GetSize() != 1 || !_pExpression )
        return false;
    CGameWorld* pWorld = World();
    if ( !pWorld )
        return false;
    Match& Game = *pWorld->GetMatch();
    // This is a copy, so the order can be tried out here without touching the game. WorldState is
    // only read and stays a reference.
    CExpressionSet Orders( Game.GetConversations().GetExpressionSet( _Turn, _Stage, _Recipients ) );
    const CExpressionSet& WorldState = Game.GetConversations().GetExpressionSet( _Turn, TruthStage(), CNationSet( *pWorld->GetMap() ) );
    TNation* pNation = _Recipients.GetNations()[ 0 ].Get();
    const std::vector<CConversation*> Conversations = Game.GetConversations().GetAllOf( pNation );
    const CStage Confirmed( CStage::CONFIRMED, nullptr );

    // The first pass finds out whether a confirmed agreement is broken already, before the order
    // is tried.
    bool bBrokenBefore = false;
    for ( CConversation* pConversation : Conversations )
    {
        const CNationSet Parties = pConversation->GetNations();
        CAgreementConflictFinder Finder( &pConversation->GetExpressionSet( _Turn, Confirmed ), &Orders, &WorldState,
                                         pNation, &Parties, true );
        const CConflictList Conflicts = Finder.Find();
        // When an order is being removed, any conflict counts as broken before; when one is being
        // added, only those in _Pairs do. An agreement with other conflicts but no pairs can
        // therefore still be reported after an addition.
        if ( bRemove ? Conflicts.GetCount() > 0 : !Conflicts._Pairs.empty() )
            bBrokenBefore = true;
    }

    // A new order takes the place of the one its province already has, so the old one leaves the
    // trial set first. Otherwise the search would see two orders for the same unit.
    if ( !bRemove )
        if ( TProvince* pProvince = _pExpression->GetUnitProvince() )
            if ( const CExpression* pOld = Orders.FindOrderInProvince( pProvince ) )
            {
                // The remover changes the set that pOld points into, so it works from a clone.
                std::unique_ptr<CExpression> pCopy( pOld->Clone() );
                CExpressionRemover Remover( &Orders );
                pCopy->Accept( Remover );
            }
    if ( bRemove )
    {
        CExpressionRemover Remover( &Orders );
        _pExpression->Accept( Remover );
    }
    else
    {
        CExpressionInserter Inserter( &Orders );
        _pExpression->Accept( Inserter );
    }

    // The second pass runs over the same conversations with the changed orders, and here any
    // conflict counts.
    bool bBrokenAfter = false;
    for ( CConversation* pConversation : Conversations )
    {
        const CNationSet Parties = pConversation->GetNations();
        CAgreementConflictFinder Finder( &pConversation->GetExpressionSet( _Turn, Confirmed ), &Orders, &WorldState,
                                         pNation, &Parties, true );
        if ( Finder.Find().GetCount() > 0 )
        {
            bBrokenAfter = true;
            // Each broken agreement overwrites the one before, so the parties of the last one in
            // the list are kept. They are recorded even when the method returns false.
            _StabbedNations = Parties;
        }
    }
    // Only the step from unbroken to broken is reported. If one agreement was broken before, the
    // answer is false even when this order breaks another.
    return bBrokenAfter && !bBrokenBefore;
}

CCreateExpressionCommand::CCreateExpressionCommand() : CExpressionCommand( KW_createexpressioncommand ) {}

CCreateExpressionCommand::CCreateExpressionCommand( CGameWorld* pWorld, const TPalandryTime& Turn, const CStage& Stage,
                                                    const CNationSet& Recipients, CExpression* pExpression )
    : CExpressionCommand( KW_createexpressioncommand, pWorld, Turn, Stage, Recipients, pExpression )
{
}

void CCreateExpressionCommand::Execute()
{
    CGameWorld* pWorld = World();
    if ( !pWorld || !_pExpression )
    {
        // A replayed command of a game this machine does not have.
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Dropped a statement: there is no game world here" << std::endl;
        return;
    }
    pWorld->AddExpression( _Turn, _Stage, _Recipients, *_pExpression );
    pWorld->GetOrderSet() = pWorld->GetOrderSet();
    // Acceptances are cleared after the change, and only for a suggestion; at the other stages the
    // call returns without doing anything.
    ClearAcceptancesOfChangedSuggestion();
}

COrder* CCreateExpressionCommand::Clone( const CString& ) const
{
    // The copy constructor clones the statement, so the copy and this command can be deleted
    // independently.
    return new CCreateExpressionCommand( *this );
}

CInternationalizedText CCreateExpressionCommand::GetTitle() const
{
    return _pExpression->GetTitle( Context() );
}

CRemoveExpressionCommand::CRemoveExpressionCommand() : CExpressionCommand( KW_removeexpressioncommand ) {}

CRemoveExpressionCommand::CRemoveExpressionCommand( CGameWorld* pWorld, const TPalandryTime& Turn, const CStage& Stage,
                                                    const CNationSet& Recipients, CExpression* pExpression )
    : CExpressionCommand( KW_removeexpressioncommand, pWorld, Turn, Stage, Recipients, pExpression )
{
}

void CRemoveExpressionCommand::Execute()
{
    CGameWorld* pWorld = World();
    if ( !pWorld || !_pExpression )
    {
        // A replayed command of a game this machine does not have.
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Dropped a statement: there is no game world here" << std::endl;
        return;
    }
    pWorld->RemoveExpression( _Turn, _Stage, _Recipients, *_pExpression );
    pWorld->GetOrderSet() = pWorld->GetOrderSet();
    // Taking a statement out changes a suggestion as much as adding one, so the acceptances lapse
    // here too.
    ClearAcceptancesOfChangedSuggestion();
}

COrder* CRemoveExpressionCommand::Clone( const CString& ) const
{
    return new CRemoveExpressionCommand( *this );
}

CInternationalizedText CRemoveExpressionCommand::GetTitle() const
{
    // The title of the statement itself is put into the $expression$ argument, so every kind of
    // statement gets a matching title for its removal.
    return LocaliseWithValue( CString( __FILE__ ), CString( "Cancel: $expression$" ),
                              _pExpression->GetTitle( Context() ) );
}

// ---------------------------------------------------------------------------
// Game-world commands

CPlayerFlagCommand::CPlayerFlagCommand( int nType, int nFlagKey, bool bPlayerFirst, const CString& Player, bool bValue )
    : COrder( nType, false, MORVANE_HOST, 0 ), _nType( nType ), _nFlagKey( nFlagKey ), _bPlayerFirst( bPlayerFirst ),
      _Player( Player ), _bValue( bValue )
{
}

void CPlayerFlagCommand::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    Writer.WriteString( KW_player, _Player );
    // The key of the flag is chosen by the derived class: KW_draw for CAcceptDraw, KW_value for
    // the two readiness commands. ReadToken compares with the same field, so writing and reading
    // agree.
    Writer.WriteBool( _nFlagKey, _bValue );
}

void CPlayerFlagCommand::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_player )
        Parser.ReadString( _Player );
    else if ( nKey == _nFlagKey )
        Parser.ReadBool( _bValue );
    else
        COrder::ReadToken( Parser, nKey );
}

CGameWorld* CPlayerFlagCommand::World() const
{
    return GetGameWorld( _SessionName );
}

bool CPlayerFlagCommand::IsValid() const
{
    CGameWorld* pWorld = World();
    // The player is named in the command, so the sender has to be allowed to speak for that
    // player; otherwise one player could set another's flag.
    return pWorld && pWorld->MaySpeakForPlayer( GetSenderId(), _Player );
}

CSetResolveReadiness::CSetResolveReadiness( const CString& Player, bool bValue )
    : CPlayerFlagCommand( KW_setresolvereadiness, KW_value, true, Player, bValue )
{
}

void CSetResolveReadiness::Execute()
{
    // Without a world the command does nothing and reports nothing; the other flag commands do the
    // same.
    if ( CGameWorld* pWorld = World() )
        pWorld->SetPlayerReadyToResolve( _Player, _bValue );
}

COrder* CSetResolveReadiness::Clone( const CString& ) const
{
    return new CSetResolveReadiness( _Player, _bValue );
}

CSetResolveDone::CSetResolveDone( const CString& Player, bool bValue )
    : CPlayerFlagCommand( KW_setresolvedone, KW_value, true, Player, bValue )
{
}

void CSetResolveDone::Execute()
{
    if ( CGameWorld* pWorld = World() )
        pWorld->SetPlayerResolved( _Player, _bValue );
}

COrder* CSetResolveDone::Clone( const CString& ) const
{
    return new CSetResolveDone( _Player, _bValue );
}

CAcceptDraw::CAcceptDraw( const CString& Player, bool bDraw )
    : CPlayerFlagCommand( KW_acceptdraw, KW_draw, true, Player, bDraw )
{
}

void CAcceptDraw::Execute()
{
    if ( CGameWorld* pWorld = World() )
        pWorld->SetAcceptDraw( _Player, _bValue );
}

COrder* CAcceptDraw::Clone( const CString& ) const
{
    return new CAcceptDraw( _Player, _bValue );
}

CEndGame::CEndGame() : COrder( KW_endgame, false, MORVANE_HOST, 0 ) {}

void CEndGame::Execute()
{
    // A session whose world is not found here is passed over silently.
    if ( CGameWorld* pWorld = GetGameWorld( _SessionName ) )
        pWorld->EndGame();
}

int CEndGame::GetType() const
{
    return KW_endgame;
}

COrder* CEndGame::Clone( const CString& ) const
{
    return new CEndGame();
}

bool CEndGame::IsValid() const
{
    return GetGameWorld( _SessionName ) != nullptr;
}

CChangePlayer::CChangePlayer( const CString& From, const CString& To )
    : COrder( KW_changeplayer, false, MORVANE_HOST, 0 ), _From( From ), _To( To )
{
}

void CChangePlayer::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    Writer.WriteString( KW_playerfrom, _From );
    Writer.WriteString( KW_playerto, _To );
}

void CChangePlayer::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_playerfrom )
        Parser.ReadString( _From );
    else if ( nKey == KW_playerto )
        Parser.ReadString( _To );
    else
        COrder::ReadToken( Parser, nKey );
}

void CChangePlayer::Execute()
{
    // The names are looked up by the world only now; the command carries no pointers to players.
    if ( CGameWorld* pWorld = GetGameWorld( _SessionName ) )
        pWorld->ChangePlayer( _From, _To );
}

int CChangePlayer::GetType() const
{
    return KW_changeplayer;
}

COrder* CChangePlayer::Clone( const CString& ) const
{
    return new CChangePlayer( _From, _To );
}

bool CChangePlayer::IsValid() const
{
    // The player who hands the nation over must be playing it, and only
    // its own client may hand it over.
    CGameWorld* pWorld = GetGameWorld( _SessionName );
    if ( !pWorld || !pWorld->FindParticipantOfPlayer( _From ) )
        return false;
    TPlayerRepository* pRepository = pWorld->GetMatch()->GetPlayerRepository();
    // FindPlayer answers an unknown name with the null player object and not with a null pointer,
    // so the comparison is with TPlayer::Null(). The new player must be in the match's repository
    // before the command is given.
    if ( !pRepository || pRepository->FindPlayer( _To ) == TPlayer::Null() )
        return false;
    // The right is judged by the player giving the nation up, not by the one receiving it.
    return pWorld->MaySpeakForPlayer( GetSenderId(), _From );
}

// ---------------------------------------------------------------------------

bool IsOrderOfNationNow( CGameWorld& World, const CExpression& Expression, const TNation* pNation )
{
    // Both start as null because OrderedUnit leaves them alone when the expression is no order.
    // The unit must belong to pNation, so a nation cannot order another's unit.
    TNation* pUnitNation = nullptr;
    TLocation* pLocation = nullptr;
    if ( !pNation || pNation == TNation::Null() || !OrderedUnit( Expression, pUnitNation, pLocation ) ||
         pUnitNation != pNation || !pLocation )
        return false;
    const TPalandryTime& Turn = World.GetTurn();
    // A plain order is tested against the board and not against the phase: the nation's unit must
    // stand on that exact location now.
    if ( dynamic_cast<const COrderExpression*>( &Expression ) )
        return CurrentTruth( World ).HasUnitAtLocation( pLocation, pUnitNation );
    // A retreat is tested by phase only, not against the units in the truth.
    if ( dynamic_cast<const CRetreatExpression*>( &Expression ) )
        return Turn.IsRetreatPhase();
    if ( dynamic_cast<const CBuildExpression*>( &Expression ) )
        return Turn.IsBuildPhase();
    // What remains is a disband, which fits both phases. In a build phase a build or a disband
    // passes and a retreat does not; in a retreat phase a retreat or a disband passes and a build
    // does not.
    return Turn.IsBuildPhase() || Turn.IsRetreatPhase();
}

// ---------------------------------------------------------------------------

void RegisterGameCommandPrototypes()
{
    // The start command and the saves carry a lobby game's record.
    InstallLobbyGameRecords();
    // Each instance is handed over and not kept or deleted here. A new command type needs its own
    // line in this list.
    RegisterCommandPrototype( new CMoveImmediatly() );
    RegisterCommandPrototype( new CAddUnitCommand() );
    // One class stands for two commands, so it is registered twice, once with each type.
    RegisterCommandPrototype( new CReadyToResolveOrder( KW_readytoresolveorder ) );
    RegisterCommandPrototype( new CReadyToResolveOrder( KW_readytoresolveretreatsorder ) );
    RegisterCommandPrototype( new CCreateExpressionCommand() );
    RegisterCommandPrototype( new CRemoveExpressionCommand() );
    RegisterCommandPrototype( new CSetResolveReadiness() );
    RegisterCommandPrototype( new CSetResolveDone() );
    RegisterCommandPrototype( new CEndGame() );
    RegisterCommandPrototype( new CChangePlayer() );
    RegisterCommandPrototype( new CAcceptDraw() );
    RegisterDealCommandPrototypes();
    RegisterCommandPrototype( new CPlayerArrived() );
    RegisterCommandPrototype( new CLobbyUserName() );
    RegisterCommandPrototype( new CStartGameCommand() );
    RegisterCommandPrototype( new CSelectMatchCommand() );
    RegisterCommandPrototype( new CAIDifficulty() );
    RegisterCommandPrototype( new CPlayerLost() );
    RegisterCommandPrototype( new CPlayerLostHandled() );
    RegisterCommandPrototype( new CAddHumanPlayerToGameCommand() );
    RegisterCommandPrototype( new CRemoveHumanPlayerFromGameCommand() );
    RegisterCommandPrototype( new CSelectPlayerCommand() );
}
