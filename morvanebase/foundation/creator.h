#pragma once

// CCreator is declared with CPersistent.
#include "foundation/persistent.h"
