#include "lobby/laddercalculator.h"

#include <cmath>
#include <map>
#include <utility>

#include "foundation/log.h"
#include "lobby/database.h"
#include "lobby/lobbystore.h"

CLadderCalculator::CLadderCalculator( int nWinner, std::vector<int> Eliminated, std::vector<int> Drawers )
    : _fScale( 1.0 ),
      _fChangeFactor( 0.0 ),
      _nWinner( nWinner ),
      _Eliminated( std::move( Eliminated ) ),
      _Drawers( std::move( Drawers ) )
{
}

double CLadderCalculator::Expectation( double fDifference, double fScale )
{
    return 1.0 / ( 1.0 + std::exp( -fDifference / fScale ) );
}

void CLadderCalculator::ProcessResult( CLobbyStore& Store )
{
    struct CPair
    {
        int nA, nB;
        double fScore;
    };
    std::vector<CPair> Pairs;
    if ( _nWinner != -1 )
        for ( int nLoser : _Eliminated )
            Pairs.push_back( { _nWinner, nLoser, 1.0 } );
    else
        for ( size_t nFirst = 0; nFirst < _Drawers.size(); ++nFirst )
        {
            for ( size_t nSecond = nFirst + 1; nSecond < _Drawers.size(); ++nSecond )
                Pairs.push_back( { _Drawers[ nFirst ], _Drawers[ nSecond ], 0.5 } );
            for ( int nLoser : _Eliminated )
                Pairs.push_back( { _Drawers[ nFirst ], nLoser, 1.0 } );
        }
    if ( Pairs.empty() )
        return;
    std::map<int, int> Scores;
    for ( const CPair& Pair : Pairs )
        Scores[ Pair.nA ] = Scores[ Pair.nB ] = 0;
    try
    {
        CDatabaseTransaction Transaction( Store.GetDatabase() );
        // In id order, so that two results never wait for each other.
        for ( auto& [ nUser, nScore ] : Scores )
            nScore = Store.LockScore( nUser );
        const std::map<int, int> Before = Scores;
        for ( const CPair& Pair : Pairs )
        {
            const int nChange = PairChange( Scores[ Pair.nA ], Scores[ Pair.nB ], Pair.fScore );
            Scores[ Pair.nA ] += nChange;
            Scores[ Pair.nB ] -= nChange;
        }
        for ( const auto& [ nUser, nScore ] : Scores )
            if ( nScore != Before.at( nUser ) )
                Store.SetScore( nUser, nScore );
        Transaction.Commit();
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to store the ratings of a result: " << Exception.GetDescription()
                                      << std::endl;
    }
}

int CLadderCalculator::PairChange( int nScoreA, int nScoreB, double fScore ) const
{
    const double fRatingA = nScoreA * 0.0001;
    const double fRatingB = nScoreB * 0.0001;
    const double fChange = ( fScore - Expectation( fRatingA - fRatingB, _fScale ) ) * _fChangeFactor;
    return static_cast<int>( fChange * 10000.0 );
}
