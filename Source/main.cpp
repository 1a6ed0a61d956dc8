// The Palandry client. It takes no arguments and runs in the folder that
// holds the game's data.

#include "client/entrypoint.h"

int main()
{
    return RunClient();
}
