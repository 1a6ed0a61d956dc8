#include "gameworld/gameworld.h"

#include <chrono>
#include <memory>
#include <vector>

#include "adjudication/match.h"
#include "foundation/log.h"
#include "gamemodel/palandrytime.h"
#include "negotiation/expressions.h"
#include "negotiation/language.h"
#include "negotiation/mapref.h"
#include "system/systemconfig.h"

namespace
{
std::vector<CGameWorld*>& Worlds()
{
    static std::vector<CGameWorld*> s_Worlds;
    return s_Worlds;
}

TMap* FindSessionMap( const CString& SessionName )
{
    CGameWorld* pWorld = GetGameWorld( SessionName );
    return pWorld && pWorld->GetMatch() ? pWorld->GetMatch()->GetOrderSet().GetMap() : nullptr;
}
}

CGameWorld* GetGameWorld( const CString& SessionName )
{
    for ( CGameWorld* pWorld : Worlds() )
        if ( pWorld->GetSessionName() == SessionName )
            return pWorld;
    return nullptr;
}

CGameWorld::CGameWorld( const CString& SessionName, Match* pMatch )
    : _SessionName( SessionName ), _pMatch( pMatch ), _bResolutionPending( false ), _bResolving( false )
{
    if ( CSystemConfig* pConfig = GetSystemConfig() )
        pConfig->SetThreadString( CString( "SessionName" ), _SessionName );
    if ( _pMatch )
    {
        _pMatch->GetOrderSetObservable().AddListener( this );
        // A game loaded while a resolution was being watched goes on with
        // that resolution.
        _bResolutionPending = _pMatch->GetTurn().GetPhaseKind() == TPalandryTime::RESOLUTION_KIND;
    }
    Worlds().push_back( this );
    SetSessionMapLookup( &FindSessionMap );
}

CGameWorld::~CGameWorld()
{
    std::vector<CGameWorld*>& All = Worlds();
    for ( size_t i = 0; i < All.size(); ++i )
        if ( All[ i ] == this )
        {
            All.erase( All.begin() + static_cast<long>( i ) );
            break;
        }
    if ( _pMatch )
        _pMatch->GetOrderSetObservable().RemoveListener( this );
    delete _pMatch;
}

TOrderSet& CGameWorld::GetOrderSet()
{
    return _pMatch->GetOrderSet();
}

void CGameWorld::SetResolveReadiness( const TPlayer* pPlayer, bool bReady )
{
    if ( !_pMatch )
        return;
    _pMatch->SetReadyToResolve( pPlayer, bReady );
    if ( _pMatch->AreAllReadyToResolve() )
    {
        ResolvePhase();
        _pMatch->ClearReadyToResolve();
    }
}

void CGameWorld::SetResolveDone( const TPlayer* pPlayer, bool bDone )
{
    if ( !_pMatch )
        return;
    _pMatch->SetResolveReady( pPlayer, bDone );
    if ( _pMatch->AreAllResolveReady() && _bResolutionPending )
    {
        const auto Start = std::chrono::steady_clock::now();
        ApplyPendingResolution();
        const auto Taken = std::chrono::duration_cast<std::chrono::microseconds>( std::chrono::steady_clock::now() - Start );
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Apply resolve took " << Taken.count() / 1000.0 << " ms";
        _pMatch->ClearResolveReady();
    }
}

void CGameWorld::ResolvePhase()
{
    _pMatch->Resolve();
    _bResolutionPending = true;
}

void CGameWorld::ApplyPendingResolution()
{
    _bResolutionPending = false;
    _pMatch->ApplyResolveAndPassOver();
}

void CGameWorld::AddExpression( const TPalandryTime& Turn, const CStage& Stage, const CNationSet& Recipients,
                                const CExpression& Expression )
{
    if ( !_pMatch )
        return;
    CExpressionSet& Set = _pMatch->GetExpressionSet( Turn, Stage, Recipients );
    if ( TProvince* pProvince = Expression.GetUnitProvince() )
        if ( const CExpression* pOld = Set.FindOrderInProvince( pProvince ) )
        {
            std::unique_ptr<CExpression> pCopy( pOld->Clone() );
            _pMatch->RemoveExpression( *pCopy, Turn, Stage, Recipients );
        }
    if ( Stage.GetStage() == CStage::TRUTH )
        Expression.AddToOrderSet( _pMatch->GetOrderSet() );
    _pMatch->AddExpression( Expression, Turn, Stage, Recipients );
}

void CGameWorld::OnChanged() {}

void CGameWorld::OnReadyToResolve()
{
    if ( !_pMatch || _bResolving )
        return;
    _bResolving = true;
    ResolvePhase();
    _bResolving = false;
}

void CGameWorld::OnReadyToResolveRetreats() {}
