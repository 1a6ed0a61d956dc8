/*
 * Reads and writes the four briefings of a match as separate keyed blocks; the objects exist from
 * construction on, so reading fills them in place and the accessors can dereference them without a
 * check.
 */
#include "adjudication/matchbriefings.h"

#include "adjudication/briefing.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "negotiation/mapref.h"

CMatchBriefings::CMatchBriefings()
    : _pOpening( std::make_unique<CBriefing>() ), _pWin( std::make_unique<CBriefing>() ),
      _pLose( std::make_unique<CBriefing>() ), _pDraw( std::make_unique<CBriefing>() )
{
}

// Defined here, where CBriefing is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
CMatchBriefings::~CMatchBriefings() = default;

void CMatchBriefings::Write( CWriter& Writer ) const
{
    Writer.WriteObject( KW_briefing, *_pOpening );
    Writer.WriteObject( KW_win, *_pWin );
    Writer.WriteObject( KW_draw, *_pDraw );
    Writer.WriteObject( KW_lose, *_pLose );
}

bool CMatchBriefings::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_briefing:
        ReadBlockValue( Parser, *_pOpening );
        return true;
    case KW_win:
        ReadBlockValue( Parser, *_pWin );
        return true;
    case KW_lose:
        ReadBlockValue( Parser, *_pLose );
        return true;
    case KW_draw:
        ReadBlockValue( Parser, *_pDraw );
        return true;
    default:
        return false;
    }
}
