#ifndef MORVANE_LOBBY_LADDERCALCULATOR_H
#define MORVANE_LOBBY_LADDERCALCULATOR_H

// The rating work of one finished game, queued by the status report and run
// by the server's idle step. Ratings are ladder scores x 0.0001, compared
// pairwise through a logistic expectation: the winner against each loser,
// or without a winner each pair of drawing players at half a point and each
// drawing player against each loser. The change factor is 0, so ratings
// stay as stored; the counters of the ladder rows are what moves.

#include <vector>

class CLobbyStore;

class CLadderCalculator
{
public:
    CLadderCalculator( int nWinner, std::vector<int> Eliminated, std::vector<int> Drawers );

    // Applies the result pair by pair in one transaction, the players'
    // rows locked in id order for it: server processes that share the
    // database and count results with a player in common lose no change.
    // A result whose scores cannot be read or written is logged and left.
    void ProcessResult( CLobbyStore& Store );
    // The change of a scored S (1 a win, 0.5 a draw) against b, in
    // ladder-score units.
    int PairChange( int nScoreA, int nScoreB, double fScore ) const;
    // How far one game moves the ratings (0 unless set).
    void SetChangeFactor( double fFactor ) { _fChangeFactor = fFactor; }
    // The expected score of the first player, 1 / (1 + e^(-difference / scale)).
    static double Expectation( double fDifference, double fScale );

    int GetWinner() const { return _nWinner; }
    const std::vector<int>& GetEliminated() const { return _Eliminated; }
    const std::vector<int>& GetDrawers() const { return _Drawers; }

private:
    double _fScale;
    double _fChangeFactor;
    int _nWinner;
    std::vector<int> _Eliminated;
    std::vector<int> _Drawers;
};

#endif
