// The failed assertions of a test program, said again when it ends. A long
// test's output (the computer players' plans, the play-throughs' logs) can
// bury the lines that say why it failed, and a reader who sees only the end
// of a run's output, as a continuous integration log often shows it, still
// finds them there.

#include <gtest/gtest.h>

#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace
{
class CFailureSummary : public ::testing::EmptyTestEventListener
{
public:
    // (The test's name is kept here: the unit test's own record of its
    // current test is locked while a result is reported.)
    void OnTestStart( const ::testing::TestInfo& Test ) override
    {
        std::lock_guard<std::mutex> Guard( _Lock );
        _Test = std::string( Test.test_suite_name() ) + "." + Test.name();
    }

    void OnTestPartResult( const ::testing::TestPartResult& Result ) override
    {
        if ( !Result.failed() )
            return;
        std::lock_guard<std::mutex> Guard( _Lock );
        std::string Line = _Test.empty() ? std::string() : _Test + ": ";
        Line += std::string( Result.file_name() ? Result.file_name() : "" ) + ":" + std::to_string( Result.line_number() ) + ": ";
        std::string Message = Result.message() ? Result.message() : "";
        if ( Message.size() > MOST )
            Message = Message.substr( 0, MOST ) + " [...]";
        _Lines.push_back( Line + Message );
    }

    void OnTestProgramEnd( const ::testing::UnitTest& ) override
    {
        std::lock_guard<std::mutex> Guard( _Lock );
        if ( _Lines.empty() )
            return;
        std::cout << "\nThe failed assertions of this run, again:\n";
        for ( const std::string& Line : _Lines )
            std::cout << Line << "\n";
        std::cout.flush();
    }

private:
    static constexpr size_t MOST = 2000; // characters of one message
    std::mutex _Lock;
    std::string _Test;
    std::vector<std::string> _Lines;
};

// The listeners own what is appended to them.
const bool g_bListening = ( ::testing::UnitTest::GetInstance()->listeners().Append( new CFailureSummary ), true );
} // namespace
