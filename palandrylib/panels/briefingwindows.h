#ifndef PALANDRY_PANELS_BRIEFINGWINDOWS_H
#define PALANDRY_PANELS_BRIEFINGWINDOWS_H

// CBriefingWindows: the windows of the briefings a screen shows. A shown
// briefing gets a fixed window of its type with its text in "Text", its
// caption on "ContinueButton" and that button wired to close it. When the
// screen goes, every briefing still open forgets its window quietly.

#include <map>
#include <memory>
#include <vector>

#include "adjudication/briefing.h"
#include "gui/button.h"
#include "gui/guiobject.h"

class CFixedWindow;
class CScene;

class CBriefingWindows : public CBriefingScene
{
public:
    CBriefingWindows( CGui* pGui, CScene* pScene );
    ~CBriefingWindows();
    CBriefingWindows( const CBriefingWindows& ) = delete;
    CBriefingWindows& operator=( const CBriefingWindows& ) = delete;

    bool OpenBriefing( CBriefing& Briefing ) override;
    void CloseBriefing( CBriefing& Briefing ) override;

    // The window a briefing has open, or null.
    CFixedWindow* GetWindow( const CBriefing& Briefing ) const;
    CGui* GetGui() const { return _pGui; }
    CScene* GetScene() const { return _pScene; }

private:
    class CCloser;
    struct SOpen
    {
        CWidgetRef<CFixedWindow> Window;
        std::unique_ptr<CCloser> pCloser;
    };

    CGui* _pGui;
    CScene* _pScene;
    std::map<const CBriefing*, SOpen> _Open;
    // Closers whose button may still be telling them; freed with the screen.
    std::vector<std::unique_ptr<CCloser>> _Retired;
};

#endif
