#ifndef PLATFORM_MESH_XFILECHECK_H
#define PLATFORM_MESH_XFILECHECK_H

// The check every ".x" file passes before the mesh library reads it. Only
// the text form is taken, and in it every count must be matched by the data
// that follows it, every face, normal, material and skin index must name an
// element that exists, every material list must hold the materials it
// counts, and frames may nest only so deep. A damaged file is refused here
// whole, so the library never works on one.

#include <cstddef>
#include <string>

namespace platform
{

// True when the bytes are a ".x" file of the text form that passes the
// check; otherwise false, with the first fault in Error.
bool CheckXText( const char* pData, std::size_t nSize, std::string& Error );

} // namespace platform

#endif
