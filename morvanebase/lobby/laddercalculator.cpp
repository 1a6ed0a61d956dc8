#include "lobby/laddercalculator.h"

#include <cmath>
#include <utility>

#include "foundation/log.h"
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
    if ( _nWinner != -1 )
    {
        for ( int nLoser : _Eliminated )
            UpdatePair( Store, _nWinner, nLoser, 1.0 );
        return;
    }
    for ( size_t nFirst = 0; nFirst < _Drawers.size(); ++nFirst )
    {
        for ( size_t nSecond = nFirst + 1; nSecond < _Drawers.size(); ++nSecond )
            UpdatePair( Store, _Drawers[ nFirst ], _Drawers[ nSecond ], 0.5 );
        for ( int nLoser : _Eliminated )
            UpdatePair( Store, _Drawers[ nFirst ], nLoser, 1.0 );
    }
}

void CLadderCalculator::UpdatePair( CLobbyStore& Store, int nA, int nB, double fScore )
{
    int nScoreA = 0;
    int nScoreB = 0;
    try
    {
        nScoreA = Store.GetScore( nA );
        nScoreB = Store.GetScore( nB );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to get userrating for " << nA << " or " << nB << ": "
                                      << Exception.GetDescription() << std::endl;
        return;
    }
    const double fRatingA = nScoreA * 0.0001;
    const double fRatingB = nScoreB * 0.0001;
    const double fChange = ( fScore - Expectation( fRatingA - fRatingB, _fScale ) ) * _fChangeFactor;
    try
    {
        CDatabaseTransaction Transaction( Store.GetDatabase() );
        Store.SetScore( nA, static_cast<int>( ( fRatingA + fChange ) * 10000.0 ) );
        Store.SetScore( nB, static_cast<int>( ( fRatingB - fChange ) * 10000.0 ) );
        Transaction.Commit();
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to store userrating for " << nA << " and " << nB << ": "
                                      << Exception.GetDescription() << std::endl;
    }
}
