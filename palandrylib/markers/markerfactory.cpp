/*
 * Chooses the marker class for an expression by double dispatch. Create passes itself to Accept,
 * the expression calls back the Visit for its own class, and that Visit leaves a new marker in
 * _pMade, which the caller receives and has to own. Standing and dislodged units have marker
 * classes of their own; the other kinds handled here share COrderMarker.
 */
#include "markers/markerfactory.h"

#include "markers/ordermarker.h"
#include "markers/unitmarker.h"
#include "negotiation/expressions.h"

CMapMarker* CMarkerFactory::Create( const CExpression& Expression )
{
    // Cleared so that an expression for which no Visit here runs yields null, not the marker of
    // the previous call, which already belongs to that caller.
    _pMade = nullptr;
    Expression.Accept( *this );
    return _pMade;
}

void CMarkerFactory::Visit( const CBounceExpression& e ) { _pMade = new COrderMarker( _pGui, e ); }
void CMarkerFactory::Visit( const CDemilitarizedExpression& e ) { _pMade = new COrderMarker( _pGui, e ); }
void CMarkerFactory::Visit( const CDisbandExpression& e ) { _pMade = new COrderMarker( _pGui, e ); }
void CMarkerFactory::Visit( const CBuildExpression& e ) { _pMade = new COrderMarker( _pGui, e ); }
void CMarkerFactory::Visit( const CRetreatExpression& e ) { _pMade = new COrderMarker( _pGui, e ); }
void CMarkerFactory::Visit( const CConvoyExpression& e ) { _pMade = new COrderMarker( _pGui, e ); }
void CMarkerFactory::Visit( const CHoldExpression& e ) { _pMade = new COrderMarker( _pGui, e ); }
void CMarkerFactory::Visit( const CDefensiveSupportExpression& e ) { _pMade = new COrderMarker( _pGui, e ); }
void CMarkerFactory::Visit( const COffensiveSupportExpression& e ) { _pMade = new COrderMarker( _pGui, e ); }
void CMarkerFactory::Visit( const CMoveExpression& e ) { _pMade = new COrderMarker( _pGui, e ); }
void CMarkerFactory::Visit( const CDislodgedUnitExpression& e ) { _pMade = new CDislodgedUnitMarker( _pGui, e ); }
void CMarkerFactory::Visit( const CUnitExpression& e ) { _pMade = new CUnitMarker( _pGui, e ); }
