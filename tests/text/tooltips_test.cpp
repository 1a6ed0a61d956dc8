// Every control of the front end explains itself: each button and check
// box of the menus' GUI file names a tooltip box and a text for it, but for
// the parts that do nothing of their own (a window's background, a
// resizeable window's frame and edges, the parts of a scroll bar) and the
// rows of lists, whose text the screens give them.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/text/guifiles.h"

namespace
{
// The parts of a block that only carry other controls: its background,
// edges and scroll-bar parts, by name.
void CollectParts( const TBlock& Block, std::set<std::string>& Parts )
{
    for ( const char* pKey : { "background", "horizontalBorder", "verticalBorder", "leftButton", "rightButton", "track",
                               "slider", "upButton", "downButton" } )
        for ( const TBlock& Child : Block.Children )
            if ( Child.Key == pKey )
                Parts.insert( Child.Value );
    for ( const TBlock& Child : Block.Children )
        CollectParts( Child, Parts );
}

TEST( Tooltips, EveryMenuControlThatDoesSomethingHasATooltip )
{
    const TBlock File = CReader( ReadFile( Interface() / "gameentryguitypes.txt" ) ).ReadAll();
    std::set<std::string> Parts;
    CollectParts( File, Parts );
    std::vector<const TBlock*> Controls;
    Collect( File, "guiButtonType", Controls );
    Collect( File, "checkboxType", Controls );
    ASSERT_GT( Controls.size(), 50u );
    for ( const TBlock* pControl : Controls )
    {
        const std::string Name = pControl->Get( "name" );
        const bool bRow = Name.find( "Member" ) != std::string::npos;
        if ( Parts.count( Name ) || bRow )
            continue;
        EXPECT_EQ( pControl->Get( "tooltip" ), "TooltipTextBox" ) << Name << " has no tooltip";
        EXPECT_FALSE( pControl->Get( "tooltipText" ).empty() ) << Name << "'s tooltip has no text";
    }
}

// On the game screen the parts a player asked about explain themselves too:
// the speak-to ticks, the flag of the nation played, the clock, the saved
// games' rows and the review's flags (whose text, the nation, the rows give
// them).
TEST( Tooltips, TheGameScreensTicksFlagsClockAndRowsHaveTooltips )
{
    const TBlock File = CReader( ReadFile( Interface() / "mapguitypes.txt" ) ).ReadAll();
    std::vector<const TBlock*> Controls;
    Collect( File, "guiButtonType", Controls );
    std::vector<std::string> Wanted = { "SpeakToButton", "HeadUpWindowBackground", "SaveListEntry" };
    for ( const char* pNation : { "England", "France", "Germany", "Austria", "Italy", "Russia", "Turkey" } )
    {
        Wanted.push_back( std::string( "Flag" ) + pNation );
        Wanted.push_back( std::string( "EndOfYearFlag" ) + pNation );
    }
    for ( const std::string& Name : Wanted )
    {
        // The first of the name: the bar's own flag, not the waiting
        // window's of the same name.
        const TBlock* pFound = nullptr;
        for ( const TBlock* pControl : Controls )
            if ( !pFound && pControl->Get( "name" ) == Name )
                pFound = pControl;
        ASSERT_NE( pFound, nullptr ) << Name;
        EXPECT_EQ( pFound->Get( "tooltip" ), "TooltipTextBox" ) << Name << " has no tooltip";
        if ( Name.rfind( "EndOfYearFlag", 0 ) != 0 )
        {
            EXPECT_FALSE( pFound->Get( "tooltipText" ).empty() ) << Name << "'s tooltip has no text";
        }
    }
}

} // namespace
