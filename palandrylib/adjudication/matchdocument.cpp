/*
 * Turns a match into a text document and back, working directly on the match's members. Load feeds
 * the entries through ReadToken, the end of the outermost block hands over to the match's OnRead,
 * and the finished world is checked only if no error was recorded. Errors gather in the parser and
 * decide the result at the end. The order of entries matters: participants, memories and
 * statements use the map, so its entry has to come before theirs. Clone is a save into memory
 * followed by a load, so a copy gets what the document carries.
 */
#include "adjudication/matchdocument.h"

#include <algorithm>
#include <exception>

#include "adjudication/match.h"
#include "adjudication/matchvalidation.h"
#include "adjudication/standardvictorycondition.h"
#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/token.h"
#include "foundation/writer.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "negotiation/mapref.h"
#include "system/systemconfig.h"

namespace
{
const char* const MAP_SYMBOL = "Map";

// Shared by all documents and not deleted here. While it is null, `game` entries are skipped.
CCreator* s_pGameRecordCreator = nullptr;

bool IsValidNationIndex( const TNation* pNation )
{
    if ( !pNation )
        return false;
    int nIndex = GetNationIndex( pNation );
    // Valid indices run from 0 to MAX_NO_OF_NATIONS - 1; MAX_NO_OF_NATIONS itself is already out
    // of range.
    return nIndex >= 0 && nIndex < MAX_NO_OF_NATIONS;
}

// The map's names resolve while an entry is read: the symbol is added for
// the read unless the caller has one, and taken away again however the read
// ends.
class CMapSymbolScope
{
public:
    CMapSymbolScope( CParser& Parser, TMap* pMap ) : _Symbols( Parser.GetSymbols() )
    {
        if ( !_Symbols.Contains( CString( MAP_SYMBOL ) ) )
        {
            _Symbols.Add( CString( MAP_SYMBOL ), pMap );
            _bAdded = true;
        }
    }
    ~CMapSymbolScope()
    {
        // Only a symbol added by this scope is taken away; one that ReadMap registered has to
        // outlast the entry.
        if ( _bAdded )
            _Symbols.Remove( CString( MAP_SYMBOL ) );
    }
    CMapSymbolScope( const CMapSymbolScope& ) = delete;
    CMapSymbolScope& operator=( const CMapSymbolScope& ) = delete;

private:
    CSymbolTable& _Symbols;
    bool _bAdded = false;
};

CString SessionName()
{
    CSystemConfig* pConfig = GetSystemConfig();
    return pConfig ? pConfig->GetThreadString( CString( "SessionName" ) ) : CString();
}
}

CMatchDocument::CMatchDocument( Match& Game ) : _Game( Game ) {}

void CMatchDocument::SetGameRecordCreator( CCreator* pCreator )
{
    s_pGameRecordCreator = pCreator;
}

// ---------------------------------------------------------------------------
// Whole documents

bool CMatchDocument::Load( CParser& Parser, CString* pErrors )
{
    try
    {
        Read( Parser );
    }
    catch ( const CException& Exception )
    {
        // Exceptions become parser errors, so they reach the caller by the same text and return
        // value as errors recorded while reading.
        Parser.AddError( Exception.GetDescription(), CString() );
    }
    catch ( const std::exception& Exception )
    {
        Parser.AddError( CString( Exception.what() ), CString() );
    }
    // The check expects a match that was read whole, so it is left out after an error. It can
    // record errors of its own, which is why the parser is asked a second time below.
    if ( Parser.HasNoErrors() )
        CheckMatchWorld( _Game, Parser );
    if ( Parser.HasNoErrors() )
        return true;
    CString Errors = Parser.GetErrorText();
    MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Match: the document has reading errors and is not loaded:\n" << Errors;
    if ( pErrors )
        *pErrors = Errors;
    return false;
}

Match* CMatchDocument::LoadFile( const CString& FileName, TMapRepository* pMapRepository,
                                 TPlayerRepository* pPlayerRepository, CString* pErrors )
{
    CLexer* pLexer = nullptr;
    try
    {
        pLexer = new CTextLexer( FileName );
    }
    catch ( const CException& Exception )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Match: cannot open " << FileName << ": " << Exception.GetDescription();
        if ( pErrors )
            *pErrors = Exception.GetDescription();
        return nullptr;
    }
    CParser Parser( pLexer, SessionName() );
    Match* pMatch = new Match( pMapRepository, pPlayerRepository );
    // The map check runs only on a match that loaded. If either step fails the match is deleted
    // here; otherwise it passes to the caller, who has to delete it.
    if ( !pMatch->GetDocument().Load( Parser, pErrors ) || !CheckMatchHasMap( *pMatch, pErrors ) )
    {
        delete pMatch;
        return nullptr;
    }
    return pMatch;
}

void CMatchDocument::Save( CWriter& Writer ) const
{
    // The entries end up inside a `scenario` block, so loading such a document comes back through
    // the KW_scenario case of ReadToken, one level further in.
    Writer.WriteObject( KW_scenario, *this );
}

Match* CMatchDocument::Clone() const
{
    CBlob Buffer;
    {
        // The inner braces end the writer's life before the buffer is read, so that nothing it
        // still holds is missing from the text.
        CWriter Writer( new CMemoryFile( &Buffer, true, FILE_MODE_TEXT ) );
        Save( Writer );
    }
    // The copy works with the same repositories as the original, so map and player names are
    // looked up in the same place.
    Match* pCopy = new Match( _Game._pMapRepository, _Game._pPlayerRepository );
    CParser Parser( new CTextLexer( new CMemoryFile( &Buffer, false, FILE_MODE_TEXT ) ), SessionName() );
    // A copy that cannot be read back is dropped, so callers have to expect null; otherwise the
    // new match is theirs to delete.
    if ( !pCopy->GetDocument().Load( Parser ) )
    {
        delete pCopy;
        return nullptr;
    }
    return pCopy;
}

// ---------------------------------------------------------------------------
// The entries

void CMatchDocument::WriteBlock( CWriter& Writer ) const
{
    const Match& Game = _Game;
    Writer.BeginBlock();
    Writer.WriteString( KW_name, Game._Name );
    Writer.WriteObject( KW_turn, Game._Time );
    Writer.WriteString( KW_picture, Game._Picture );
    Writer.WriteString( KW_description, Game._Description );
    Writer.WriteInt( KW_visual_start_year, Game._nVisualStartYear );
    // Has to stay ahead of the participants, the memories and the conversations: reading those
    // uses Game._pMap, which this entry sets.
    Writer.WriteString( KW_map, Game._MapName );
    Writer.WriteString( KW_rules, Game._Rules );
    Writer.WriteInt( KW_difficulty, Game._nDifficulty );
    Game._PhaseSeconds.Write( Writer );
    Game._Briefings.Write( Writer );
    // The victory condition, the participant set and the game record are written only when
    // present; a document without them leaves the reading match's own members as they are.
    if ( Game._pVictoryCondition )
        Writer.WriteObject( KW_victoryCondition, *Game._pVictoryCondition );
    if ( Game._pParticipantSet )
        Writer.WriteObject( KW_participant_set, *Game._pParticipantSet );
    if ( Game._pGameRecord )
        Writer.WriteObject( KW_game, *Game._pGameRecord );
    Game._ComputerMemories.Write( Writer, Game._pMap );
    Game._Conversations.Write( Writer );
    Writer.EndBlock();
}

void CMatchDocument::ReadToken( CParser& Parser, int nKey )
{
    Match& Game = _Game;
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( Game._Name, true );
        break;
    case KW_picture:
        Parser.ReadString( Game._Picture, true );
        break;
    case KW_description:
        Parser.ReadString( Game._Description, true );
        break;
    case KW_rules:
        Parser.ReadString( Game._Rules, true );
        break;
    case KW_difficulty:
        Parser.ReadInt( Game._nDifficulty );
        break;
    case KW_visual_start_year:
        Parser.ReadInt( Game._nVisualStartYear );
        break;
    case KW_turn:
        ReadBlockValue( Parser, Game._Time );
        break;
    case KW_victoryCondition:
        // Created at the first such entry; a further one reads into the same object.
        if ( !Game._pVictoryCondition )
            Game._pVictoryCondition = new TStandardVictoryCondition();
        ReadBlockValue( Parser, *Game._pVictoryCondition );
        break;
    case KW_game:
        // The value still has to be consumed, or the parser would go on to take its contents for
        // entries of the match.
        if ( !s_pGameRecordCreator )
        {
            Parser.SkipValue();
            break;
        }
        if ( CPersistent* pRecord = s_pGameRecordCreator->Create( Parser, nKey ) )
        {
            // The former record is deleted only once its replacement exists, so a creator that
            // returns null leaves it in place.
            delete Game._pGameRecord;
            Game._pGameRecord = pRecord;
            ReadBlockValue( Parser, *Game._pGameRecord );
        }
        break;
    case KW_participant_set:
        ReadParticipantSet( Parser );
        break;
    case KW_map:
        ReadMap( Parser );
        break;
    case KW_ai_memories:
        Game._ComputerMemories.Read( Parser, Game._pMap );
        break;
    case KW_truth:
        ReadBlockValue( Parser, Game.GetTruth() );
        break;
    case KW_expression:
    case KW_suggestion_seen:
    {
        const CMapSymbolScope MapNames( Parser, Game._pMap );
        // Both labels are keys the conversations know, so the returned value needs no test.
        Game._Conversations.ReadToken( Parser, nKey );
        break;
    }
    case KW_scenario:
        // The entries of the inner block belong to this match; the board is
        // built once, when the outer block ends.
        ++_nNestedReads;
        ReadBlockValue( Parser, *this );
        --_nNestedReads;
        // A block that runs into the end of the data was cut short.
        if ( Parser.GetCurrentToken().GetKind() != TOKEN_CLOSE_BRACE )
            Parser.AddError( CString( "Unexpected end of data" ), CString() );
        break;
    // The phase times are asked first, then the briefings; the first that knows the key reads its
    // value, and the other is not asked.
    default:
        // Recorded as unexpected and skipped: a document with an entry the
        // match does not know (a misspelt key) is reported, not half read.
        if ( !Game._PhaseSeconds.ReadToken( Parser, nKey ) && !Game._Briefings.ReadToken( Parser, nKey ) )
            CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

void CMatchDocument::ReadMap( CParser& Parser )
{
    Match& Game = _Game;
    CString Name;
    if ( !Parser.ReadString( Name ) )
        return;
    Game._MapName = Name;
    // A match that never had a map writes an empty name; it stays on the
    // shared empty map.
    if ( Name.IsEmpty() )
        return;
    if ( !Game._pMapRepository )
    {
        Parser.AddError( CString( "No map repository for map" ), Name );
        return;
    }
    // A game on another map than the one it names cannot be played.
    const std::vector<TMapDefinition*>& Definitions = Game._pMapRepository->GetDefinitions();
    const bool bKnown = std::any_of( Definitions.begin(), Definitions.end(),
                                     [ & ]( const TMapDefinition* pDefinition ) { return pDefinition->GetName() == Name; } );
    // The repository is asked for a map only if one of its definitions has exactly this name. Any
    // other name leaves pMap null and is reported as unknown.
    TMap* pMap = bKnown ? Game._pMapRepository->GetMap( Game._MapName ) : nullptr;
    if ( !pMap )
    {
        Parser.AddError( CString( "Unknown map" ), Name );
        return;
    }
    CSymbolTable& Symbols = Parser.GetSymbols();
    TMap* pRegistered = Symbols.GetObject<TMap>( CString( MAP_SYMBOL ) );
    // Naming the same map again passes. A symbol that is present but gives no map also counts as
    // different, since pRegistered is then null and pMap is not.
    if ( Symbols.Contains( CString( MAP_SYMBOL ) ) && pRegistered != pMap )
    {
        // Names already read belong to the first map; mixing two maps in one
        // match cannot be read.
        Parser.AddError( CString( "A second map" ), Name );
        return;
    }
    Game._pMap = pMap;
    if ( !Game._MapRestriction.empty() )
    {
        TProvinceNameList Restriction( Game._MapRestriction.begin(), Game._MapRestriction.end() );
        // The map is added under its plain name, so this has to come before the loop lengthens
        // _MapName. Plain name X with the provinces a and b becomes Xab, and that is the name
        // FindDefinition is given below.
        Game._pMapRepository->AddMap( CString( "gfx//Map//" ) + Game._MapName, &Restriction );
        for ( const CString& Province : Game._MapRestriction )
            Game._MapName += Province;
    }
    Game._pMapDefinition = Game._pMapRepository->FindDefinition( Game._MapName );
    // Stays registered after this entry, so later entries find the names and CMapSymbolScope adds
    // nothing of its own.
    if ( !pRegistered )
        Symbols.Add( CString( MAP_SYMBOL ), Game._pMap );
    for ( TNation* pNation : Game._pMap->GetNations() )
    {
        // Reported without ending the loop, so that one read names each nation that is out of
        // range; such a nation gets no computer memory started.
        if ( !IsValidNationIndex( pNation ) )
        {
            Parser.AddError( CString( "Nation index out of range" ), pNation->GetName() );
            continue;
        }
        Game._ComputerMemories.Start( pNation );
    }
    // The conversations every game has (all nations, then each nation
    // alone) are made here, before any statement is read, so that they
    // stand in the same place whether a game was read from its scenario or
    // from a save that left one of them out because it was still empty.
    Game._Conversations.Get( Game.GetAllNations() );
    for ( TNation* pNation : Game._pMap->GetNations() )
        Game._Conversations.Get( CNationSet( pNation ) );
}

void CMatchDocument::ReadParticipantSet( CParser& Parser )
{
    Match& Game = _Game;
    delete Game._pParticipantSet;
    // Takes the map as it stands at this moment; a `map` entry that came later would not reach
    // this set.
    Game._pParticipantSet = new TParticipantSet( Game._pMap, Game._pPlayerRepository );
    if ( !ReadBlockValue( Parser, *Game._pParticipantSet ) )
        return;
    // Deleted before the list is overwritten, while the match can still reach them.
    Game.DeleteParticipants();
    Game._Participants = Game._pParticipantSet->BuildParticipants();
}

void CMatchDocument::OnEnd()
{
    // The end of an inner `scenario` block arrives here too. Its count is 1 then, so nothing is
    // built; when the outer block ends the count is back at 0 and OnRead runs, once and with all
    // entries in place.
    if ( _nNestedReads > 0 )
        return;
    _Game.OnRead();
}
