#ifndef PALANDRY_TESTS_SUPPORT_ASSERTIONGUARD_H
#define PALANDRY_TESTS_SUPPORT_ASSERTIONGUARD_H

// Every test program installs an assertion handler that fails the running
// test on an assertion it did not expect. A test that provokes assertions on
// purpose says so with a CExpectAssertions in the scope that provokes them;
// the assertions met meanwhile are recorded, not reported.
//
//     CExpectAssertions Expected;
//     Map.GetLocation( 999 );
//     EXPECT_TRUE( Expected.Saw( "nIndex" ) );

#include <mutex>
#include <string>
#include <vector>

class CExpectAssertions
{
public:
    CExpectAssertions();
    ~CExpectAssertions();
    CExpectAssertions( const CExpectAssertions& ) = delete;
    CExpectAssertions& operator=( const CExpectAssertions& ) = delete;

    // The expression texts of the assertions met, in order.
    std::vector<std::string> GetExpressions() const;
    int GetCount() const;
    // Whether some assertion met so far contains the text.
    bool Saw( const std::string& Text ) const;

    // Called by the installed handler.
    void Record( const char* pExpression );

private:
    mutable std::mutex _Lock;
    std::vector<std::string> _Expressions;
    CExpectAssertions* _pOuter;
};

#endif
