#include "gui/window.h"

#include "foundation/exception.h"
#include "foundation/log.h"
#include "gui/gui.h"

void ReportMissingChild( const char* pWindowKind, const char* pExpression, const CString& Name )
{
    MORVANE_LOG( LOG_SYSTEM_INTERFACE ) << "A " << pWindowKind << " has no widget called " << Name << std::endl;
    OnAssertionFailed( pExpression, "window", __LINE__ );
}

void AdoptStandIn( CGuiObject* pWidget )
{
    pWidget->GetOwner()->PushObject( pWidget );
}
