#ifndef PALANDRY_AI_AIRANDOM_H
#define PALANDRY_AI_AIRANDOM_H

// The random numbers of the computer players of one game. Every draw comes
// from one seeded generator, in the order the players ask, so the same seed
// and the same commands give the same game on every machine. Values lie in
// 0 .. 32767, the range the planning rules assume.

#include <cstdint>

class CAIRandom
{
public:
    static constexpr int MAX_VALUE = 32767;

    explicit CAIRandom( uint32_t nSeed = 1 ) : _nState( nSeed ) {}

    void Seed( uint32_t nSeed ) { _nState = nSeed; }
    uint32_t GetState() const { return _nState; }

    // The next number, 0 .. MAX_VALUE: a 32-bit linear congruential step
    // whose bits 16 to 30 are the result.
    int Next()
    {
        _nState = _nState * 1103515245u + 12345u;
        return static_cast<int>( ( _nState >> 16 ) & 0x7FFFu );
    }

    // Next() modulo the count: a uniform choice among nCount things. A count
    // of 0 or less draws nothing and gives 0; callers test for an empty
    // choice before they draw.
    int Below( int nCount )
    {
        if ( nCount <= 0 )
            return 0;
        return Next() % nCount;
    }

    // One chance in a hundred that the planning rules use: Next() % 100 == 17.
    bool OneInHundred() { return Next() % 100 == 17; }

private:
    uint32_t _nState;
};

#endif
