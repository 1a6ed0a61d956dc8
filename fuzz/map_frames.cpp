// Fuzz target: the reader of the map's position frames (the data objects of
// a text ".x" file), over the whole file.
#include "fuzzsupport.h"
#include "map3d/xdataobjects.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    std::string Error;
    size_t nObjects = 0;
    ReadXDataObjects( std::string( reinterpret_cast<const char*>( pData ), nSize ),
                      [&]( const SXDataObject& ) { ++nObjects; }, Error );
    return 0;
}
