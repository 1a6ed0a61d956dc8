/*
 * Decides from a world state and the participants whether a match is over, which nation has won
 * and who shares a draw. IsMet, GetWinner and GetDrawParticipants work independently: none calls
 * another, so a caller combines the answers. The centre goal and the objective are loaded and
 * saved under their keywords, and other keys go to the base class.
 */
#include "adjudication/standardvictorycondition.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"

TStandardVictoryCondition::TStandardVictoryCondition() : _bAllowDraw( true ), _nCentersForVictory( 0 )
{
}

TStandardVictoryCondition::TStandardVictoryCondition( int nCentersForVictory, bool bAllowDraw,
                                                      const CExpressionSet& Objective )
    : _bAllowDraw( bAllowDraw ), _nCentersForVictory( nCentersForVictory ), _ExpressionSet( Objective )
{
}

TStandardVictoryCondition::~TStandardVictoryCondition()
{
}

void TStandardVictoryCondition::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteInt( KW_supply_centers_for_victory, _nCentersForVictory );
    Writer.WriteObject( KW_truth, _ExpressionSet );
}

void TStandardVictoryCondition::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_supply_centers_for_victory:
        Parser.ReadInt( _nCentersForVictory );
        break;
    case KW_truth:
        Parser.ReadObject( _ExpressionSet );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

bool TStandardVictoryCondition::IsObjectiveMet( const CExpressionSet& WorldState ) const
{
    // An empty set is a subset of any world state, so without the first test a condition that has
    // no objective would be met at once.
    return !_ExpressionSet.IsEmpty() && WorldState.IsSubset( _ExpressionSet );
}

bool TStandardVictoryCondition::IsMet( const std::vector<TParticipant*>& Participants,
                                       const CExpressionSet& WorldState ) const
{
    // The objective is consulted only when there is no centre goal.
    if ( !HasCenterGoal() && IsObjectiveMet( WorldState ) )
        return true;
    // A draw needs a non-empty list, and one refusal rules it out. The loop goes on after a
    // refusal because a later participant may have reached the centre goal.
    bool bDraw = !Participants.empty();
    for ( const TParticipant* pParticipant : Participants )
    {
        if ( !pParticipant )
            continue;
        if ( HasCenterGoal() && WorldState.GetNoOfSupplyCenters( pParticipant->GetNation() ) >= _nCentersForVictory )
            return true;
        if ( !pParticipant->AcceptsDraw() )
            bDraw = false;
    }
    return bDraw && _bAllowDraw;
}

TNation* TStandardVictoryCondition::GetWinner( TMap* pMap, const CExpressionSet& WorldState ) const
{
    if ( !pMap || !HasCenterGoal() )
        return nullptr;
    // The nations come from the map here, not from the participants as in IsMet.
    for ( TNation* pNation : pMap->GetNations() )
        if ( WorldState.GetNoOfSupplyCenters( pNation ) >= _nCentersForVictory )
            return pNation;
    return nullptr;
}

CList<TParticipant*> TStandardVictoryCondition::GetDrawParticipants( const std::vector<TParticipant*>& Participants,
                                                                     const CExpressionSet& WorldState ) const
{
    CList<TParticipant*> Result;
    // Accepting is not enough: a participant left without a centre has no share in the draw.
    for ( TParticipant* pParticipant : Participants )
        if ( pParticipant && pParticipant->AcceptsDraw() &&
             WorldState.GetNoOfSupplyCenters( pParticipant->GetNation() ) > 0 )
            Result.AddTail( pParticipant );
    return Result;
}
