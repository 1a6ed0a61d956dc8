#ifndef MORVANE_FOUNDATION_LOG_H
#define MORVANE_FOUNDATION_LOG_H

// Logging. Every diagnostic message is a log statement: a source file, a
// line, a numbered category and a text written with the 8-bit stream
// operators:
//
//     MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Loaded " << nCount << " maps" << std::endl;
//
// When the statement ends the text goes to the installed logger, which
// decides by category where it ends up. A log statement never throws.

#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "foundation/string.h"

class CFile;

// The engine's categories.
enum ELogCategory : uint32_t
{
    LOG_KERNEL_DEBUG       = 0,
    LOG_KERNEL_COARSE      = 1,
    LOG_KERNEL_FINE        = 2,
    LOG_KERNEL_RELEASE     = 3,
    LOG_METASERVER         = 4,
    LOG_SYSTEM_DEBUG       = 257,
    LOG_SYSTEM_COARSE      = 258,
    LOG_SYSTEM_FINE        = 259,
    LOG_CLOCK_DEBUG        = 260,
    LOG_CLOCK_COARSE       = 261,
    LOG_CLOCK_FINE         = 262,
    LOG_SYSTEM_INTERFACE   = 263,
    LOG_MESSAGING_DEBUG    = 769,
    LOG_APPLICATION_DEBUG  = 770
};

// A named log category. Constructing one registers it under its number;
// destroying one removes it from the registry again.
class CLogCategory
{
public:
    CLogCategory( uint32_t nKey, const CString& Name );
    ~CLogCategory();
    CLogCategory( const CLogCategory& ) = delete;
    CLogCategory& operator=( const CLogCategory& ) = delete;

    uint32_t GetKey() const { return _nKey; }
    const CString& GetName() const { return _Name; }

private:
    uint32_t _nKey;
    CString _Name;
};

// The category registry: newest registration of a number first.
class CLogCategoryRegistry
{
public:
    CLogCategory* Find( uint32_t nKey ) const;
    void Add( CLogCategory* pCategory );
    void Remove( CLogCategory* pCategory );

private:
    std::vector<CLogCategory*> _Entries;   // oldest first
};

// The process-wide category registry, created on first use.
CLogCategoryRegistry* AccessCategories();

class CLogStream;

class CLogger
{
public:
    virtual ~CLogger();
    virtual void Log( uint32_t nCategory, const CString& SourceFile, int nLine, const CString& Text ) = 0;

    // A log statement bound to this logger.
    CLogStream CreateStream( const CString& SourceFile, int nLine, uint32_t nCategory );
};

// Drops every line.
class CNullLogger : public CLogger
{
public:
    void Log( uint32_t nCategory, const CString& SourceFile, int nLine, const CString& Text ) override;
};

// Passes each line to the logger registered for its category, or else to
// the debug sink.
class CDefaultLogger : public CLogger
{
public:
    void Log( uint32_t nCategory, const CString& SourceFile, int nLine, const CString& Text ) override;
};

// Writes each formatted line and a line break to the debugger output
// (standard error).
class CDebugLogger : public CLogger
{
public:
    void Log( uint32_t nCategory, const CString& SourceFile, int nLine, const CString& Text ) override;
};

// Writes each formatted line to a file and flushes it. Write errors of the
// file are swallowed: logging never throws.
class CFileLogger : public CLogger
{
public:
    // Takes ownership of the file when bOwnsFile is set.
    explicit CFileLogger( CFile* pFile, bool bOwnsFile = true );
    ~CFileLogger() override;
    CFileLogger( const CFileLogger& ) = delete;
    CFileLogger& operator=( const CFileLogger& ) = delete;

    void Log( uint32_t nCategory, const CString& SourceFile, int nLine, const CString& Text ) override;

private:
    CFile* _pFile;
    bool _bOwnsFile;
};

// Keeps the last logs of a program: before a new log is written under the
// name (game-style path), the old one moves to "<name>.1", that one to
// "<name>.2" and so on; the one that would pass nKeep goes. Files that are
// missing are skipped; failures are ignored (a log is never worth a
// failed start).
void RotateLogFiles( const CString& FileName, int nKeep );

// Whether the debug lines (the categories no file logger takes) were asked
// for: the environment variable PALANDRY_DEBUG set to anything but "" or
// "0".
bool IsDebugOutputRequested();

// The line that the debug and file loggers write, without a line break:
// "<name>[<file>:<line>]: <text>", or for a number without a category
// "UNKNOWN CATEGORY: <number>  [<file>:<line>]: <text>". The file is the
// part of the source path after its last backslash.
CString FormatLogLine( uint32_t nCategory, const CString& SourceFile, int nLine, const CString& Text );

// One log statement in progress: an 8-bit output stream that posts its text
// (up to the first zero byte) to its logger when destroyed.
class CLogStream : public std::ostream
{
public:
    CLogStream( CLogger* pLogger, const CString& SourceFile, int nLine, uint32_t nCategory );
    ~CLogStream() override;
    CLogStream( const CLogStream& ) = delete;
    CLogStream& operator=( const CLogStream& ) = delete;

    // The stream as an lvalue, for statements on a temporary.
    std::ostream& Stream() { return *this; }

private:
    std::stringbuf _Buffer;
    CLogger* _pLogger;
    CString _SourceFile;
    int _nLine;
    uint32_t _nCategory;
};

// The installed logger; a CNullLogger is created and installed when none is.
CLogger* GetLogger();
// Installs the logger and takes ownership; the previous one is deleted when
// it was owned and is another object. Null leaves no logger.
void SetLogger( CLogger* pLogger );
// The same for the debug sink used by CDefaultLogger.
void SetDebugSink( CLogger* pLogger );
CLogger* GetDebugSink();
// Routes the lines of a category to a logger (not owned); the newest
// registration of a number wins.
void RegisterLogger( uint32_t nCategory, CLogger* pLogger );
// Removes every registration of the logger.
void UnregisterLogger( CLogger* pLogger );

// Begins a log statement in the caller's storage through the installed
// logger and returns its stream; the line is posted when the storage is
// destroyed or reset.
std::ostream& OpenLogStream( std::optional<CLogStream>& Storage, const CString& SourceFile, int nLine, uint32_t nCategory );

// The same without storage: the statement is the returned stream, which
// posts its line when the full expression ends:
//     OpenLogStream( __FILE__, __LINE__, LOG_KERNEL_RELEASE ) << "text" << std::endl;
CLogStream OpenLogStream( const CString& SourceFile, int nLine, uint32_t nCategory );

#define MORVANE_LOG( nCategory ) \
    ( ::GetLogger()->CreateStream( CString( __FILE__ ), __LINE__, static_cast<uint32_t>( nCategory ) ).Stream() )

#endif
