#ifndef PALANDRY_GAMEMODEL_ORDER_H
#define PALANDRY_GAMEMODEL_ORDER_H

// The order record lives in palandryorder.h; this name is kept for callers
// that include the short form.
#include "gamemodel/palandryorder.h"

#endif
