#ifndef PALANDRY_MAP3D_XDATAOBJECTS_H
#define PALANDRY_MAP3D_XDATAOBJECTS_H

// The data objects of a text ".x" file ("xof 0303txt 0032"): each object's
// template name, its own name (may be empty), its numbers in file order (the
// object's data, every number four bytes) and its child objects. Template
// declarations and references ("{ name }") are skipped. The map reads its
// named frames through it.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct SXDataObject
{
    std::string Type;
    std::string Name;
    std::vector<float> Data;
    std::vector<SXDataObject> Children;

    std::size_t GetDataSize() const { return Data.size() * sizeof( float ); }
};

// The largest file read, and the deepest nesting of objects.
const std::size_t MAX_XDATA_BYTES = 16u * 1024 * 1024;
const int MAX_XDATA_DEPTH = 64;

// Reads the text, handing each top-level object to Visit as soon as it is
// complete. A syntax error ends the reading: the objects handed over before
// it stay handed over; the result is false and Error says where.
bool ReadXDataObjects( const std::string& Text, const std::function<void( const SXDataObject& )>& Visit,
                       std::string& Error );
// The same for a file; a file that cannot be read gives false.
bool ReadXDataFile( const std::string& Path, const std::function<void( const SXDataObject& )>& Visit,
                    std::string& Error );

#endif
