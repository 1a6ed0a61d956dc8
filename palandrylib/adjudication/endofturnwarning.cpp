#include "adjudication/endofturnwarning.h"

CEndOfTurnWarning::CEndOfTurnWarning() : _bUnusedBuilds( false ) {}

CEndOfTurnWarning::CEndOfTurnWarning( const CExpressionSet& Unordered, bool bUnusedBuilds,
                                      const std::vector<CAgreementConflict>& AgreementConflicts,
                                      const CExpressionSet& AutomaticDisbands )
    : CExpressionSet( Unordered ), _AutomaticDisbands( AutomaticDisbands ), _bUnusedBuilds( bUnusedBuilds ),
      _AgreementConflicts( AgreementConflicts )
{
}

CEndOfTurnWarning::~CEndOfTurnWarning() {}
