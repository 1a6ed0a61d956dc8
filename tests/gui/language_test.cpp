// Another language while widgets stand: texts taken from keys (the GUI
// file's, or a localised text given in code) are shown again in the new
// language where they are, texts set as they stand stay, and the screens'
// handlers are told once each.

#include "foundation/grammar.h"
#include "foundation/internationalizedtext.h"
#include "foundation/localisation.h"
#include "graphicstypes/textsprite.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/textbox.h"
#include "tests/gui/widgetfixture.h"

namespace
{
using namespace widgettest;

class LanguageTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A manager that speaks the grammar the settings hold.
        _pGui = std::make_unique<CGui>( _pGraphics.get(), &_Grammar );
        _Grammar.SetLanguage( LANGUAGE_ENGLISH );
        const std::pair<const char*, const char*> Words[] = {
            { "LanguageTest Caption", "Harbour" }, { "LanguageTest Tip", "Sail out" }, { "LanguageTest Label", "Anchor" } };
        const std::pair<const char*, const char*> German[] = {
            { "LanguageTest Caption", "Hafen" }, { "LanguageTest Tip", "Auslaufen" }, { "LanguageTest Label", "Anker" } };
        for ( const char* pContext : { "textboxtype", "buttontype", "languagetest" } )
            for ( size_t i = 0; i < std::size( Words ); ++i )
            {
                CTextEntry& Entry = GetTextDatabase().Lookup( CString( Words[i].first ), CString( pContext ) );
                Entry.AddTranslation( CString( Words[i].second ), LANGUAGE_ENGLISH );
                Entry.AddTranslation( CString( German[i].second ), LANGUAGE_GERMAN );
            }
        ASSERT_TRUE( ReadGui( "textBoxType = { name = \"defaultTextBox\" font = \"caption\" }\n"
                              "textBoxType = { name = \"Caption\" font = \"caption\" text = \"LanguageTest Caption\" }\n"
                              "guiButtonType = { name = \"Sail\" quadTextureSprite = \"ButtonSprite\" buttonFont = \"caption\"\n"
                              "  position = { x = 100 y = 100 } buttonText = \"LanguageTest Label\"\n"
                              "  tooltipText = \"LanguageTest Tip\" }\n" ) );
    }
    void TearDown() override
    {
        _pGui.reset();
        WidgetTest::TearDown();
    }
    void German()
    {
        _Grammar.SetLanguage( LANGUAGE_GERMAN );
        _pGui->ChangeLanguage();
    }

    CGrammar _Grammar;
};

TEST_F( LanguageTest, TextsFromKeysAreShownAgainInTheNewLanguageAndTextsSetAsTheyStandStay )
{
    CTextBox* pFromFile = _pGui->CreateTextBox( CString( "Caption" ) );
    CTextBox* pFromCode = _pGui->CreateTextBox( CString( "defaultTextBox" ) );
    pFromCode->SetText( CString( "languagetest" ).Localise( CString( "LanguageTest Tip" ) ) );
    CTextBox* pOverwritten = _pGui->CreateTextBox( CString( "Caption" ) );
    pOverwritten->SetText( CString( "1902" ) );
    CButtonStandard* pButton = _pGui->CreateButton( CString( "Sail" ) );
    CButtonStandard* pTold = _pGui->CreateButton( CString( "Sail" ) );
    pTold->SetTooltipText( CString( "Greyed until spring" ) );
    pTold->SetText( CString( "OK" ), nullptr );
    CCheckBox* pBox = _pGui->CreateCheckBox( CString( "Sail" ) );
    ASSERT_TRUE( pFromFile && pFromCode && pOverwritten && pButton && pTold && pBox );
    EXPECT_EQ( pFromFile->GetText(), CString( "Harbour" ) );
    EXPECT_EQ( pFromCode->GetText(), CString( "Sail out" ) );
    EXPECT_EQ( pButton->GetLabelText(), CString( "Anchor" ) );

    German();
    EXPECT_EQ( pFromFile->GetText(), CString( "Hafen" ) );
    EXPECT_EQ( pFromCode->GetText(), CString( "Auslaufen" ) );
    EXPECT_EQ( pButton->GetLabelText(), CString( "Anker" ) );
    EXPECT_EQ( pButton->GetTooltipText(), CString( "Auslaufen" ) );
    EXPECT_EQ( pBox->GetLabelText(), CString( "Anker" ) );
    // What the screen set itself is not the manager's to change.
    EXPECT_EQ( pOverwritten->GetText(), CString( "1902" ) );
    EXPECT_EQ( pTold->GetTooltipText(), CString( "Greyed until spring" ) );
    EXPECT_EQ( pTold->GetLabelText(), CString( "OK" ) );
    // The sprites draw the new words.
    auto* pSprite = dynamic_cast<CTextSprite*>( pFromFile->GetSprite() );
    ASSERT_NE( pSprite, nullptr );
    EXPECT_EQ( pSprite->GetText(), CString( "Hafen" ) );

    // A text set as it stands after a key drops the key.
    pFromCode->SetText( CString( "Vienna" ) );
    _Grammar.SetLanguage( LANGUAGE_ENGLISH );
    _pGui->ChangeLanguage();
    EXPECT_EQ( pFromCode->GetText(), CString( "Vienna" ) );
    EXPECT_EQ( pFromFile->GetText(), CString( "Harbour" ) );
}

TEST_F( LanguageTest, EachScreenHandlerIsToldOnceAfterTheWidgetsUntilItIsRemoved )
{
    CTextBox* pFromFile = _pGui->CreateTextBox( CString( "Caption" ) );
    std::vector<std::string> Told;
    int nOwner = 0, nOther = 0;
    _pGui->AddLanguageHandler( &nOwner, [&] {
        // The widgets already speak the new language.
        Told.push_back( "owner " + std::string( pFromFile->GetText().GetCharPtr() ) );
        // A handler that goes during the round is not called.
        _pGui->RemoveLanguageHandlers( &nOther );
    } );
    _pGui->AddLanguageHandler( &nOther, [&] { Told.push_back( "other" ); } );
    German();
    EXPECT_EQ( Told, std::vector<std::string>{ "owner Hafen" } );
    _pGui->RemoveLanguageHandlers( &nOwner );
    German();
    EXPECT_EQ( Told.size(), 1u );
}

} // namespace
