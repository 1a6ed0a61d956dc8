/*
 * Builds and refills the settings screen's drop-down lists and turns their selected rows back into
 * numbers. Sizes and refresh rates travel through the row texts: the functions that write them and
 * the ones that parse them must change together. Scale and language rows carry their number as the
 * row's value instead, while a rate row's value is only its position. The resolution list is
 * filled first, because its selected row decides which rates and scales the other two offer, and a
 * new choice there refills both. A chosen language goes straight to the handler; the rest stays in
 * the lists until GetDisplayChoice reads it.
 */
#include "gameentry/settingslists.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "clientbase/gamesettings.h"
#include "foundation/internationalizedtext.h"
#include "foundation/localisation.h"
#include "gamemodel/gamemodeltext.h"
#include "graphics/graphics.h"
#include "gui/dropdownmenutype.h"
#include "gui/gui.h"

namespace
{
const char* const ROW_TYPE = "SettingsDropdownMember";
// The context under which the words of the rows are looked up. It is a lookup key, not the name of
// the file it stands in, so it must stay as it is for the words to be found.
const char* const CONTEXT = "gameentry\\settingsscreen.cpp";

// The decimal number of the characters from nFrom up to nTo; 0 when there
// is none.
int NumberBetween( const std::string& Text, size_t nFrom, size_t nTo )
{
    // An empty range counts as no number: in "x720" nothing stands before the x, so the width
    // reads as 0.
    if ( nFrom >= Text.size() || nTo <= nFrom )
        return 0;
    try
    {
        // stoi stops at the first character that is no digit. It throws when no number leads the
        // range or when the number does not fit an int, and both end as 0.
        return std::stoi( Text.substr( nFrom, nTo - nFrom ) );
    }
    catch ( const std::exception& )
    {
        return 0;
    }
}

// Makes the entry of the index the list's one choice, as it shows in the
// heading.
template <class T>
void SelectOnly( CDropDownMenu<T>& Menu, size_t nIndex )
{
    const std::vector<T*> Items = Menu.GetItems();
    // An index past the rows, as with an empty list, leaves the list as it is.
    if ( nIndex >= Items.size() )
        return;
    for ( T* pItem : Items )
        if ( pItem != Items[nIndex] && pItem->IsSelected() )
            pItem->Deselect();
    if ( !Items[nIndex]->IsSelected() )
        Items[nIndex]->Select();
    // Layout copies the selected row's text into the heading. It is called even if the row was
    // selected already, when nothing above has run.
    Menu.Layout();
}

template <class T>
void CloseList( std::unique_ptr<CDropDownMenu<T>>& pList )
{
    if ( !pList )
        return;
    // CloseWidgets walks the rows to close their widgets, so it must come before DeleteAll takes
    // the rows away.
    pList->CloseWidgets();
    pList->DeleteAll();
}
} // namespace

CResolutionOption::CResolutionOption( const CString& TypeName, uint16_t nValue, const CString& Text, CGui* pGui,
                                      CSettingsLists* pLists )
    : CGameEntryOption( TypeName, nValue, Text, pGui ), _pLists( pLists )
{
}

void CResolutionOption::Choose()
{
    // The base goes first, since OnResolutionChosen asks the list for its selected row.
    CGameEntryOption::Choose();
    if ( _pLists )
        _pLists->OnResolutionChosen();
}

CLanguageOption::CLanguageOption( const CString& TypeName, uint16_t nValue, const CString& Text, CGui* pGui,
                                  CSettingsLists* pLists )
    : CGameEntryOption( TypeName, nValue, Text, pGui ), _pLists( pLists )
{
}

void CLanguageOption::Choose()
{
    CGameEntryOption::Choose();
    // This stays the last statement: the handler behind it may close the screen, and this row goes
    // with the lists.
    if ( _pLists )
        _pLists->OnLanguageChosen();
}

CString CSettingsLists::ResolutionText( int nWidth, int nHeight )
{
    // ParseResolution relies on this form: a blank before the width and an x between the numbers.
    return CString( ( "  " + std::to_string( nWidth ) + "x" + std::to_string( nHeight ) ).c_str() );
}

CString CSettingsLists::RefreshText( int nRate )
{
    // A display that does not tell its rate (0) runs at its own.
    if ( nRate <= 0 )
        return CString( "  " ) + CString( CONTEXT ).Localise( CString( "Display's own rate" ) ).GetText( GetScreenLanguage() );
    return CString( ( "  @" + std::to_string( nRate ) + "Hz" ).c_str() );
}

CString CSettingsLists::InterfaceScaleText( int nPercent )
{
    if ( nPercent <= 0 )
        return CString( "  " ) + CString( CONTEXT ).Localise( CString( "Automatic" ) ).GetText( GetScreenLanguage() );
    return CString( ( "  " + std::to_string( nPercent ) + " %" ).c_str() );
}

const std::vector<int>& CSettingsLists::InterfaceScales()
{
    // The order must stay ascending with 0 in front: InterfaceScalesFor takes the last one it
    // keeps as the largest, and the 0 makes sure that it keeps at least one.
    static const std::vector<int> s_Scales = { 0, 100, 125, 150, 175, 200, 250, 300 };
    return s_Scales;
}

std::vector<int> CSettingsLists::InterfaceScalesFor( int nWidth, int nHeight )
{
    // The largest scale that takes effect at the size, in whole percent.
    const double fMost = std::min( { double( nWidth ) / 1024.0, double( nHeight ) / 768.0,
                                     double( CGraphicsSettings::MAX_INTERFACE_SCALE ) / 100.0 } );
    // The small addend keeps a product that rounding left just under a whole percent from losing
    // that percent. For 1920x1080 the height decides: 1080 / 768 is 1.406, so 140, if the cap is
    // no lower. A picture under 1024x768 still gets 100.
    const int nMost = std::max( 100, int( std::floor( fMost * 100.0 + 1e-6 ) ) );
    std::vector<int> Offered;
    for ( int nPercent : InterfaceScales() )
        if ( nPercent <= nMost )
            Offered.push_back( nPercent );
    // The exact limit gets a row of its own unless it is a listed scale already: 140 gives 0, 100,
    // 125, 140, while 200 adds nothing.
    if ( Offered.back() != nMost )
        Offered.push_back( nMost );
    return Offered;
}

bool CSettingsLists::ParseResolution( const CString& Text, int& nWidth, int& nHeight )
{
    // In "  1280x720" the x is at 6 and the last blank before it at 1, so the width is read from 2
    // up to 6 and the height from 7 to the end.
    const std::string Narrow = Text.GetCharPtr();
    const size_t nX = Narrow.rfind( 'x' );
    if ( nX == std::string::npos )
        return false;
    const size_t nBlank = Narrow.rfind( ' ', nX );
    nWidth = NumberBetween( Narrow, nBlank == std::string::npos ? 0 : nBlank + 1, nX );
    nHeight = NumberBetween( Narrow, nX + 1, Narrow.size() );
    // Both outputs have been written by now, even if one is 0. A caller that gets false must put
    // its own numbers back.
    return nWidth > 0 && nHeight > 0;
}

int CSettingsLists::ParseRefreshRate( const CString& Text )
{
    // "  @60Hz" has its @ at 2 and its H at 5, so 3 up to 5 gives 60. The words for a display's
    // own rate lack these marks and give 0, the number they were made from.
    const std::string Narrow = Text.GetCharPtr();
    const size_t nAt = Narrow.rfind( '@' );
    const size_t nH = Narrow.rfind( 'H' );
    if ( nAt == std::string::npos || nH == std::string::npos )
        return 0;
    return NumberBetween( Narrow, nAt + 1, nH );
}

CSettingsLists::CSettingsLists( CGui* pGui, CGraphics* pGraphics, std::function<void()> OnLanguageChosen )
    : _pGui( pGui ), _OnLanguageChosen( std::move( OnLanguageChosen ) )
{
    const CPoint Screen = pGraphics->GetScreenSize();
    const CGraphicsSettings& Graphics = GetSettings()->GetGraphicsSettings();
    auto* pResolutionType = _pGui->GetTypeOf<CDropDownMenuType>( CString( "SettingsResolutionDropDown" ) );
    auto* pRefreshType = _pGui->GetTypeOf<CDropDownMenuType>( CString( "SettingsRefreshDropDown" ) );
    MORVANE_ASSERT( pResolutionType != nullptr );
    MORVANE_ASSERT( pRefreshType != nullptr );
    // The two lists are made together or not at all. Without them the pointers stay null, which
    // the other methods check for.
    if ( pResolutionType && pRefreshType )
    {
        _pResolutions = std::make_unique<CDropDownMenu<CResolutionOption>>( _pGui, *pResolutionType, Screen.x, Screen.y );
        _pRefreshRates = std::make_unique<CDropDownMenu<CGameEntryOption>>( _pGui, *pRefreshType, Screen.x, Screen.y );
        const std::vector<CDisplayMode>& Modes = Graphics.GetDisplayModes();
        for ( size_t i = 0; i < Modes.size(); ++i )
            _pResolutions->AddItem( new CResolutionOption( CString( ROW_TYPE ), uint16_t( i ),
                                                           ResolutionText( Modes[i].nWidth, Modes[i].nHeight ), _pGui, this ) );
        // The lists open on the mode the game runs in. A window of a size
        // that is no mode of the display (1280x720 on a display that lists
        // none) has a row of its own size after the modes: its value is
        // past every mode's, so it names no mode and has no rates.
        size_t nCurrent = Modes.size();
        for ( size_t i = 0; i < Modes.size(); ++i )
            if ( Modes[i].nWidth == Graphics.GetSize().x && Modes[i].nHeight == Graphics.GetSize().y )
                nCurrent = i;
        // With no mode matched and no usable size in the settings, the first mode is taken
        // instead.
        if ( nCurrent == Modes.size() && Graphics.GetSize().x > 0 && Graphics.GetSize().y > 0 )
            _pResolutions->AddItem( new CResolutionOption( CString( ROW_TYPE ), uint16_t( Modes.size() ),
                                                           ResolutionText( Graphics.GetSize().x, Graphics.GetSize().y ),
                                                           _pGui, this ) );
        else if ( nCurrent == Modes.size() )
            nCurrent = 0;
        // Each row's index equals its value here, the mode's number, so one number serves both
        // calls. With no rows at all SelectOnly does nothing.
        SelectOnly( *_pResolutions, nCurrent );
        FillRefreshRates( nCurrent );
    }

    // The interface's sizes; the list opens on the one asked for.
    if ( auto* pScaleType = _pGui->GetTypeOf<CDropDownMenuType>( CString( "SettingsInterfaceScaleDropDown" ) ) )
    {
        _pInterfaceScales = std::make_unique<CDropDownMenu<CGameEntryOption>>( _pGui, *pScaleType, Screen.x, Screen.y );
        // This comes after the resolution list is filled, because the scales offered depend on the
        // row selected there.
        FillInterfaceScales( Graphics.GetInterfaceScalePercent() );
    }

    // The languages, each named in itself; the list opens on the one in use.
    if ( auto* pLanguageType = _pGui->GetTypeOf<CDropDownMenuType>( CString( "SettingsLanguageDropDown" ) ) )
    {
        _pLanguages = std::make_unique<CDropDownMenu<CLanguageOption>>( _pGui, *pLanguageType, Screen.x, Screen.y );
        const wchar_t* const Names[] = { L"English", L"Deutsch", L"Fran\u00e7ais", L"Svenska" };
        for ( int i = 0; i < 4; ++i )
            _pLanguages->AddItem( new CLanguageOption( CString( ROW_TYPE ), uint16_t( LANGUAGE_ENGLISH + i ), CString( Names[i] ),
                                                       _pGui, this ) );
        const int nInUse = GetSettings()->GetGuiSettings().GetLanguage();
        // Rows stand in the order of the language numbers, so the distance from LANGUAGE_ENGLISH
        // is the row's index. A stored number outside the range is moved to the nearer end.
        SelectOnly( *_pLanguages, size_t( std::clamp( nInUse, int( LANGUAGE_ENGLISH ), int( LANGUAGE_SWEDISH ) ) - LANGUAGE_ENGLISH ) );
    }
    _pGui->AddLanguageHandler( this, [this] { Relabel(); } );
}

CSettingsLists::~CSettingsLists()
{
    // The handler holds a pointer to this object, so it goes before the lists do.
    _pGui->RemoveLanguageHandlers( this );
    CloseList( _pResolutions );
    CloseList( _pRefreshRates );
    CloseList( _pLanguages );
    CloseList( _pInterfaceScales );
}

std::vector<CGuiObject*> CSettingsLists::GetVideoLists() const
{
    // Lists that could not be made are left out. The pointers stay owned here and are good only as
    // long as this object.
    std::vector<CGuiObject*> Lists;
    if ( _pResolutions )
        Lists.push_back( _pResolutions.get() );
    if ( _pRefreshRates )
        Lists.push_back( _pRefreshRates.get() );
    if ( _pInterfaceScales )
        Lists.push_back( _pInterfaceScales.get() );
    return Lists;
}

std::vector<CGuiObject*> CSettingsLists::GetGameLists() const
{
    std::vector<CGuiObject*> Lists;
    if ( _pLanguages )
        Lists.push_back( _pLanguages.get() );
    return Lists;
}

void CSettingsLists::Raise()
{
    const auto RaiseList = []( auto& pList ) {
        if ( pList )
            pList->Raise();
    };
    RaiseList( _pResolutions );
    RaiseList( _pRefreshRates );
    RaiseList( _pInterfaceScales );
    RaiseList( _pLanguages );
}

void CSettingsLists::HideDisplayLists()
{
    if ( _pResolutions )
        _pResolutions->Hide();
    if ( _pRefreshRates )
        _pRefreshRates->Hide();
    if ( _pInterfaceScales )
        _pInterfaceScales->Hide();
}

void CSettingsLists::FillRefreshRates( size_t nMode )
{
    if ( !_pRefreshRates )
        return;
    // The old rows are deleted here, so a caller that wants to keep a choice must read it
    // beforehand, as Relabel does.
    _pRefreshRates->DeleteAll();
    const CGraphicsSettings& Graphics = GetSettings()->GetGraphicsSettings();
    const std::vector<CDisplayMode>& Modes = Graphics.GetDisplayModes();
    if ( nMode >= Modes.size() )
    {
        // The window's own size: the rate it runs at, which it keeps.
        _pRefreshRates->AddItem( new CGameEntryOption( CString( ROW_TYPE ), 0, RefreshText( Graphics.GetRefreshRate() ), _pGui ) );
        SelectOnly( *_pRefreshRates, 0 );
        return;
    }
    const std::vector<int>& Rates = Modes[nMode].RefreshRates;
    size_t nCurrent = 0;
    for ( size_t j = 0; j < Rates.size(); ++j )
    {
        _pRefreshRates->AddItem( new CGameEntryOption( CString( ROW_TYPE ), uint16_t( j ), RefreshText( Rates[j] ), _pGui ) );
        // If the mode lacks the settings' rate, the first row stays the choice.
        if ( Rates[j] == Graphics.GetRefreshRate() )
            nCurrent = j;
    }
    SelectOnly( *_pRefreshRates, nCurrent );
}

void CSettingsLists::Relabel()
{
    if ( _pInterfaceScales )
    {
        const CGameEntryOption* pChosen = _pInterfaceScales->GetFirstSelected();
        // A scale row's value is the percentage itself, so it can be found again among the new
        // rows.
        FillInterfaceScales( pChosen ? int( pChosen->GetValue() ) : 0 );
    }
    CResolutionOption* pMode = _pResolutions ? _pResolutions->GetFirstSelected() : nullptr;
    if ( pMode && _pRefreshRates )
    {
        const CGameEntryOption* pRate = _pRefreshRates->GetFirstSelected();
        // A rate row's value is its position, which stays the same when the same mode is filled
        // again. It is read now because the refill deletes the row.
        const int nRate = pRate ? int( pRate->GetValue() ) : -1;
        FillRefreshRates( size_t( int16_t( pMode->GetValue() ) ) );
        if ( nRate >= 0 )
            SelectOnly( *_pRefreshRates, size_t( nRate ) );
    }
}

void CSettingsLists::OnResolutionChosen()
{
    CResolutionOption* pChosen = _pResolutions ? _pResolutions->GetFirstSelected() : nullptr;
    if ( !pChosen )
        return;
    // The refill selects the rate of the settings if this mode has it, not the one last picked in
    // the list.
    FillRefreshRates( size_t( int16_t( pChosen->GetValue() ) ) );
    // The sizes the interface can have there.
    if ( _pInterfaceScales )
    {
        const CGameEntryOption* pScale = _pInterfaceScales->GetFirstSelected();
        FillInterfaceScales( pScale ? int( pScale->GetValue() ) : 0 );
    }
}

void CSettingsLists::FillInterfaceScales( int nChosen )
{
    if ( !_pInterfaceScales )
        return;
    const CGraphicsSettings& Graphics = GetSettings()->GetGraphicsSettings();
    int nWidth = Graphics.GetSize().x, nHeight = Graphics.GetSize().y;
    // The chosen resolution counts, not the size in use, so the scales fit the picture that is
    // about to be asked for. A failed parse may have changed one of the numbers, so both are set
    // back.
    if ( const CResolutionOption* pMode = _pResolutions ? _pResolutions->GetFirstSelected() : nullptr )
        if ( !ParseResolution( pMode->GetText(), nWidth, nHeight ) )
        {
            nWidth = Graphics.GetSize().x;
            nHeight = Graphics.GetSize().y;
        }
    _pInterfaceScales->DeleteAll();
    const std::vector<int> Offered = InterfaceScalesFor( nWidth, nHeight );
    // A size asked for beyond what the picture allows has the largest it
    // allows, which is what it shows.
    size_t nCurrent = nChosen > Offered.back() ? Offered.size() - 1 : 0;
    for ( size_t i = 0; i < Offered.size(); ++i )
    {
        _pInterfaceScales->AddItem(
            new CGameEntryOption( CString( ROW_TYPE ), uint16_t( Offered[i] ), InterfaceScaleText( Offered[i] ), _pGui ) );
        // With 140 as the largest, a wish for 200 has already been given the last row. A smaller
        // one that is not offered, such as 110, stays on row 0, Automatic.
        if ( Offered[i] == nChosen )
            nCurrent = i;
    }
    SelectOnly( *_pInterfaceScales, nCurrent );
}

void CSettingsLists::OnLanguageChosen()
{
    // The handler may close the screen and these lists with it: it runs
    // from a copy, and nothing of the lists is touched after it.
    const std::function<void()> Handler = _OnLanguageChosen;
    if ( Handler )
        Handler();
}

int CSettingsLists::GetChosenLanguage() const
{
    const CLanguageOption* pChosen = _pLanguages ? _pLanguages->GetFirstSelected() : nullptr;
    return pChosen ? int( pChosen->GetValue() ) : -1;
}

CSettingsLists::TDisplayChoice CSettingsLists::GetDisplayChoice( const CGraphicsSettings& Graphics ) const
{
    // The settings' values go in first, so a list that is missing or has nothing selected leaves
    // its part unchanged.
    TDisplayChoice Choice;
    const CPoint OldSize = Graphics.GetSize();
    Choice.nWidth = OldSize.x;
    Choice.nHeight = OldSize.y;
    Choice.nRate = Graphics.GetRefreshRate();
    CResolutionOption* pResolution = _pResolutions ? _pResolutions->GetFirstSelected() : nullptr;
    CGameEntryOption* pRefresh = _pRefreshRates ? _pRefreshRates->GetFirstSelected() : nullptr;
    if ( pResolution && !ParseResolution( pResolution->GetText(), Choice.nWidth, Choice.nHeight ) )
    {
        Choice.nWidth = OldSize.x;
        Choice.nHeight = OldSize.y;
    }
    // The rate has to come from the text, as the row's value is only its position in the mode's
    // rates.
    if ( pRefresh )
        Choice.nRate = ParseRefreshRate( pRefresh->GetText() );
    const CGameEntryOption* pScale = _pInterfaceScales ? _pInterfaceScales->GetFirstSelected() : nullptr;
    Choice.nScalePercent = pScale ? int( pScale->GetValue() ) : Graphics.GetInterfaceScalePercent();
    return Choice;
}
