/*
 * Builds the rows of a saved-game list and the texts they carry. Two free functions turn a file
 * name and a game, if there is one, into a row's two lines; the row lays a text box for each line
 * over a checkbox option's face. Its overrides let the base row act first and then pass the same
 * call on to the boxes. Either box may be absent, so each is tested before use. One more function
 * adjusts the window around the list to whether it has rows.
 */
#include "gameentry/savedgameoption.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "adjudication/match.h"
#include "gamemodel/palandrytime.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/window.h"

namespace
{
// The first name gives the base option its face. The other two are each used twice, to make a box
// and later to look up its offset in SetPosition, so both uses must name the same type.
const char* const SAVED_GAME_ROW_TYPE = "SavedGameRow";
const char* const SAVED_GAME_NAME_TYPE = "SavedGameRowName";
const char* const SAVED_GAME_DETAIL_TYPE = "SavedGameRowDetail";
} // namespace

CString SavedGameName( const CString& FileName )
{
    std::string Name = FileName.GetCharPtr();
    // The ending is matched exactly and by case: "north.txt" becomes "north", while "north.TXT"
    // keeps its ending. A file called just ".txt" also stays whole, since the size must be above
    // 4, so the name never ends up empty through the cut.
    if ( Name.size() > 4 && Name.compare( Name.size() - 4, 4, ".txt" ) == 0 )
        Name.resize( Name.size() - 4 );
    return CString( Name.c_str() );
}

CString SavedGameDetail( const Match* pSaved, const CString& Nation, const std::string& Path )
{
    CString Detail;
    // The comma goes before a part and only when something already stands there, so a part that is
    // left out leaves no stray separator.
    auto Add = [&Detail]( const CString& Part ) {
        if ( !Detail.IsEmpty() )
            Detail += CString( ", " );
        Detail += Part;
    };
    if ( !Nation.IsEmpty() )
        Add( Nation );
    // The turn's year counts from the game's visual start year: a turn year of 3 with a start year
    // of 1900 reads 1903.
    if ( pSaved )
        Add( pSaved->GetTurn().GetSeasonName() + CString( " " ) + CString( pSaved->GetTurn().GetYear() + pSaved->GetVisualStartYear() ) );
    std::error_code Error;
    // With the error code passed in, a file that can't be read raises no exception; the row then
    // simply goes without its time.
    const auto Written = std::filesystem::last_write_time( Path, Error );
    if ( !Error )
    {
        // The file clock may count from another epoch than the system clock, so the file's age is
        // carried over instead: a file written 90 seconds ago becomes the system's now less 90
        // seconds. The two clocks are read one after the other, a tiny difference that a text in
        // minutes hardly shows.
        const auto When = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            Written - std::filesystem::file_time_type::clock::now() + std::chrono::system_clock::now() );
        const std::time_t Seconds = std::chrono::system_clock::to_time_t( When );
        std::tm Local{};
        char Text[32] = {};
        // The text takes 16 characters and its end mark, well within the 32. A failed conversion
        // to local time, or a result of 0, adds nothing.
        if ( localtime_r( &Seconds, &Local ) && std::strftime( Text, sizeof Text, "%Y-%m-%d %H:%M", &Local ) > 0 )
            Add( CString( Text ) );
    }
    return Detail;
}

void ShowWhetherThereAreSaves( CWindow* pWindow, CGui* pGui, bool bAny )
{
    if ( !pWindow )
        return;
    if ( CTextBox* pLine = pWindow->GetTextBox( CString( "NoSavesText" ) ) )
    {
        if ( bAny )
            pLine->Hide();
        else
            pLine->Show();
    }
    // The tooltip for the disabled state is set through CButtonStandard, so a missing button or
    // one of another class ends the work here.
    auto* pLoad = dynamic_cast<CButtonStandard*>( pWindow->GetButton( CString( "LoadButton" ) ) );
    if ( !pLoad )
        return;
    if ( bAny )
    {
        pLoad->Enable();
        return;
    }
    pLoad->Disable();
    // Only the tooltip needs the GUI, for its translation; without one the button is still
    // disabled.
    if ( pGui )
        pLoad->SetDisabledTooltipText( pGui->Localise( "savedgameoption", CString( "There is no saved game to load." ) ) );
}

CSavedGameOption::CSavedGameOption( const CString& FileName, const CString& Name, const CString& Detail, CGui* pGui,
                                    CGameEntryCheckboxList* pList )
    : CGameEntryCheckboxOption( FileName, CString(), CString( SAVED_GAME_ROW_TYPE ), pGui, pList ), _pGui( pGui )
{
    // Without a GUI the row has no boxes, and the other methods pass over them. Boxes that are
    // made start hidden and wait for Show.
    if ( !pGui )
        return;
    _pName.Reset( pGui->CreateTextBox( CString( SAVED_GAME_NAME_TYPE ) ) );
    _pDetail.Reset( pGui->CreateTextBox( CString( SAVED_GAME_DETAIL_TYPE ) ) );
    if ( CTextBox* pBox = _pName.Get() )
    {
        pBox->SetText( Name );
        pBox->Hide();
    }
    if ( CTextBox* pBox = _pDetail.Get() )
    {
        pBox->SetText( Detail );
        pBox->Hide();
    }
}

CSavedGameOption::~CSavedGameOption()
{
    for ( CTextBox* pBox : { _pName.Get(), _pDetail.Get() } )
        if ( pBox )
            pBox->Close();
}

void CSavedGameOption::SetPosition( CPoint16 Position )
{
    CGameEntryCheckboxOption::SetPosition( Position );
    // The lines stand where their types place them on the row's face.
    const std::pair<CTextBox*, const char*> Lines[] = { { _pName.Get(), SAVED_GAME_NAME_TYPE }, { _pDetail.Get(), SAVED_GAME_DETAIL_TYPE } };
    for ( const auto& [pBox, pType] : Lines )
    {
        CTextBoxType* pBoxType = _pGui ? _pGui->GetTypeOf<CTextBoxType>( CString( pType ) ) : nullptr;
        if ( !pBox || !pBoxType )
            continue;
        // The type's position serves as an offset from the row's corner, not as a place on the
        // screen: a row at (100, 200) and a type at (12, 6) put the box at (112, 206).
        const CPoint Offset = pBoxType->GetPosition();
        pBox->SetPosition( CShortPair( static_cast<int16_t>( Position.x + Offset.x ), static_cast<int16_t>( Position.y + Offset.y ) ) );
    }
}

void CSavedGameOption::SetLayer( CGraphicalObjectInterface* pLayer )
{
    CGameEntryCheckboxOption::SetLayer( pLayer );
    for ( CTextBox* pBox : { _pName.Get(), _pDetail.Get() } )
        if ( pBox )
            pBox->SetLayer( pLayer );
}

void CSavedGameOption::Show()
{
    CGameEntryCheckboxOption::Show();
    // Over the face: attached after it.
    for ( CTextBox* pBox : { _pName.Get(), _pDetail.Get() } )
        if ( pBox )
        {
            pBox->Show();
            pBox->AttachToLayer();
        }
}

void CSavedGameOption::Hide()
{
    CGameEntryCheckboxOption::Hide();
    for ( CTextBox* pBox : { _pName.Get(), _pDetail.Get() } )
        if ( pBox )
            pBox->Hide();
}

void CSavedGameOption::Close()
{
    CGameEntryCheckboxOption::Close();
    for ( CTextBox* pBox : { _pName.Get(), _pDetail.Get() } )
        if ( pBox )
            pBox->Close();
}
