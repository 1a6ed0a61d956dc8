#ifndef PALANDRY_GAMEWORLD_INTERFACESETTINGS_H
#define PALANDRY_GAMEWORLD_INTERFACESETTINGS_H

// The yes/no preferences of the game's interface, kept in "settings.txt"
// as the block `palandry_interface_settings`. Setters change memory only;
// the file is written when the settings are saved.

#include "foundation/persistent.h"

class CInterfaceSettings : public CPersistent
{
public:
    CInterfaceSettings();

    // The eleven keys in their fixed order, each yes or no.
    void Write( CWriter& Writer ) const override;
    // A missing key keeps its default; an unknown key is reported.
    void ReadToken( CParser& Parser, int nKey ) override;

    bool GetDeleteDraftWhenSuggesting() const { return _bDeleteDraftWhenSuggesting; }
    void SetDeleteDraftWhenSuggesting( bool b ) { _bDeleteDraftWhenSuggesting = b; }
    bool GetConfirmEndOfTurnDialog() const { return _bConfirmEndOfTurnDialog; }
    void SetConfirmEndOfTurnDialog( bool b ) { _bConfirmEndOfTurnDialog = b; }
    bool GetImmidiateSuggestion() const { return _bImmidiateSuggestion; }
    void SetImmidiateSuggestion( bool b ) { _bImmidiateSuggestion = b; }
    bool GetCancelingSuggestionWarning() const { return _bCancelingSuggestionWarning; }
    void SetCancelingSuggestionWarning( bool b ) { _bCancelingSuggestionWarning = b; }
    bool GetImmidiateTurnResolver() const { return _bImmidiateTurnResolver; }
    void SetImmidiateTurnResolver( bool b ) { _bImmidiateTurnResolver = b; }
    bool GetOrthonormalTopDownView() const { return _bOrthonormalTopDownView; }
    void SetOrthonormalTopDownView( bool b ) { _bOrthonormalTopDownView = b; }
    bool GetShowTerritorialColorsOnMap() const { return _bShowTerritorialColorsOnMap; }
    void SetShowTerritorialColorsOnMap( bool b ) { _bShowTerritorialColorsOnMap = b; }
    bool GetShowInactiveNegotiationsTransparent() const { return _bShowInactiveNegotiationsTransparent; }
    void SetShowInactiveNegotiationsTransparent( bool b ) { _bShowInactiveNegotiationsTransparent = b; }
    bool GetHideInactiveNegoations() const { return _bHideInactiveNegoations; }
    void SetHideInactiveNegoations( bool b ) { _bHideInactiveNegoations = b; }
    bool GetUseAvatars() const { return _bUseAvatars; }
    void SetUseAvatars( bool b ) { _bUseAvatars = b; }
    bool GetAutoSave() const { return _bAutoSave; }
    void SetAutoSave( bool b ) { _bAutoSave = b; }

private:
    // The member of a key, or null for a key that is not an option.
    bool* Option( int nKey );

    bool _bDeleteDraftWhenSuggesting;
    bool _bConfirmEndOfTurnDialog;
    bool _bImmidiateSuggestion;
    bool _bCancelingSuggestionWarning;
    bool _bImmidiateTurnResolver;
    bool _bOrthonormalTopDownView;
    bool _bShowTerritorialColorsOnMap;
    bool _bShowInactiveNegotiationsTransparent;
    bool _bHideInactiveNegoations;
    bool _bUseAvatars;
    bool _bAutoSave;
};

#endif
