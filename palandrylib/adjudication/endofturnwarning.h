#ifndef PALANDRY_ADJUDICATION_ENDOFTURNWARNING_H
#define PALANDRY_ADJUDICATION_ENDOFTURNWARNING_H

// What a nation has left undone or in conflict when it ends its turn: its
// units (or dislodged units) without orders, whether it could still build,
// the conflicts of its orders with each of its agreements and the disbands
// the game will make for it.

#include <vector>

#include "negotiation/expressionset.h"
#include "adjudication/agreementconflictfinder.h"

class CEndOfTurnWarning : public CExpressionSet
{
public:
    // Nothing left undone.
    CEndOfTurnWarning();
    CEndOfTurnWarning( const CExpressionSet& Unordered, bool bUnusedBuilds,
                       const std::vector<CAgreementConflict>& AgreementConflicts,
                       const CExpressionSet& AutomaticDisbands );
    ~CEndOfTurnWarning() override;

    const CExpressionSet& GetUnorderedSet() const { return *this; }
    const CExpressionSet& GetAutomaticDisbands() const { return _AutomaticDisbands; }
    bool HasUnusedBuilds() const { return _bUnusedBuilds; }
    const std::vector<CAgreementConflict>& GetAgreementConflicts() const { return _AgreementConflicts; }

    // Anything to say: spare builds, units without orders, any conversation
    // of the nation (with or without conflicts), automatic disbands.
    bool HasWarnings() const;
    // The text of the confirmation, in the screen's language: the broken
    // agreements, then the units without orders (or the dislodged ones
    // without retreats, or else the automatic disbands and the spare
    // builds), then a line break and the closing question.
    CString ComposeText() const;

private:
    CExpressionSet _AutomaticDisbands;
    bool _bUnusedBuilds;
    std::vector<CAgreementConflict> _AgreementConflicts;
};

#endif
