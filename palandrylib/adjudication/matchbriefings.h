#ifndef PALANDRY_ADJUDICATION_MATCHBRIEFINGS_H
#define PALANDRY_ADJUDICATION_MATCHBRIEFINGS_H

// CMatchBriefings: the four window texts a match's document carries, the
// opening briefing and those of a win, a loss and a draw. The match keeps
// them with its document; the screens show them through the scene they
// give (CBriefing::Show).

#include <memory>

class CBriefing;
class CParser;
class CWriter;

class CMatchBriefings
{
public:
    CMatchBriefings();
    ~CMatchBriefings();
    CMatchBriefings( const CMatchBriefings& ) = delete;
    CMatchBriefings& operator=( const CMatchBriefings& ) = delete;

    CBriefing& GetOpening() const { return *_pOpening; }
    CBriefing& GetWin() const { return *_pWin; }
    CBriefing& GetLose() const { return *_pLose; }
    CBriefing& GetDraw() const { return *_pDraw; }

    // The document's `briefing`, `win`, `draw` and `lose` blocks; ReadToken
    // reads one of them and says whether the key was one.
    void Write( CWriter& Writer ) const;
    bool ReadToken( CParser& Parser, int nKey );

private:
    std::unique_ptr<CBriefing> _pOpening;
    std::unique_ptr<CBriefing> _pWin;
    std::unique_ptr<CBriefing> _pLose;
    std::unique_ptr<CBriefing> _pDraw;
};

#endif
