// The evaluation passes of the movement adjudication work on the states
// built with the board and allocate nothing: counted by the program's own
// operator new while Resolve runs on a freshly linked board.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "adjudicationboard.h"

namespace
{
// Shared by the whole process and atomic, since operator new can be entered from any thread. Both
// start from constants, so allocations made during static initialisation, before main, already
// find a valid flag and are not counted.
std::atomic<bool> g_bCounting{ false };
std::atomic<long> g_nAllocations{ 0 };

void* Allocate( std::size_t nSize )
{
    // Relaxed order is enough: the tally orders no other data.
    if ( g_bCounting.load( std::memory_order_relaxed ) )
        g_nAllocations.fetch_add( 1, std::memory_order_relaxed );
    // malloc( 0 ) may return null, which would look like a failure here, so a request for 0 bytes
    // becomes one for 1.
    if ( void* p = std::malloc( nSize ? nSize : 1 ) )
        return p;
    throw std::bad_alloc();
}

// Allocations made by this thread while the object lives.
class CAllocationCount
{
public:
    CAllocationCount()
    {
        // Zeroed before the flag goes up, so nothing counted is lost. Objects must not nest: an
        // inner one would reset the outer count and stop it on destruction.
        g_nAllocations = 0;
        g_bCounting = true;
    }
    ~CAllocationCount() { g_bCounting = false; }
    long Get() const { return g_nAllocations.load(); }
};
}

// The replacements belong together: memory from malloc in any new form must reach free in any
// delete form.
void* operator new( std::size_t nSize ) { return Allocate( nSize ); }
void* operator new[]( std::size_t nSize ) { return Allocate( nSize ); }
void operator delete( void* p ) noexcept { std::free( p ); }
void operator delete[]( void* p ) noexcept { std::free( p ); }
void operator delete( void* p, std::size_t ) noexcept { std::free( p ); }
void operator delete[]( void* p, std::size_t ) noexcept { std::free( p ); }
void* operator new( std::size_t nSize, const std::nothrow_t& ) noexcept
{
    // An exception leaving a noexcept function would end the program, so failure becomes null.
    try
    {
        return Allocate( nSize );
    }
    catch ( const std::bad_alloc& )
    {
        return nullptr;
    }
}
void* operator new[]( std::size_t nSize, const std::nothrow_t& Tag ) noexcept { return operator new( nSize, Tag ); }
void operator delete( void* p, const std::nothrow_t& ) noexcept { std::free( p ); }
void operator delete[]( void* p, const std::nothrow_t& ) noexcept { std::free( p ); }

TEST( AdjudicationAllocations, EvaluationPassesAllocateNothing )
{
    TMap* pMap = GetDefaultMap();
    ASSERT_NE( pMap, nullptr );
    const std::vector<std::vector<std::string>> Boards = {
        // The opening, every unit ordered.
        { "Austria A vie - gal", "Austria A bud - ser", "Austria F tri - alb", "England F edi - nth", "England F lon - eng",
          "England A lvp - yor", "France F bre - mao", "France A par - bur", "France A mar - spa", "Germany F kie - den",
          "Germany A ber - kie", "Germany A mun - ruh", "Italy F nap - ion", "Italy A rom - apu", "Italy A ven H",
          "Russia A mos - ukr", "Russia F sev - bla", "Russia F stp_sc - bot", "Russia A war - gal", "Turkey F ank - bla",
          "Turkey A con - bul", "Turkey A smy - con" },
        // Supports, cut supports, a convoy and a head-to-head battle.
        { "England F nth C A yor - nwy", "England A yor - nwy via", "England F nwg S A yor - nwy", "Russia A nwy H",
          "France A bur - bel", "France A pic S A bur - bel", "Germany A hol - bel", "Germany A ruh - bur",
          "Austria A vie - tyr", "Italy A tyr - vie", "Italy A ven S A tyr - vie" },
    };
    {
        // The count sees the allocations of this program.
        CAllocationCount Count;
        // One allocation for the vector object and one for its ten ints make 2; a library may add
        // more, hence "at least". Without this check a counter that never ran would also report 0
        // below.
        auto pProbe = std::make_unique<std::vector<int>>( 10 );
        EXPECT_GE( Count.Get(), 2 );
    }
    for ( const std::vector<std::string>& Lines : Boards )
    {
        CTestBoard Board( pMap );
        ASSERT_TRUE( Board.AddAll( Lines ) );
        // Built before counting starts, so the allocations of its construction stay out of the
        // result.
        auto pAdjudicator = std::make_unique<CAdjudicator>( pMap, TPalandryTime( 1901, 0 ), Board.GetUnits() );
        long nAllocations = 0;
        {
            // The inner scope stops the count before the expectations, which may allocate
            // themselves.
            CAllocationCount Count;
            pAdjudicator->Resolve();
            nAllocations = Count.Get();
        }
        // The first order, such as "Austria A vie - gal", tells which board failed.
        EXPECT_EQ( nAllocations, 0 ) << Lines.front();
        // A Resolve that left decisions open could allocate nothing too, so each state must be
        // fully decided.
        for ( int i = 0; i < pAdjudicator->GetNoOfStates(); ++i )
            EXPECT_FALSE( pAdjudicator->GetState( i )->HasUndecided() );
    }
}
