/*
 * Carries a change of the turn timer through a session as an order. The phase size is written and
 * read under one keyword; Execute then looks up the listener stored in the session of that name
 * and tells it the new size.
 */
#include "gameentry/hostgamecommands.h"

#include <cstdlib>
#include <string>

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/session.h"
#include "foundation/writer.h"
#include "network/session.h"

void SetTurnTimerListener( CSession& Session, CTurnTimerListener* pListener )
{
    // The session stores an untyped pointer, so FindTurnTimerListener must cast back to exactly
    // this type.
    Session.SetNamedValue( CString( TURN_TIMER_LISTENER ), static_cast<void*>( pListener ) );
}

CTurnTimerListener* FindTurnTimerListener( const CString& SessionName )
{
    auto* pSession = dynamic_cast<CSession*>( GetSession( SessionName ) );
    if ( !pSession )
        return nullptr;
    return static_cast<CTurnTimerListener*>( pSession->GetReaderObjects().Get( CString( TURN_TIMER_LISTENER ) ) );
}

CChangeTimer::CChangeTimer() : CChangeTimer( 0 ) {}

CChangeTimer::CChangeTimer( int nPhaseSize, const CString& SessionName )
    : COrder( KW_change_timer, false, MORVANE_HOST, 0 ), _nPhaseSize( nPhaseSize )
{
    _SessionName = SessionName;
}

void CChangeTimer::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    Writer.WriteInt( KW_phase_size, _nPhaseSize );
}

void CChangeTimer::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_phase_size )
    {
        COrder::ReadToken( Parser, nKey );
        return;
    }
    int nValue = 0;
    // An unreadable number becomes -1, which IsValid rejects, so Execute then does nothing.
    _nPhaseSize = Parser.ReadInt( nValue ) ? nValue : -1;
}

void CChangeTimer::Execute()
{
    if ( !IsValid() )
        return;
    if ( CTurnTimerListener* pListener = FindTurnTimerListener( _SessionName ) )
        pListener->OnTurnTimerChanged( _nPhaseSize );
}

int CChangeTimer::GetType() const
{
    return KW_change_timer;
}

COrder* CChangeTimer::Clone( const CString& SessionName ) const
{
    CChangeTimer* pCopy = new CChangeTimer( *this );
    // The copy keeps the phase size but looks for its listener in the session named here.
    pCopy->SetSessionName( SessionName );
    return pCopy;
}

// Zero and MAX_PHASE_SIZE itself are both accepted.
bool CChangeTimer::IsValid() const
{
    return _nPhaseSize >= 0 && _nPhaseSize <= MAX_PHASE_SIZE;
}

void RegisterHostGameCommandPrototypes()
{
    RegisterCommandPrototype( new CChangeTimer );
}
