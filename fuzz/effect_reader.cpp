// Fuzz target: the effect file reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzsupport.h"
#include "platform/render/effectfile.h"

// Parses the whole input as one effect description and leaves Error unread, so a rejected input
// passes and only a fault ends the run.
extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    render::CEffectDescription Description;
    std::string Error;
    Description.Parse( std::string( reinterpret_cast<const char*>( pData ), nSize ), Error );
    return 0;
}
