// Fuzz target: the picture readers (PNG, JPEG, BMP, DDS by signature, TGA
// otherwise).
#include <cstddef>
#include <cstdint>

#include "fuzzsupport.h"
#include "platform/render/image.h"

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    SImage Image;
    std::string Error;
    image::Decode( pData, nSize, "fuzz.tga", Image, Error );
    return 0;
}
