/*
 * Meters what a client may still send: Take credits the time passed before it spends, and
 * GetChatAllowance picks the bucket a chat line is charged to.
 */
#include "network/clientrecord.h"

#include <algorithm>

bool TRateBucket::Take( double fAmount, double fBurst, double fPerSecond )
{
    const auto Now = std::chrono::steady_clock::now();
    const double fElapsed = std::chrono::duration<double>( Now - _Last ).count();
    // With a burst of 10 and 2 per second, 3 tokens become 6 after 1.5 seconds.
    _fTokens = std::min( fBurst, _fTokens + fElapsed * fPerSecond );
    _Last = Now;
    if ( _fTokens < fAmount )
        return false;
    _fTokens -= fAmount;
    return true;
}

TRateBucket& CClientRecord::GetChatAllowance( double fBurst )
{
    if ( _Connection )
        return _Connection->_Allowances._Chat;
    if ( !_ChatAllowance )
        _ChatAllowance = TRateBucket{ fBurst, std::chrono::steady_clock::now() };
    return *_ChatAllowance;
}
