/*
 * Joins a device call's text with the description and name of its result and passes them on as one
 * assertion message; pCall must not be null.
 */
#include "graphics/devicecheck.h"

#include <string>

#include "foundation/exception.h"

void ReportDeviceFailure( const char* pCall, render::EResult Result, const char* pSourceFile, int nLine )
{
    const std::string Text = std::string( pCall ) + " returned:\n" + render::ResultDescription( Result ) + "  [ " +
                             render::ResultName( Result ) + " ]";
    OnAssertionFailed( Text.c_str(), pSourceFile, nLine );
}
