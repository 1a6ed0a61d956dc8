/*
 * Checks password hashing and verifying, then the worker that runs such jobs away from the calling
 * thread. A finished job's answer is a callback held back until the owner calls TakeFinished, so
 * waiting for the jobs alone delivers nothing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lobby/passwordhash.h"

TEST( PasswordHash, HashesVerifyOnlyTheirOwnPassword )
{
    const CPasswordStrength Strength = CPasswordStrength::Minimum();
    const std::string Hash = HashPassword( CString( "Secret" ), Strength );
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ( Hash.rfind( "$argon2id$", 0 ), 0u ) << Hash;
    EXPECT_EQ( Hash.find( "Secret" ), std::string::npos );
    EXPECT_TRUE( VerifyPassword( Hash, CString( "Secret" ) ) );
    const char* const Wrong[] = { "secret", "Secret ", "", "Secre" };
    for ( const char* pWrong : Wrong )
        EXPECT_FALSE( VerifyPassword( Hash, CString( pWrong ) ) ) << pWrong;
    // Every hash has its own salt.
    EXPECT_NE( HashPassword( CString( "Secret" ), Strength ), Hash );
    // Texts that are no Argon2id hash match nothing, the clear password
    // itself included.
    const char* const NotHashes[] = { "Secret", "", "$argon2i$v=19$m=8,t=1,p=1$abc$def", "$argon2id$garbage" };
    for ( const char* pNotHash : NotHashes )
        EXPECT_FALSE( VerifyPassword( pNotHash, CString( "Secret" ) ) ) << pNotHash;
}

TEST( PasswordHash, StrengthIsASetting )
{
    EXPECT_TRUE( CPasswordStrength::FromName( "minimum" ) );
    EXPECT_TRUE( CPasswordStrength::FromName( "interactive" ) );
    EXPECT_FALSE( CPasswordStrength::FromName( "strong" ) );
    const std::string Weak = HashPassword( CString( "pw" ), CPasswordStrength::Minimum() );
    EXPECT_FALSE( NeedsRehash( Weak, CPasswordStrength::Minimum() ) );
    EXPECT_TRUE( NeedsRehash( Weak, CPasswordStrength::Interactive() ) );
}

TEST( PasswordWorker, AnswersArriveOnTheCollectingThreadInOrder )
{
    const std::string Hash = HashPassword( CString( "pw" ), CPasswordStrength::Minimum() );
    CPasswordWorker Worker;
    std::vector<std::pair<int, bool>> Answers;
    const std::thread::id Owner = std::this_thread::get_id();
    // Odd jobs carry the right password, so the answers should read false, true, false, true. nJob
    // is captured by value because the callbacks run after the loop has ended.
    for ( int nJob = 0; nJob < 4; ++nJob )
        Worker.Verify( Hash, CString( nJob % 2 ? "pw" : "nope" ), [ &, nJob ]( bool bMatch ) {
            EXPECT_EQ( std::this_thread::get_id(), Owner );
            Answers.emplace_back( nJob, bMatch );
        } );
    // A job stays pending until its answer is taken, so the count is 4 however many are already
    // done.
    EXPECT_EQ( Worker.GetPending(), 4 );
    Worker.WaitIdle();
    EXPECT_TRUE( Answers.empty() ) << "answers wait for the owner";
    // The argument caps the answers delivered: one here, the remaining three in the next call.
    EXPECT_EQ( Worker.TakeFinished( 1 ), 1 );
    EXPECT_EQ( Worker.TakeFinished(), 3 );
    // Stops the test here on a wrong count, before the loop indexes past the end.
    ASSERT_EQ( Answers.size(), 4u );
    for ( int nJob = 0; nJob < 4; ++nJob )
    {
        EXPECT_EQ( Answers[ nJob ].first, nJob );
        EXPECT_EQ( Answers[ nJob ].second, nJob % 2 == 1 );
    }
    EXPECT_EQ( Worker.GetPending(), 0 );
}

TEST( PasswordWorker, StopsWithJobsStillWaiting )
{
    int nAnswers = 0;
    {
        CPasswordWorker Worker;
        // Fifty jobs of at least a millisecond each are queued far faster than they run, so the
        // worker's destructor meets unfinished ones. No answer is ever taken, hence the zero
        // below.
        for ( int nJob = 0; nJob < 50; ++nJob )
            Worker.Run( [] { std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) ); }, [ & ] { ++nAnswers; } );
    }
    EXPECT_EQ( nAnswers, 0 );
}
