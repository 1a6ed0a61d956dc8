/*
 * Keeps six check boxes and six flags of the interface settings in step. One index ties a box's
 * name, its delegate, its widget and its flag together. Show makes the boxes, hooks up the
 * delegates and loads the states; from then on a click runs a toggle, which stores the opposite of
 * the flag's present value. The toggles never look at the box itself, so box and flag have to
 * agree before the player clicks.
 */
#include "mapscreen/preferencesdialog.h"

#include "clientbase/gamesettings.h"
#include "foundation/exception.h"
#include "gameworld/interfacesettings.h"
#include "gui/checkbox.h"
#include "gui/gui.h"
#include "gui/window.h"

// The order is shared with _Delegates and the cases of GetSetting: moving one entry alone would
// make a box show one flag and flip another. The strings are lookup keys, so their spelling,
// "Negoations" included, counts.
const char* const CPreferencesDialog::BoxNames[NO_OF_BOXES] = {
    "ConfirmEndOfTurnPreferencesCheckBox",
    "ResolverPreferencesCheckBox",
    "OrthonormalTopDownPreferencesCheckBox",
    "ShowTerritorialColorsOnMapPreferencesCheckBox",
    "ShowInactiveNegoationsTransparentPreferencesCheckBox",
    "HideInactiveNegotiationsPreferencesCheckBox",
};

// Each delegate gets the same toggle for both of its slots, as a flip serves either change of the
// box.
CPreferencesDialog::CPreferencesDialog( CGui* pGui )
    : _Delegates{ TDelegate( this, &CPreferencesDialog::ToggleConfirmEndOfTurn, &CPreferencesDialog::ToggleConfirmEndOfTurn ),
                  TDelegate( this, &CPreferencesDialog::ToggleImmidiateTurnResolver,
                             &CPreferencesDialog::ToggleImmidiateTurnResolver ),
                  TDelegate( this, &CPreferencesDialog::ToggleOrthonormalTopDownView,
                             &CPreferencesDialog::ToggleOrthonormalTopDownView ),
                  TDelegate( this, &CPreferencesDialog::ToggleShowTerritorialColors,
                             &CPreferencesDialog::ToggleShowTerritorialColors ),
                  TDelegate( this, &CPreferencesDialog::ToggleShowInactiveTransparent,
                             &CPreferencesDialog::ToggleShowInactiveTransparent ),
                  TDelegate( this, &CPreferencesDialog::ToggleHideInactiveNegotiations,
                             &CPreferencesDialog::ToggleHideInactiveNegotiations ) },
      _pGui( pGui )
{
}

// The delegates are members and die here, while the boxes may live on in the GUI, so they must let
// go of them first.
CPreferencesDialog::~CPreferencesDialog()
{
    for ( int i = 0; i < NO_OF_BOXES; ++i )
        if ( CCheckBox* pBox = _pBoxes[i].Get() )
            pBox->RemoveListener( &_Delegates[i] );
}

// Asked anew on each call, so the program-wide settings serve until Show brings a host.
CInterfaceSettings& CPreferencesDialog::Settings() const
{
    return _pHost ? _pHost->GetInterfaceSettings() : GetSettings()->GetInterfaceSettings();
}

// The default case is box 5; a seventh box would need its own case here, or it would read the hide
// flag.
bool CPreferencesDialog::GetSetting( int nIndex ) const
{
    const CInterfaceSettings& Interface = Settings();
    switch ( nIndex )
    {
    case 0: return Interface.GetConfirmEndOfTurnDialog();
    case 1: return Interface.GetImmidiateTurnResolver();
    case 2: return Interface.GetOrthonormalTopDownView();
    case 3: return Interface.GetShowTerritorialColorsOnMap();
    case 4: return Interface.GetShowInactiveNegotiationsTransparent();
    default: return Interface.GetHideInactiveNegoations();
    }
}

void CPreferencesDialog::Show( CWindow* pWindow, CPreferencesHost* pHost )
{
    MORVANE_ASSERT( pWindow );
    // Window and host are stored before the early return, so the toggles reach the host's settings
    // even when no box is made.
    _Window = pWindow;
    _pHost = pHost;
    if ( !pWindow || !_pGui )
        return;
    for ( int i = 0; i < NO_OF_BOXES; ++i )
    {
        CCheckBox* pBox = _pGui->CreateCheckBox( CString( BoxNames[i] ) );
        MORVANE_ASSERT( pBox );
        _pBoxes[i].Reset( pBox );
        // A box that could not be made leaves its slot empty; LoadStates and the destructor skip
        // it.
        if ( !pBox )
            continue;
        pBox->AddListener( &_Delegates[i] );
        pWindow->AddObject( CString( BoxNames[i] ), pBox );
    }
    LoadStates();
}

void CPreferencesDialog::LoadStates()
{
    for ( int i = 0; i < NO_OF_BOXES; ++i )
        if ( CCheckBox* pBox = _pBoxes[i].Get() )
        {
            // The delegates already listen when Show loads the states. An announced check would
            // run the toggle and turn a flag just read as true into false.
            if ( GetSetting( i ) )
                pBox->CheckSilently();
            else
                pBox->SetUnchecked();
        }
}

void CPreferencesDialog::ToggleConfirmEndOfTurn()
{
    Settings().SetConfirmEndOfTurnDialog( !Settings().GetConfirmEndOfTurnDialog() );
}

void CPreferencesDialog::ToggleImmidiateTurnResolver()
{
    Settings().SetImmidiateTurnResolver( !Settings().GetImmidiateTurnResolver() );
}

void CPreferencesDialog::ToggleOrthonormalTopDownView()
{
    // Worked out once before storing, since the getter gives the new value afterwards; setting and
    // camera then get the same one.
    const bool bTopDown = !Settings().GetOrthonormalTopDownView();
    Settings().SetOrthonormalTopDownView( bTopDown );
    if ( !_pHost )
        return;
    _pHost->SetTopDownView( bTopDown );
    _pHost->RequestRefresh();
}

void CPreferencesDialog::ToggleShowTerritorialColors()
{
    Settings().SetShowTerritorialColorsOnMap( !Settings().GetShowTerritorialColorsOnMap() );
    // Asked for after the flag is stored, so that what is shown again reads the new value.
    if ( _pHost )
        _pHost->RequestRefresh();
}

void CPreferencesDialog::ToggleShowInactiveTransparent()
{
    Settings().SetShowInactiveNegotiationsTransparent( !Settings().GetShowInactiveNegotiationsTransparent() );
    if ( _pHost )
        _pHost->RequestRefresh();
}

void CPreferencesDialog::ToggleHideInactiveNegotiations()
{
    Settings().SetHideInactiveNegoations( !Settings().GetHideInactiveNegoations() );
    if ( _pHost )
        _pHost->RequestRefresh();
}
