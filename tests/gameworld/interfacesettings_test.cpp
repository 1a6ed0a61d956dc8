// The interface preferences block of the settings file.

#include <gtest/gtest.h>

#include <string>

#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"
#include "gameworld/interfacesettings.h"

namespace
{
std::string Written( const CInterfaceSettings& Settings )
{
    CBlob Buffer;
    {
        // The inner scope destroys the writer before the buffer is turned into text, so nothing it
        // still holds can be missed.
        CWriter Writer( new CMemoryFile( &Buffer, true, FILE_MODE_TEXT ) );
        Settings.Write( Writer );
    }
    return Buffer.ToText( false ).GetCharPtr();
}

// Reads a block body into the settings; whether the parser saw no error.
bool ReadInto( CInterfaceSettings& Settings, const std::string& Body )
{
    const std::string Text = "palandry_interface_settings={ " + Body + " }";
    CBlob Buffer;
    Buffer.Append( Text.data(), static_cast<int>( Text.size() ) );
    // The parser reads from Buffer, which is declared first and so destroyed last.
    CParser Parser( new CTextLexer( new CMemoryFile( &Buffer, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
    // Moves onto the block's key; ReadObject then reads the body between the braces.
    Parser.Advance();
    Parser.ReadObject( Settings );
    return Parser.HasNoErrors();
}
}

TEST( InterfaceSettings, DefaultsAreWrittenInTheirOrder )
{
    // The text is compared letter by letter, so the spelling of the keys, immidiate and negoations
    // included, their order and the defaults are all fixed here.
    EXPECT_EQ( Written( CInterfaceSettings() ),
               "delete_draft_when_suggesting=yes\nconfirm_end_of_turn_dialog=no\nimmidiate_suggestion=yes\n"
               "canceling_suggestion_warning=yes\nimmidiate_turn_resolver=no\northonormal_top_down_view=no\n"
               "show_territorial_colors_on_map=yes\nshow_inactive_negotiations_transparent=yes\n"
               "hide_inactive_negoations=yes\nuse_avatars=yes\nauto_save=yes\n" );
}

TEST( InterfaceSettings, ReadingKeepsDefaultsOfMissingKeysAndRefusesStrangers )
{
    const std::string Defaults = Written( CInterfaceSettings() );
    CInterfaceSettings OnlyAutoSave;
    EXPECT_TRUE( ReadInto( OnlyAutoSave, "auto_save=no" ) );
    EXPECT_FALSE( OnlyAutoSave.GetAutoSave() );
    // With the one changed value put back, equal texts prove that reading touched no other
    // setting.
    OnlyAutoSave.SetAutoSave( true );
    EXPECT_EQ( Written( OnlyAutoSave ), Defaults );

    CInterfaceSettings Stranger;
    EXPECT_FALSE( ReadInto( Stranger, "allow_resolve=yes" ) );
    EXPECT_EQ( Written( Stranger ), Defaults );

    CInterfaceSettings NotABool;
    // The bad value is an error but leaves use_avatars at its default yes. Reading still goes on:
    // confirm_end_of_turn_dialog turns from no to yes.
    EXPECT_FALSE( ReadInto( NotABool, "use_avatars=maybe confirm_end_of_turn_dialog=yes" ) );
    EXPECT_TRUE( NotABool.GetUseAvatars() );
    EXPECT_TRUE( NotABool.GetConfirmEndOfTurnDialog() );
}
