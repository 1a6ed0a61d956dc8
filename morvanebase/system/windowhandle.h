#ifndef MORVANE_SYSTEM_WINDOWHANDLE_H
#define MORVANE_SYSTEM_WINDOWHANDLE_H

// A window of the platform, opaque to the engine's system services (the
// platform's window layer declares the same handle).
typedef struct TPlatformWindow* TWindowHandle;

#endif
