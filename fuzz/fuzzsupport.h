#pragma once

// What every fuzz target shares: undefined behaviour and failed assertions
// stop the run like any other fault, and inputs reach the readers through
// files on disc, as the game reads them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>
#include <unistd.h>

#include "foundation/exception.h"

// A report of the undefined-behaviour sanitizer ends the run (without this
// it is printed and the run goes on).
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

// Freed memory waits in quarantine for the next 64 MB of frees rather than
// the default 256 MB (as in the sanitizer build's tests): a use after free
// is caught as before unless 64 MB were freed in between. The targets that
// draw free and take memory on every input, and with the larger quarantine
// each allocation landed on fresh pages, whose faults took more of an input
// than the input did.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=64";
}

// The mesh library leaves what it had built of a broken ".x" file behind
// when its parser gives up (an exception inside the library, past any code
// of ours): leaks allocated inside it are not ours to free. Any other leak
// ends the run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libassimp.so\n";
}

// The reports the code makes on purpose about malformed input it then
// handles (a mesh file that cannot be read, say): a target names them with
// ReportedAssertions, by the expression alone or as "expression@file" for
// the report of one source file (whose path ends so; "text*@file" for the
// expressions that begin with the text; "*" for all of them), and only those let
// the run go on.
inline std::set<std::string>& ReportedAssertions()
{
    static std::set<std::string> s_Expressions;
    return s_Expressions;
}

// Any other failed assertion ends the run as a crash does, and only that
// one is printed: a tolerated report is the code handling its input, and
// printing each of them cost some targets more than the input did.
inline void StopOnFuzzAssertion(const char* szExpression, const char* szFile, int nLine)
{
    const std::set<std::string>& Reported = ReportedAssertions();
    const std::string Expression = szExpression ? szExpression : "";
    const std::string File = szFile ? szFile : "";
    if (Reported.count("*") || Reported.count(Expression))
        return;
    for (const std::string& Entry : Reported)
    {
        const size_t nAt = Entry.rfind('@');
        if (nAt == std::string::npos)
            continue;
        // "text*@file": every expression that begins with the text.
        const bool bPrefix = nAt > 0 && Entry[nAt - 1] == '*';
        const size_t nLength = bPrefix ? nAt - 1 : nAt;
        if (Entry.compare(0, nLength, Expression, 0, bPrefix ? nLength : std::string::npos) != 0)
            continue;
        const std::string Source = Entry.substr(nAt + 1);
        if (File.size() >= Source.size() && File.compare(File.size() - Source.size(), Source.size(), Source) == 0)
            return;
    }
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", szExpression ? szExpression : "",
                 szFile ? szFile : "", nLine);
    std::abort();
}
inline const bool g_bFuzzAssertionsStop = (SetAssertionHandler(&StopOnFuzzAssertion), true);

// For targets that change the working folder on their first input: the
// folders and files named on the command line (anything not a flag), made
// absolute before the fuzzer or the replay reads them, so that a corpus
// given as a relative path is still found afterwards. Call it from
// LLVMFuzzerInitialize, which both run before they read their arguments.
inline void MakeCorpusPathsAbsolute(int* pArgc, char*** pArgv)
{
    static std::vector<std::string> s_Paths;
    static std::vector<char*> s_Arguments;
    s_Paths.reserve(size_t(*pArgc));
    for (int nArg = 0; nArg < *pArgc; ++nArg)
    {
        const std::string Argument = (*pArgv)[nArg];
        std::error_code Error;
        if (nArg > 0 && !Argument.empty() && Argument[0] != '-')
            s_Paths.push_back(std::filesystem::absolute(Argument, Error).string());
        else
            s_Paths.push_back(Argument);
    }
    for (std::string& Path : s_Paths)
        s_Arguments.push_back(Path.data());
    s_Arguments.push_back(nullptr);
    *pArgv = s_Arguments.data();
}

// A folder of this process's own, emptied for every input and removed at
// the end.
class CFuzzFolder
{
public:
    explicit CFuzzFolder(const char* szName)
        : _Path(std::filesystem::temp_directory_path() /
                (std::string("palandry_fuzz_") + szName + "_" + std::to_string(::getpid())))
    {
        Clear();
    }
    ~CFuzzFolder()
    {
        std::error_code Error;
        std::filesystem::remove_all(_Path, Error);
    }
    CFuzzFolder(const CFuzzFolder&) = delete;
    CFuzzFolder& operator=(const CFuzzFolder&) = delete;

    void Clear()
    {
        std::error_code Error;
        std::filesystem::remove_all(_Path, Error);
        std::filesystem::create_directories(_Path);
    }
    // Writes the bytes into a file of the folder and gives its path.
    std::string Write(const std::string& Name, const uint8_t* pData, size_t nSize) const
    {
        const std::filesystem::path Path = _Path / Name;
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        Out.write(reinterpret_cast<const char*>(pData), std::streamsize(nSize));
        return Path.string();
    }
    std::string GetPath() const { return _Path.string(); }

private:
    std::filesystem::path _Path;
};
