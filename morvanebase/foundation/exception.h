#ifndef MORVANE_FOUNDATION_EXCEPTION_H
#define MORVANE_FOUNDATION_EXCEPTION_H

// Engine exceptions (thrown for run-time failures that must unwind) and the
// assertion handler (told about programming errors; execution goes on).

#include "foundation/string.h"

// Receives every failed assertion: the expression text, the source file and
// the line, and hands them to the installed handler; the caller carries on.
void OnAssertionFailed( const char* pExpression, const char* pFile, int nLine );

// What a failed assertion is handed to. The handler installed at start
// reports to standard error and returns; a program or a test run may install
// its own. Installing null puts the reporting handler back. Returns the
// handler installed before.
typedef void ( *TAssertionHandler )( const char* pExpression, const char* pFile, int nLine );
TAssertionHandler SetAssertionHandler( TAssertionHandler pHandler );
// The handler that reports to standard error.
void ReportAssertionToStandardError( const char* pExpression, const char* pFile, int nLine );

// Evaluates the condition once; when false, hands its source text to the
// assertion handler and goes on with the next statement.
#define MORVANE_ASSERT( expr ) \
    do { if ( !( expr ) ) OnAssertionFailed( #expr, __FILE__, __LINE__ ); } while ( 0 )

class CException
{
public:
    CException( int nLine, const CString& File, CString Description );
    CException( const CException& Other );
    virtual ~CException();
    // "Exception in: <file>, line: <line>. Description: <description>"
    virtual CString GetDescription() const;

protected:
    int _nLine;
    CString _File;
    CString _Description;
};

// Raised by value by the files when one cannot be opened, read or written.
class CFileException : public CException
{
public:
    using CException::CException;
};

// Raised as a pointer to a new object when no graphics device can be made.
class CD3DException : public CException
{
public:
    using CException::CException;
    // "Exception in: <file>, line: <line>\n\nDescription:\n<description>"
    CString GetDescription() const override;
};

#endif
