/*
 * Builds a row of the year list from a nation's record, and moves, shows, hides and closes its
 * parts as one. The constructor copies the record's values into text boxes and flag buttons over a
 * background sprite and keeps no reference to the record. SetPosition then places the parts at the
 * row's position plus named points of EndOfYearDialogLayout. Parts that could not be created stay
 * null, and the methods skip them. The background is a sprite and not a widget, so it is handled
 * apart from ForEachWidget.
 */
#include "panels/endofyeardialogentry.h"

#include <algorithm>
#include <string>

#include "foundation/log.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "gui/buttonstandard.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/textbox.h"
#include "panels/yearrecord.h"

namespace
{
// A missing GUI, layout or entry gives a default point instead of failing, so callers need no
// check.
CPoint LayoutPoint( CGui* pGui, const char* pName )
{
    CLayout* pLayout = pGui ? pGui->GetTypeOf<CLayout>( CString( "EndOfYearDialogLayout" ) ) : nullptr;
    CPositionType* pPosition = pLayout ? pLayout->GetPosition( CString( pName ) ) : nullptr;
    return pPosition ? pPosition->GetPosition() : CPoint();
}

CShortPair Offset( CPoint16 Row, CPoint Point )
{
    // The sums are narrowed to 16 bits, so row plus offset must stay within -32768 to 32767.
    return CShortPair( int16_t( Row.x + Point.x ), int16_t( Row.y + Point.y ) );
}
}

CString CEndOfYearDialogEntry::FormatGrowth( int nGrowth )
{
    return nGrowth >= 1 ? CString( "+" ) + CString( nGrowth ) : CString( nGrowth );
}

// With flags 20 wide, a gap of 5 and a column of 100, four flags need 3 * 25 + 20 = 95 and keep
// the loose step of 25. Six would need 145, so the step becomes (100 - 20) / 5 = 16 and the last
// flag ends at 5 * 16 + 20 = 100. One flag or none returns early, which keeps the division from a
// zero divisor.
int CEndOfYearDialogEntry::FlagStep( int nFlags, int nGap, int nFlagWidth, int nColumn )
{
    const int nLoose = nFlagWidth + nGap;
    if ( nFlags <= 1 || ( nFlags - 1 ) * nLoose + nFlagWidth <= nColumn )
        return nLoose;
    // The floor of 1 keeps the flags from landing on one spot, or running backwards when the
    // column is narrower than a flag.
    return std::max( 1, ( nColumn - nFlagWidth ) / ( nFlags - 1 ) );
}

CEndOfYearDialogEntry::CEndOfYearDialogEntry( CGui* pGui, CGraphics* pGraphics, const CNationYearRecord& Record )
    : _pGui( pGui ), _pGraphics( pGraphics )
{
    // The face first: sprites are drawn in the order they are made, so the
    // flags and figures made after it stand on it.
    const CString Background( Record.IsHighlighted() ? "EndOfYearEntryHighLightBackground"
                                                     : "EndOfYearEntryNormalBackground" );
    _pBackground = pGraphics ? pGraphics->CreateObject( Background, nullptr, false ) : nullptr;
    if ( _pBackground )
    {
        const SSize16 Size = _pBackground->GetSize();
        // The background sets the row's size; without one _Size keeps its default.
        _Size = CPoint16( Size.nWidth, Size.nHeight );
    }
    else
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "No row background " << Background << std::endl;
    auto Text = [ & ]( const char* pType, const CString& Value ) {
        CTextBox* pBox = pGui->CreateTextBox( CString( pType ) );
        if ( pBox )
            pBox->SetText( Value );
        return CWidgetRef<CTextBox>( pBox );
    };
    _pRank = Text( "EndOfTheYearRank", CString( Record.GetRank() ) );
    _pFlag.Reset( NamedFlag( Record.GetFlagName() ) );
    _pArmies = Text( "NumberOfArmyUnits", CString( Record.GetArmies() ) );
    _pFleets = Text( "NumberOfNavalUnits", CString( Record.GetFleets() ) );
    _pSupplyCenters = Text( "NumberOfSupplyCenters", CString( Record.GetSupplyCenters() ) );
    _pArmyGrowth = Text( "NumberOfArmyUnitsGrowth", FormatGrowth( Record.GetArmyGrowth() ) );
    _pFleetGrowth = Text( "NumberOfNavalUnitsGrowth", FormatGrowth( Record.GetFleetGrowth() ) );
    _pSupplyCenterGrowth = Text( "NumberOfSupplyCentersGrowth", FormatGrowth( Record.GetSupplyCenterGrowth() ) );
    // A flag that cannot be created still takes a slot in the vector, as an empty reference.
    for ( const CString& Name : Record.GetAttacks() )
        _AttackButtons.emplace_back( NamedFlag( Name ) );
    for ( const CString& Name : Record.GetSupports() )
        _SupportButtons.emplace_back( NamedFlag( Name ) );
    Hide();
}

// A small flag of the attacked or supported lists, whose tooltip names its
// nation ("EndOfYearFlagAustria": Austria).
CButtonStandard* CEndOfYearDialogEntry::NamedFlag( const CString& Name ) const
{
    CButtonStandard* pFlag = _pGui ? _pGui->CreateButton( Name ) : nullptr;
    const std::string Text = Name.GetCharPtr();
    const std::string Prefix = "EndOfYearFlag";
    // The 13 characters of the prefix are cut off and the rest is the key to translate. A name
    // shorter than the prefix compares unequal, so it gets no tooltip and substr stays in range.
    if ( pFlag && Text.compare( 0, Prefix.size(), Prefix ) == 0 )
        pFlag->SetTooltipText( _pGui->Localise( "gamemodel\\nation.cpp", CString( Text.substr( Prefix.size() ).c_str() ) ) );
    return pFlag;
}

CEndOfYearDialogEntry::~CEndOfYearDialogEntry()
{
    // Close() reaches the widgets only; the background is not one of them and is deleted here.
    Close();
    if ( _pBackground && _pGraphics )
        _pGraphics->DeleteObject( _pBackground );
}

std::vector<CTextBox*> CEndOfYearDialogEntry::TextBoxes() const
{
    return { _pRank.Get(),      _pArmies.Get(),     _pFleets.Get(),         _pSupplyCenters.Get(),
             _pArmyGrowth.Get(), _pFleetGrowth.Get(), _pSupplyCenterGrowth.Get() };
}

// Passes each live widget as a CGuiObject, so one callback serves text boxes and buttons alike.
template <class F>
void CEndOfYearDialogEntry::ForEachWidget( F&& f ) const
{
    for ( CTextBox* pBox : TextBoxes() )
        if ( pBox )
            f( static_cast<CGuiObject*>( pBox ) );
    if ( CButtonStandard* pFlag = _pFlag.Get() )
        f( static_cast<CGuiObject*>( pFlag ) );
    for ( const auto* pList : { &_AttackButtons, &_SupportButtons } )
        for ( const auto& Button : *pList )
            if ( CButtonStandard* pButton = Button.Get() )
                f( static_cast<CGuiObject*>( pButton ) );
}

std::vector<CString> CEndOfYearDialogEntry::GetTexts() const
{
    std::vector<CString> Texts;
    // Each count is followed by its change, unlike the order of TextBoxes(). A missing box adds an
    // empty string, so there are always seven texts and a position keeps its meaning.
    for ( CTextBox* pBox : { _pRank.Get(), _pArmies.Get(), _pArmyGrowth.Get(), _pFleets.Get(), _pFleetGrowth.Get(),
                             _pSupplyCenters.Get(), _pSupplyCenterGrowth.Get() } )
        Texts.push_back( pBox ? pBox->GetText() : CString() );
    return Texts;
}

void CEndOfYearDialogEntry::PlaceFlagButtons( std::vector<CWidgetRef<CButtonStandard>>& Buttons, CPoint16 Row,
                                              const CString& Start )
{
    const int nGap = LayoutPoint( _pGui, "EndOfYearDialogAttacksSpacing" ).x;
    const int nColumn = LayoutPoint( _pGui, "EndOfYearDialogFlagsWidth" ).x;
    int nWidth = 0;
    if ( !Buttons.empty() && Buttons.front().Get() )
        nWidth = Buttons.front()->GetSpriteSize().GetFirst();
    // The step is worked out from the size of the vector, empty references included, with the
    // first flag's width taken for the rest.
    const int nStep = FlagStep( int( Buttons.size() ), nGap, nWidth, nColumn );
    const CPoint First = LayoutPoint( _pGui, Start.GetCharPtr() );
    int i = 0;
    for ( auto& Button : Buttons )
        if ( CButtonStandard* pButton = Button.Get() )
        {
            // i counts the flags placed, so an empty reference leaves no hole. With a row at x 10,
            // a start of 200 and a step of 25, the third flag stands at 10 + 200 + 2 * 25 = 260.
            pButton->SetPosition( CShortPair( int16_t( Row.x + First.x + i * nStep ), int16_t( Row.y + First.y ) ) );
            ++i;
        }
}

void CEndOfYearDialogEntry::SetPosition( CPoint16 Position )
{
    auto Place = [ & ]( CTextBox* pBox, const char* pEntry ) {
        if ( pBox )
            pBox->SetPosition( Offset( Position, LayoutPoint( _pGui, pEntry ) ) );
    };
    Place( _pRank.Get(), "EndOfYearDialogRank" );
    if ( _pBackground )
    {
        const CShortPair At = Offset( Position, LayoutPoint( _pGui, "EndOfYearDialogBackground" ) );
        _pBackground->SetPosition( CPoint( At.GetFirst(), At.GetSecond() ) );
    }
    if ( CButtonStandard* pFlag = _pFlag.Get() )
        pFlag->SetPosition( Offset( Position, LayoutPoint( _pGui, "EndOfYearDialogFlagPosition" ) ) );
    Place( _pArmies.Get(), "EndOfYearDialogArmyUnitPosition" );
    Place( _pFleets.Get(), "EndOfYearDialogNavalUnitPosition" );
    Place( _pSupplyCenters.Get(), "EndOfYearDialogSupplyCentersPosition" );
    Place( _pArmyGrowth.Get(), "EndOfYearDialogArmyUnitGrowthPosition" );
    Place( _pFleetGrowth.Get(), "EndOfYearDialogNavalUnitGrowthPosition" );
    Place( _pSupplyCenterGrowth.Get(), "EndOfYearDialogSupplyCentersGrowthPosition" );
    PlaceFlagButtons( _AttackButtons, Position, CString( "EndOfYearDialogAttacksPosition" ) );
    PlaceFlagButtons( _SupportButtons, Position, CString( "EndOfYearDialogSupportsPosition" ) );
}

void CEndOfYearDialogEntry::SetPriority( float fPriority )
{
    for ( CTextBox* pBox : TextBoxes() )
        if ( pBox )
            pBox->SetPriority( fPriority );
    if ( CButtonStandard* pFlag = _pFlag.Get() )
        pFlag->SetPriority( fPriority );
}

void CEndOfYearDialogEntry::Close()
{
    ForEachWidget( []( CGuiObject* pWidget ) { pWidget->Close(); } );
}

void CEndOfYearDialogEntry::Show()
{
    ForEachWidget( []( CGuiObject* pWidget ) { pWidget->Show(); } );
    if ( _pBackground )
        _pBackground->Show();
}

void CEndOfYearDialogEntry::Hide()
{
    ForEachWidget( []( CGuiObject* pWidget ) { pWidget->Hide(); } );
    if ( _pBackground )
        _pBackground->Hide();
}

CPoint16 CEndOfYearDialogEntry::GetBasePosition() const
{
    CTextBox* pBox = _pArmies.Get();
    return pBox ? CPoint16( pBox->GetBasePosition().GetFirst(), pBox->GetBasePosition().GetSecond() ) : CPoint16();
}

CPoint16 CEndOfYearDialogEntry::GetPosition() const
{
    // The row's place: where its army count stands less that count's
    // offset in the row.
    CTextBox* pBox = _pArmies.Get();
    if ( !pBox )
        return CPoint16();
    // Undoes what SetPosition added: with an offset of (120, 8), a count at (150, 208) gives a row
    // at (30, 200). The local name hides the Offset function.
    const CPoint Offset = LayoutPoint( _pGui, "EndOfYearDialogArmyUnitPosition" );
    return CPoint16( int16_t( pBox->GetPosition().GetFirst() - Offset.x ),
                     int16_t( pBox->GetPosition().GetSecond() - Offset.y ) );
}

void CEndOfYearDialogEntry::SetLayer( CGraphicalObjectInterface* pLayer )
{
    // The sprite changes parent through CGraphics, while the widgets take the layer themselves.
    if ( _pBackground && _pGraphics )
        _pGraphics->SetParent( _pBackground, pLayer );
    ForEachWidget( [ pLayer ]( CGuiObject* pWidget ) { pWidget->SetLayer( pLayer ); } );
}

void CEndOfYearDialogEntry::DetachFromLayer()
{
    for ( CTextBox* pBox : TextBoxes() )
        if ( pBox )
            pBox->DetachFromLayer();
}
