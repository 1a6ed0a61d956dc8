/*
 * Takes each player's report of how a game ended and turns agreeing reports into one counted
 * result for the ladder. Execute checks a report, stores it as sorted text so that equal results
 * are equal strings, logs contradictions and then calls SettleGameResult. That function reads the
 * reports, the players and the host's record of the game back from the store, and either returns
 * the reason why nothing is counted or has the outcomes counted and hands a CLadderCalculator to
 * the application. The state between calls lives in the store, so settling can be tried again
 * later, as SettleGameResultsOf does.
 */
#include "lobby/gameresults.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "lobby/laddercalculator.h"
#include "lobby/lists.h"
#include "lobby/lobbystore.h"
#include "lobby/metaserverapplication.h"

// The stored forms below stay unambiguous with these names.
bool IsNationName( const CString& Name )
{
    // An empty name is refused too: in the stored result an empty winner means a draw.
    if ( Name.IsEmpty() || Name.GetLength() > MAX_REPORTED_NATION_LENGTH )
        return false;
    for ( int n = 0; n < Name.GetLength(); ++n )
    {
        // Neither separator passes: a nation called "A,B" would come back from Split as two.
        // Characters outside ASCII fail as well, whether they arrive here as negative numbers or
        // as numbers above 127.
        const int c = int( Name[ n ] );
        const bool bLetter = ( c >= 'a' && c <= 'z' ) || ( c >= 'A' && c <= 'Z' ) || ( c >= '0' && c <= '9' );
        if ( !bLetter && c != ' ' && c != '_' && c != '-' && c != '.' )
            return false;
    }
    return true;
}

namespace
{
// Works on a copy, so the order in which the command carries the names stays as it was.
std::vector<std::string> Sorted( const std::vector<CString>& Names )
{
    std::vector<std::string> Texts;
    for ( const CString& Name : Names )
        Texts.emplace_back( Name.GetCharPtr() );
    std::sort( Texts.begin(), Texts.end() );
    return Texts;
}

std::string Joined( const std::vector<std::string>& Texts )
{
    // Needs parts that are not empty: the separator is left out as long as the text so far is
    // empty.
    std::string Text;
    for ( const std::string& Part : Texts )
        Text += ( Text.empty() ? "" : "," ) + Part;
    return Text;
}

std::vector<std::string> Split( const std::string& Text, char cAt )
{
    std::vector<std::string> Parts;
    std::size_t nStart = 0;
    // The start may equal the length, so a separator at the end yields an empty last part: "15|A|"
    // gives "15", "A" and "", the three parts a result must have. An empty text gives no parts at
    // all, so a won game has no drawers rather than one without a name.
    while ( nStart <= Text.size() && !Text.empty() )
    {
        const std::size_t nEnd = Text.find( cAt, nStart );
        Parts.push_back( Text.substr( nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart ) );
        if ( nEnd == std::string::npos )
            break;
        nStart = nEnd + 1;
    }
    return Parts;
}

// The stored form of a result, in which reports are compared:
// "TURN|WINNER|DRAWER,DRAWER".
std::string ResultText( int nTurn, const CString& Winner, const std::vector<CString>& Drawers )
{
    // Sorting the drawers makes reports agree whatever order each machine lists them in: turn 15
    // with B, A and turn 15 with A, B both become "15||A,B".
    return std::to_string( nTurn ) + "|" + Winner.GetCharPtr() + "|" + Joined( Sorted( Drawers ) );
}

// How a result reads in the log.
std::string Readable( const std::string& Result )
{
    const std::vector<std::string> Parts = Split( Result, '|' );
    if ( Parts.size() != 3 )
        return Result;
    return ( !Parts[ 1 ].empty() ? "won by " + Parts[ 1 ] : "a draw of " + Parts[ 2 ] ) + " in turn " + Parts[ 0 ];
}

// The best outcome of the player's nations decides. With the result "15|A|", a player of A and C
// has won and a player of B has lost; with "15||A,B", a player of B and C has drawn. A text that
// does not split into three parts counts as lost.
EReportOutcome OutcomeOf( const std::string& Result, const std::string& Nations )
{
    const std::vector<std::string> Parts = Split( Result, '|' );
    if ( Parts.size() != 3 )
        return REPORT_LOST;
    // Empty for a won game, so bDrew then stays false and whoever lacks the winning nation has
    // lost.
    const std::vector<std::string> Drawers = Split( Parts[ 2 ], ',' );
    bool bDrew = false;
    for ( const std::string& Nation : Split( Nations, ',' ) )
    {
        if ( !Parts[ 1 ].empty() && Nation == Parts[ 1 ] )
            return REPORT_WON;
        bDrew = bDrew || std::find( Drawers.begin(), Drawers.end(), Nation ) != Drawers.end();
    }
    return bDrew ? REPORT_DRAWN : REPORT_LOST;
}

const char* OutcomeText( EReportOutcome eOutcome )
{
    return eOutcome == REPORT_WON ? "won" : eOutcome == REPORT_DRAWN ? "drawn" : "lost";
}

// The player the game's record gives the nation to: 0 for none known.
int RecordedPlayerOf( const std::optional<CStoredGameRecord>& Record, const std::string& Nation )
{
    // Without a record, for a nation it does not list, or for one it lists with no known player,
    // the answer is 0, which the callers take as no objection to a claim.
    if ( Record )
        for ( const CRecordNation& Recorded : Record->Nations )
            if ( Recorded.Name == Nation )
                return Recorded.nUserId;
    return 0;
}

// The nation of the report that the game's record gives to another player,
// if any: such a report counts nothing, and only its own player's.
std::string ClaimedFromAnother( const CResultReport& Report, const std::optional<CStoredGameRecord>& Record )
{
    for ( const std::string& Nation : Split( Report.Nations, ',' ) )
    {
        const int nPlayer = RecordedPlayerOf( Record, Nation );
        // A nation with no known player is not held against the report here; rival claims to it
        // are left to ClaimingOneNation.
        if ( nPlayer != 0 && nPlayer != Report.nUserId )
            return Nation;
    }
    return std::string();
}

// The reports that count nothing for their claims: those that claim a
// nation the record gives to another, and then those whose player claims a
// nation another reporter claims too.
std::set<int> ClaimingOneNation( const std::vector<CResultReport>& Reports,
                                 const std::optional<CStoredGameRecord>& Record )
{
    // Two steps, so that a false claim cannot spoil a true one. If the record gives A to player 7
    // and both 7 and 9 claim A, 9 is void at once and never enters Claims, and 7 still counts. If
    // the record knows no player for A, both are void.
    std::set<int> Void;
    std::map<std::string, std::vector<int>> Claims;
    for ( const CResultReport& Report : Reports )
    {
        if ( !ClaimedFromAnother( Report, Record ).empty() )
        {
            Void.insert( Report.nUserId );
            continue;
        }
        // Execute refuses a report that names a nation twice, so one report enters its player only
        // once under each nation.
        for ( const std::string& Nation : Split( Report.Nations, ',' ) )
            Claims[ Nation ].push_back( Report.nUserId );
    }
    for ( const auto& [ Nation, Claimers ] : Claims )
        if ( Claimers.size() > 1 )
            Void.insert( Claimers.begin(), Claimers.end() );
    return Void;
}

// Why the game's record does not support the result, or null when it does:
// the host stored the game at the result's turn, at a later turn at least
// once for every year since it began, and there the winner holds the
// centres that win (or each nation of a draw holds a centre).
const char* Unsupported( const std::string& Result, const std::optional<CStoredGameRecord>& Record )
{
    const std::vector<std::string> Parts = Split( Result, '|' );
    // A game without a stored record can never support a result through this check.
    if ( !Record || Parts.size() != 3 )
        return "the game's record does not show it";
    const int nTurn = std::atoi( Parts[ 0 ].c_str() );
    if ( Record->nTurn != nTurn )
        return "the host stored the game at another turn than the result's";
    // Each turn is cut down to its year before subtracting, so year boundaries count and not the
    // distance in turns. With ten turn numbers to a year, 19018 to 19020 needs one rise although
    // only two numbers lie between, and 19010 to 19053 needs four.
    if ( Record->nRises < nTurn / TURNS_OF_A_YEAR - Record->nFirstTurn / TURNS_OF_A_YEAR )
        return "the host did not store the turns up to it";
    // A nation the record does not list holds 0 centres, so it can neither win nor share a draw.
    auto CentresOf = [ & ]( const std::string& Nation ) {
        for ( const CRecordNation& Recorded : Record->Nations )
            if ( Recorded.Name == Nation )
                return Recorded.nCentres;
        return 0;
    };
    // A goal of 0 means that none is known; without the first test, 0 centres would reach it and
    // any winner would pass.
    if ( !Parts[ 1 ].empty() )
        return Record->nGoal > 0 && CentresOf( Parts[ 1 ] ) >= Record->nGoal
                   ? nullptr
                   : "the winner does not hold the centres that win in the game's record";
    for ( const std::string& Drawer : Split( Parts[ 2 ], ',' ) )
        if ( CentresOf( Drawer ) == 0 )
            return "a nation of the draw holds no centre in the game's record";
    return nullptr;
}

// Looks at this server's users first and asks the store about the other servers only when that
// finds nobody.
bool IsLoggedIn( CMetaserverApplication& App, const CString& Name )
{
    if ( App.FindUser( Name ) )
        return true;
    const int nUserId = App.GetStore().GetUserId( Name );
    return nUserId != 0 && App.GetStore().IsPresentElsewhere( nUserId, App.GetServerNumber() );
}
}

// gameresult

CGameResult::CGameResult() : TLobbyCommand( KW_gameresult, CString() ), _nIdentity( 0 ), _nTurn( 0 ) {}

CGameResult::CGameResult( int nIdentity, int nTurn, const CString& Winner, const std::vector<CString>& Drawers,
                          const std::vector<CString>& Nations, const CString& UserName )
    : TLobbyCommand( KW_gameresult, UserName ),
      _nIdentity( nIdentity ),
      _nTurn( nTurn ),
      _Winner( Winner ),
      _Drawers( Drawers ),
      _Nations( Nations )
{
}

// The keys written here are those ReadToken takes; a field added to one must be added to the
// other. The base class writes its own part first.
void CGameResult::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    Writer.WriteInt( KW_identity, _nIdentity );
    Writer.WriteInt( KW_turn, _nTurn );
    Writer.WriteString( KW_winner, _Winner );
    WriteNameList( Writer, KW_drawers, _Drawers );
    WriteNameList( Writer, KW_nations, _Nations );
}

// A key that does not come leaves its field as the constructor set it. Keys not listed here go to
// the base class, which reads what its own Write wrote.
void CGameResult::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_identity:
        Parser.ReadInt( _nIdentity );
        break;
    case KW_turn:
        Parser.ReadInt( _nTurn );
        break;
    case KW_winner:
        Parser.ReadString( _Winner );
        break;
    case KW_drawers:
        Parser.ReadStringList( _Drawers );
        break;
    case KW_nations:
        Parser.ReadStringList( _Nations );
        break;
    default:
        CMetaserverCommand::ReadToken( Parser, nKey );
        break;
    }
}

void CGameResult::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser )
        return;
    // Stays null as long as nothing speaks against the report; otherwise it holds the reason for
    // the log. The first check that fails decides, and a report refused here never reaches the
    // store.
    const char* pWrong = nullptr;
    // Sorting brings equal names next to each other, so comparing neighbours is enough to find a
    // repeat.
    auto HasTwice = []( const std::vector<CString>& Names ) {
        const std::vector<std::string> Texts = Sorted( Names );
        return std::adjacent_find( Texts.begin(), Texts.end() ) != Texts.end();
    };
    // The winner may be empty, since a draw has none; a later check requires exactly one of winner
    // and drawers to be given.
    const bool bNamesGood =
        std::all_of( _Drawers.begin(), _Drawers.end(), IsNationName ) &&
        std::all_of( _Nations.begin(), _Nations.end(), IsNationName ) && ( _Winner.IsEmpty() || IsNationName( _Winner ) );
    if ( !bNamesGood || int( _Drawers.size() ) > MAX_REPORTED_NATIONS || int( _Nations.size() ) > MAX_REPORTED_NATIONS )
        pWrong = "a nation is named so that no nation is";
    else if ( _Nations.empty() )
        pWrong = "the player played no nation";
    else if ( _Winner.IsEmpty() == _Drawers.empty() )
        pWrong = _Winner.IsEmpty() ? "neither a winner nor a draw" : "a winner and a draw";
    else if ( HasTwice( _Drawers ) || HasTwice( _Nations ) )
        pWrong = "a nation named twice";
    else if ( _nTurn < 0 )
        pWrong = "no turn";
    try
    {
        if ( !pWrong )
        {
            // Asked of the store only once the report itself makes sense, and inside the try block
            // because the store can throw.
            const std::vector<CString> Players = pApp->GetStore().GetPlayersOf( _nIdentity );
            if ( std::find( Players.begin(), Players.end(), pUser->GetName() ) == Players.end() )
                pWrong = "the player did not play it";
        }
        if ( pWrong )
        {
            MORVANE_LOG( LOG_METASERVER ) << "Refused the result of game " << _nIdentity << " reported by "
                                          << pUser->GetName() << CMetaserverApplication::From( *pUser ) << ": "
                                          << pWrong << std::endl;
            return;
        }
        const std::string Result = ResultText( _nTurn, _Winner, _Drawers );
        const std::string Nations = Joined( Sorted( _Nations ) );
        CLobbyStore& Store = pApp->GetStore();
        // A player's first report is final. Sending the same one again ends here silently, a
        // different one is logged, and neither settles the game anew.
        if ( !Store.AddResultReport( _nIdentity, pUser->GetId(), Result, Nations ) )
        {
            for ( const CResultReport& Report : Store.GetResultReports( _nIdentity ) )
                if ( Report.nUserId == pUser->GetId() && ( Report.Result != Result || Report.Nations != Nations ) )
                    MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << CMetaserverApplication::From( *pUser )
                                                  << " reported another result of game " << _nIdentity
                                                  << " than before: the first stays" << std::endl;
            return;
        }
        MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << CMetaserverApplication::From( *pUser )
                                      << " reported the result of game " << _nIdentity << ": " << Readable( Result )
                                      << ", playing " << Nations << std::endl;
        // What the others said: a disagreement is told once, as it comes.
        const std::vector<CResultReport> Reports = Store.GetResultReports( _nIdentity );
        // The same record that settling uses, so the log names the claims that settling will leave
        // out.
        const std::optional<CStoredGameRecord> Record = Store.GetGameRecord( _nIdentity );
        for ( const CResultReport& Own : Reports )
            if ( Own.nUserId == pUser->GetId() )
            {
                const std::string Taken = ClaimedFromAnother( Own, Record );
                if ( !Taken.empty() )
                    MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << " reports playing " << Taken << " in game "
                                                  << _nIdentity << ", which the game's record gives to another "
                                                  << "player: the report does not count" << std::endl;
            }
        for ( const CResultReport& Other : Reports )
        {
            if ( Other.nUserId == pUser->GetId() )
                continue;
            if ( Other.Result != Result )
                MORVANE_LOG( LOG_METASERVER ) << "The result of game " << _nIdentity << " reported by " << pUser->GetName()
                                              << " (" << Readable( Result ) << ") disagrees with " << Other.Name
                                              << "'s (" << Readable( Other.Result ) << ")" << std::endl;
            for ( const std::string& Nation : Split( Nations, ',' ) )
            {
                const std::vector<std::string> Theirs = Split( Other.Nations, ',' );
                // Only where the record knows no player for the nation do both reports fall;
                // otherwise the loop above has told of the claim that does not count.
                if ( std::find( Theirs.begin(), Theirs.end(), Nation ) != Theirs.end() &&
                     RecordedPlayerOf( Record, Nation ) == 0 )
                    MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << " and " << Other.Name << " both report playing "
                                                  << Nation << " in game " << _nIdentity
                                                  << ": neither report counts" << std::endl;
            }
        }
        // A null answer means there is nothing left to explain: the report was counted. The
        // reasons are string literals, so nobody frees them.
        if ( const char* pWaiting = SettleGameResult( *pApp, _nIdentity ) )
            MORVANE_LOG( LOG_METASERVER ) << "The result of game " << _nIdentity << " reported by " << pUser->GetName()
                                          << " is not counted: " << pWaiting << std::endl;
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to store the result of game " << _nIdentity << ". "
                                      << Exception.GetDescription() << std::endl;
    }
}

// Returns null once no report is left uncounted, otherwise the reason for the log. It may be
// called again for the same game: reports already counted are skipped.
const char* SettleGameResult( CMetaserverApplication& App, int nIdentity )
{
    CLobbyStore& Store = App.GetStore();
    const std::vector<CResultReport> Reports = Store.GetResultReports( nIdentity );
    if ( Reports.empty() )
        return "nobody reported it";
    const std::vector<CString> Players = Store.GetPlayersOf( nIdentity );
    const std::optional<CStoredGameRecord> Record = Store.GetGameRecord( nIdentity );
    const std::set<int> Doubled = ClaimingOneNation( Reports, Record );

    // The result that stands: the one counted already, else one that more
    // than half of the players reported, else the one every report gives
    // once everyone who has not reported has left the lobby.
    std::string Standing;
    // Once a result is counted it stands for good: a late report that agrees is counted without a
    // new vote or another look at the record, and one that differs cannot overturn it.
    for ( const CResultReport& Report : Reports )
        if ( Report.bCounted )
            Standing = Report.Result;
    if ( Standing.empty() )
    {
        std::map<std::string, int> Votes;
        for ( const CResultReport& Report : Reports )
            if ( !Doubled.count( Report.nUserId ) )
                ++Votes[ Report.Result ];
        // Measured against all players, not just those who reported: of 7 players 4 must agree,
        // and of 4 players 3, since exactly half is not enough. With one report per player, no two
        // results can both pass.
        for ( const auto& [ Result, nVotes ] : Votes )
            if ( 2 * nVotes > int( Players.size() ) )
                Standing = Result;
        if ( Standing.empty() )
        {
            // No votes at all means that every report was void for its claims.
            if ( Votes.size() != 1 )
                return Votes.size() > 1 ? "the players' reports disagree" : "two players claim one nation";
            for ( const CString& Player : Players )
            {
                // A void report still counts as having reported, so the game does not wait for
                // that player.
                const bool bReported = std::any_of( Reports.begin(), Reports.end(), [ & ]( const CResultReport& Report ) {
                    return Report.Name == Player;
                } );
                // Only players still in the lobby are waited for. If two of five report the same
                // and the other three are gone, the result of the two stands; while one of the
                // three is logged in, it does not.
                if ( !bReported && IsLoggedIn( App, Player ) )
                    return "waiting for the other players' reports";
            }
            Standing = Votes.begin()->first;
        }
        // A game nobody played counts only a draw of everyone.
        if ( Store.GetTurnsReported( nIdentity ) == 0 )
        {
            // With no turns reported there is no play to check a result against, so every player
            // must have reported the same draw, with a valid claim to a nation in it. One missing,
            // void or losing report is enough to refuse.
            const bool bEveryoneDrew =
                Reports.size() == Players.size() &&
                std::all_of( Reports.begin(), Reports.end(), [ & ]( const CResultReport& Report ) {
                    return Report.Result == Standing && !Doubled.count( Report.nUserId ) &&
                           OutcomeOf( Report.Result, Report.Nations ) == REPORT_DRAWN;
                } );
            if ( !bEveryoneDrew )
                return "the game was not played";
        }
        else if ( const char* pWhy = Unsupported( Standing, Record ) )
            return pWhy;
    }

    // Leaving out the counted reports keeps a player from being credited twice when a later report
    // settles the game again.
    std::vector<std::pair<int, EReportOutcome>> Outcomes;
    for ( const CResultReport& Report : Reports )
        if ( !Report.bCounted && Report.Result == Standing && !Doubled.count( Report.nUserId ) )
            Outcomes.emplace_back( Report.nUserId, OutcomeOf( Report.Result, Report.Nations ) );
    // Reached only when a result was counted before, since a result chosen just now has at least
    // one valid uncounted report behind it.
    if ( Outcomes.empty() )
        return std::any_of( Reports.begin(), Reports.end(),
                            [ & ]( const CResultReport& Report ) { return !Report.bCounted; } )
                   ? "it disagrees with the result counted"
                   : nullptr;
    // Comes before the ladder is told: if the store throws here, no calculator has been handed
    // over. Not const, because its lists are moved into the calculator below.
    CCountedResult Counted = Store.CountReports( nIdentity, Outcomes );
    std::string Whom;
    for ( const auto& [ nUserId, eOutcome ] : Outcomes )
        for ( const CResultReport& Report : Reports )
            if ( Report.nUserId == nUserId )
                Whom += ( Whom.empty() ? "" : ", " ) + std::string( Report.Name.GetCharPtr() ) + " " + OutcomeText( eOutcome );
    MORVANE_LOG( LOG_METASERVER ) << "Counted the result of game " << nIdentity << " (" << Readable( Standing )
                                  << ") as its players confirmed it: " << Whom << std::endl;
    // The application takes the calculator over. It covers only the reports counted in this call;
    // later ones bring a calculator of their own.
    App.AddResult( std::make_unique<CLadderCalculator>( Counted.nWinner, std::move( Counted.Eliminated ),
                                                        std::move( Counted.Drawers ) ) );
    return nullptr;
}

// Whether a game can settle depends on who is still logged in, so one that was waiting for a
// player may pass when asked again. A CDatabaseException is not caught here: it goes to the
// caller, and the remaining games are not tried.
void SettleGameResultsOf( CMetaserverApplication& App, int nUserId )
{
    for ( int nIdentity : App.GetStore().GetGamesAwaitingResultsOf( nUserId ) )
        if ( const char* pWaiting = SettleGameResult( App, nIdentity ) )
            MORVANE_LOG( LOG_METASERVER ) << "The result of game " << nIdentity << " is not counted: " << pWaiting
                                          << std::endl;
}
