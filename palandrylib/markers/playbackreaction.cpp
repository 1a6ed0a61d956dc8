#include "markers/playbackreaction.h"

#include <algorithm>
#include <cstdlib>

#include "adjudication/agreementconflictfinder.h"
#include "adjudication/match.h"
#include "foundation/exception.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "negotiation/conversation.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"

CReaction::CReaction( bool bSet, const CString& Key, int nSound ) : _bSet( bSet ), _Key( Key ), _nSound( nSound )
{
    MORVANE_ASSERT( !Key.IsEmpty() );
}

namespace
{
class CReactionFinder
{
public:
    CReactionFinder( const CExpression& Order, TNation* pNation, Match& Game, const CExpressionSet& Standing,
                     const TPalandryTime& Resolved )
        : _pNation( pNation ), _Game( Game ), _Standing( Standing ), _Resolved( Resolved )
    {
        CExpressionInserter Inserter( &_Context );
        Order.Accept( Inserter );
    }

    TReactionTable Find()
    {
        // The nation whose order it is shows its own mood.
        const TParticipant* pOwn = _Game.FindParticipant( _pNation );
        Add( _pNation, CReaction( true, pOwn ? pOwn->GetMoodKey() : CString( reaction::OWN_KEY ), -1 ) );
        CheckBrokenAgreement();
        CheckAgreedSupport();
        CheckAggression();
        CheckSupportGiven();
        CheckHostility();
        return std::move( _Table );
    }

private:
    std::vector<TNation*> Others() const
    {
        std::vector<TNation*> Nations;
        if ( TMap* pMap = _Game.GetMap() )
            for ( TNation* pOther : pMap->GetNations() )
                if ( pOther && pOther != _pNation && pOther != TNation::Null() )
                    Nations.push_back( pOther );
        return Nations;
    }

    bool Has( const TNation* pNation ) const
    {
        return std::any_of( _Table.begin(), _Table.end(), [pNation]( const auto& Entry ) { return Entry.first == pNation; } );
    }
    // Never replaces a nation's reaction: the first that applies decides.
    void Add( TNation* pNation, const CReaction& Reaction )
    {
        if ( pNation && pNation != TNation::Null() && !Has( pNation ) )
            _Table.emplace_back( pNation, Reaction );
    }

    // What the two nations had confirmed for the phase that was resolved.
    CExpressionSet AgreedWith( TNation* pOther ) const
    {
        CExpressionSet Agreed;
        const CStage Confirmed( CONFIRMED, nullptr );
        for ( CConversation* pConversation : _Game.GetConversations().GetAllOf( _pNation ) )
            if ( pConversation && pConversation->Contains( pOther ) )
                Agreed.AddSet( pConversation->GetExpressionSet( _Resolved, Confirmed ) );
        return Agreed;
    }

    // The province a unit or location stands in.
    static const TProvince* ProvinceOf( const TLocation* pLocation )
    {
        return pLocation ? pLocation->GetProvince() : nullptr;
    }
    // Whether an attack into the province strikes the nation: it has a unit
    // there or owns its supply centre.
    bool Strikes( const TProvince* pProvince, const TNation* pOther ) const
    {
        if ( !pProvince )
            return false;
        if ( _Standing.HasUnitInProvince( pProvince, pOther ) )
            return true;
        const auto& Centres = _Standing.GetSupplyCenterOwnerships();
        for ( int i = 0; i < Centres.GetSize(); ++i )
            if ( Centres[i].GetProvince() == pProvince && Centres[i].GetNation() == pOther )
                return true;
        return false;
    }

    // The order goes against what was agreed for the unit that gave it.
    void CheckBrokenAgreement()
    {
        for ( TNation* pOther : Others() )
        {
            const CExpressionSet Agreed = AgreedWith( pOther );
            if ( Agreed.IsEmpty() )
                continue;
            const CNationSet Pair( _pNation, pOther );
            // Only the order shown is compared: the nation's other orders
            // are not in the context, and are not missing.
            const CAgreementConflictFinder Finder( &Agreed, &_Context, &_Standing, _pNation, &Pair, false );
            if ( Finder.Find().GetCount() > 0 )
                Add( pOther, CReaction( false, CString( reaction::BROKEN_AGREEMENT_KEY ), reaction::BROKEN_AGREEMENT_SOUND ) );
        }
    }

    // A support the nation had promised: the supported power is pleased.
    void CheckAgreedSupport()
    {
        const auto& Supports = _Context.GetOffensiveSupports();
        for ( TNation* pOther : Others() )
        {
            const CExpressionSet Agreed = AgreedWith( pOther );
            for ( int i = 0; i < Supports.GetSize(); ++i )
                if ( Agreed.Contains( Supports[i] ) )
                    Add( Supports[i].GetMove().GetUnit().GetNation(),
                         CReaction( false, CString( reaction::AGREED_SUPPORT_KEY ), reaction::AGREED_SUPPORT_SOUND ) );
        }
    }

    // The nation's own unit moves against another power's unit or centre.
    void CheckAggression()
    {
        const auto& Moves = _Context.GetMoves();
        for ( TNation* pOther : Others() )
            for ( int i = 0; i < Moves.GetSize(); ++i )
                if ( Strikes( ProvinceOf( Moves[i].GetDestination() ), pOther ) )
                    Add( pOther, CReaction( false, CString( reaction::AGGRESSION_KEY ), reaction::AGGRESSION_SOUND ) );
    }

    // A support given to another power's move.
    void CheckSupportGiven()
    {
        const auto& Supports = _Context.GetOffensiveSupports();
        for ( int i = 0; i < Supports.GetSize(); ++i )
            Add( Supports[i].GetMove().GetUnit().GetNation(),
                 CReaction( false, CString( reaction::SUPPORT_GIVEN_KEY ), reaction::SUPPORT_GIVEN_SOUND ) );
    }

    // Help given to an attack on another power: a support or a convoy of a
    // move against its unit or centre.
    void CheckHostility()
    {
        std::vector<const TProvince*> Targets;
        const auto& Supports = _Context.GetOffensiveSupports();
        for ( int i = 0; i < Supports.GetSize(); ++i )
            Targets.push_back( ProvinceOf( Supports[i].GetMove().GetDestination() ) );
        const auto& Convoys = _Context.GetConvoys();
        for ( int i = 0; i < Convoys.GetSize(); ++i )
            Targets.push_back( ProvinceOf( Convoys[i].GetMove().GetDestination() ) );
        for ( TNation* pOther : Others() )
            for ( const TProvince* pProvince : Targets )
                if ( Strikes( pProvince, pOther ) )
                    Add( pOther, CReaction( false, CString( reaction::HOSTILITY_KEY ), reaction::HOSTILITY_SOUND ) );
    }

    TNation* _pNation;
    Match& _Game;
    const CExpressionSet& _Standing;
    TPalandryTime _Resolved;
    CExpressionSet _Context;
    TReactionTable _Table;
};
}

TReactionTable FindReactions( const CExpression& Order, TNation* pNation, Match& Game, const CExpressionSet& Standing,
                              const TPalandryTime& Resolved )
{
    if ( !pNation || pNation == TNation::Null() )
        return {};
    return CReactionFinder( Order, pNation, Game, Standing, Resolved ).Find();
}

TReactionTable StrongAttackReaction( TNation* pNation )
{
    TReactionTable Table;
    if ( pNation && pNation != TNation::Null() )
        Table.emplace_back( pNation, CReaction( false, CString( reaction::STRONG_ATTACK_KEY ), reaction::STRONG_ATTACK_SOUND ) );
    return Table;
}
