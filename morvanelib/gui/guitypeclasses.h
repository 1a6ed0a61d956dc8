#ifndef MORVANE_GUI_GUITYPECLASSES_H
#define MORVANE_GUI_GUITYPECLASSES_H

// The one place where every GUI type class is tied to its keyword in the
// GUI definition files. The manager calls it when it is made.

class CGui;

void RegisterGuiTypeClasses( CGui& Gui );

#endif
