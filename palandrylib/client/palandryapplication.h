#ifndef PALANDRY_CLIENT_PALANDRYAPPLICATION_H
#define PALANDRY_CLIENT_PALANDRYAPPLICATION_H

// CPalandryApplication: the program's application, the one that knows every
// screen. The screens ask it (as the client application they are given) to
// switch to the main menu or to the game screen, and it makes them; the
// main menu gets the network menus from it the same way.

#include "clientbase/clientapplication.h"

class CPalandryApplication final : public CClientApplication
{
public:
    using CClientApplication::CClientApplication;

    void StartMainMenu( int nOpenTutorial, int nOpenCampaign ) override;
    void StartGame( Match* pMatch, const CSessionInfo* pSessionInfo, int nMode ) override;
    void StartLocalGame( Match* pMatch, const CSessionInfo* pSessionInfo ) override;
    void StartSandboxGame( Match* pMatch, const CSessionInfo* pSessionInfo ) override;
    void StartTutorialGame( Match* pMatch, const CSessionInfo* pSessionInfo ) override;
};

#endif
