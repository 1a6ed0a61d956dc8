#pragma once
#include "foundation/lexer.h"
