/*
 * Holds the yes/no options of the interface and carries them to and from keyword-based text. Write
 * puts out each option under its keyword, and ReadToken finds the member for a keyword through
 * Option and sets it in place.
 */
#include "gameworld/interfacesettings.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

// These values remain for an option whose keyword does not occur in what is read into a new
// object.
CInterfaceSettings::CInterfaceSettings()
    : _bDeleteDraftWhenSuggesting( true ), _bConfirmEndOfTurnDialog( false ), _bImmidiateSuggestion( true ),
      _bCancelingSuggestionWarning( true ), _bImmidiateTurnResolver( false ), _bOrthonormalTopDownView( false ),
      _bShowTerritorialColorsOnMap( true ), _bShowInactiveNegotiationsTransparent( true ),
      _bHideInactiveNegoations( true ), _bUseAvatars( true ), _bAutoSave( true )
{
}

// Options are written even when they equal their defaults, so changing a default in the
// constructor does not alter settings already saved.
void CInterfaceSettings::Write( CWriter& Writer ) const
{
    Writer.WriteBool( KW_delete_draft_when_suggesting, _bDeleteDraftWhenSuggesting );
    Writer.WriteBool( KW_confirm_end_of_turn_dialog, _bConfirmEndOfTurnDialog );
    Writer.WriteBool( KW_immidiate_suggestion, _bImmidiateSuggestion );
    Writer.WriteBool( KW_canceling_suggestion_warning, _bCancelingSuggestionWarning );
    Writer.WriteBool( KW_immidiate_turn_resolver, _bImmidiateTurnResolver );
    Writer.WriteBool( KW_orthonormal_top_down_view, _bOrthonormalTopDownView );
    Writer.WriteBool( KW_show_territorial_colors_on_map, _bShowTerritorialColorsOnMap );
    Writer.WriteBool( KW_show_inactive_negotiations_transparent, _bShowInactiveNegotiationsTransparent );
    Writer.WriteBool( KW_hide_inactive_negoations, _bHideInactiveNegoations );
    Writer.WriteBool( KW_use_avatars, _bUseAvatars );
    Writer.WriteBool( KW_auto_save, _bAutoSave );
}

// Gives a pointer into this object, or null for a key that is not one of its options. A new option
// needs a case here as well as a line in Write; without the case its keyword would go to the base
// class on reading.
bool* CInterfaceSettings::Option( int nKey )
{
    switch ( nKey )
    {
    case KW_delete_draft_when_suggesting: return &_bDeleteDraftWhenSuggesting;
    case KW_confirm_end_of_turn_dialog: return &_bConfirmEndOfTurnDialog;
    case KW_immidiate_suggestion: return &_bImmidiateSuggestion;
    case KW_canceling_suggestion_warning: return &_bCancelingSuggestionWarning;
    case KW_immidiate_turn_resolver: return &_bImmidiateTurnResolver;
    case KW_orthonormal_top_down_view: return &_bOrthonormalTopDownView;
    case KW_show_territorial_colors_on_map: return &_bShowTerritorialColorsOnMap;
    case KW_show_inactive_negotiations_transparent: return &_bShowInactiveNegotiationsTransparent;
    case KW_hide_inactive_negoations: return &_bHideInactiveNegoations;
    case KW_use_avatars: return &_bUseAvatars;
    case KW_auto_save: return &_bAutoSave;
    default: return nullptr;
    }
}

void CInterfaceSettings::ReadToken( CParser& Parser, int nKey )
{
    if ( bool* pOption = Option( nKey ) )
    {
        // A value that is not yes or no leaves the option as it was.
        bool bValue = *pOption;
        // With _bAutoSave true, a readable no makes it false, while a failed read skips the
        // assignment and it stays true.
        if ( Parser.ReadBool( bValue ) )
            *pOption = bValue;
    }
    else
        CPersistent::ReadToken( Parser, nKey );
}
