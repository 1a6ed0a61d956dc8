// Fuzz target: the ".x" mesh reader, over the whole file.
#include "fuzzsupport.h"
#include "platform/mesh/xfile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    platform::TXFile File;
    std::string Error;
    platform::ReadXMemory( pData, nSize, File, Error );
    return 0;
}
