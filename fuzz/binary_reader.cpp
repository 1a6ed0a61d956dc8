// Fuzz target: the binary encoding through the binary lexer and the parser.
#include "fuzzreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzReader(pData, nSize, FILE_MODE_BINARY);
    return 0;
}
