// Fuzz target: the text encoding through the text lexer and the parser.
#include "fuzzreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzReader(pData, nSize, FILE_MODE_TEXT);
    return 0;
}
