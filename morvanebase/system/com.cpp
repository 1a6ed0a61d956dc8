/*
 * Keeps the token in a function-local static, built once even when threads race.
 */
#include "system/com.h"

CComInitializer* GetComInitializer()
{
    static CComInitializer s_Token;
    return &s_Token;
}
