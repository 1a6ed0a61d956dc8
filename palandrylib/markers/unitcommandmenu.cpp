/*
 * Builds the rows of commands offered to the player and lays out the menu around them, with its
 * information box and cancel button. A row takes over its command, fills its widgets from it and
 * reports the pointer to the menu, which shows the command's tooltip and sets the box level with
 * that row. The widgets belong to the GUI, so both types hold plain pointers, test them before use
 * and drop them in Close. The box follows the menu's place and the row explained, so whatever
 * changes either ends with PlaceInfoBox.
 */
#include "markers/unitcommandmenu.h"

#include <algorithm>

#include "foundation/internationalizedtext.h"
#include "gamecommands/commands.h"
#include "gamemodel/gamemodeltext.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "gui/buttonstandard.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/textbox.h"
#include "map3d/graphicalmap.h"

// The button and the texts start hidden and appear with Show. A widget that could not be created
// is simply left out of the row, since the other methods test each pointer.
CArmyCommandOption::CArmyCommandOption( CGraphicalMap* pMap, CGraphics* pGraphics, CGui* pGui,
                                        std::unique_ptr<CCommand> pCommand, CScene*, CUnitCommandMenu* pMenu )
    : _pGraphics( pGraphics ), _pCommand( std::move( pCommand ) ), _pMenu( pMenu )
{
    _pButton = pGui->CreateButton( CString( "UnitCommandButton" ) );
    _ButtonRef.Reset( _pButton );
    if ( _pButton )
    {
        _pButton->AddListener( this );
        _pButton->Hide();
    }
    // Where the title and the subtitle stand on the row's face.
    if ( const CLayout* pLayout = pGui->GetTypeOf<CLayout>( CString( "CommandRowLayout" ) ) )
    {
        // A name missing from the layout leaves the declared offset in force: (40, 3) for the
        // title, (40, 21) for the subtitle.
        if ( const CPositionType* pTitle = pLayout->GetPosition( CString( "Title" ) ) )
            _TitleOffset = pTitle->GetPosition();
        if ( const CPositionType* pSubtitle = pLayout->GetPosition( CString( "Subtitle" ) ) )
            _SubtitleOffset = pSubtitle->GetPosition();
    }
    _pTitle = pGui->CreateTextBox( CString( "CommandNameTextBox" ) );
    if ( _pTitle )
    {
        _pTitle->SetText( _pCommand->GetTitle() );
        _pTitle->Hide();
    }
    _pExplanation = pGui->CreateTextBox( CString( "CommandExplenationTextBox" ) );
    if ( _pExplanation )
    {
        _pExplanation->SetText( _pCommand->GetSubtitle() );
        _pExplanation->Hide();
    }
    if ( _pCommand->IsStab() && _pButton && _pButton->GetSprite() )
    {
        // The stripe needs the button's sprite to hang on, so a row without one gets no stripe.
        _pStripe = pGraphics->CreateObject( CString( "StabSprite" ), nullptr, false );
        if ( _pStripe )
        {
            _pStripe->Show();
            // The colour is the one the map gives the stabbed nations as a group; without a map
            // the stripe keeps the colour it was created with.
            if ( pMap )
                _pStripe->SetColor( pMap->GetContextColor( CDimension( TPalandryTime(), CStage( TRUTH, nullptr ),
                                                                       _pCommand->GetStabbedNations() ) ),
                                    true );
            _pStripe->Detach();
            // Attached to the sprite, the stripe is placed once, relative to the button, and the
            // row's SetPosition need not move it.
            _pStripe->AttachTo( _pButton->GetSprite() );
            // The stripe stands just right of the row's face.
            _pStripe->SetPosition( CPoint( _pButton->GetSprite()->GetSize().nWidth, 0 ) );
        }
    }
}

// The row must leave the button's listeners, or a button that outlives it would call a destroyed
// object. It asks _ButtonRef because Close has set _pButton to null by then.
CArmyCommandOption::~CArmyCommandOption()
{
    // The widgets belong to the GUI manager; only the stripe is the row's.
    if ( CButtonStandard* pButton = _ButtonRef.Get() )
        pButton->RemoveListener( this );
    if ( _pStripe )
        _pGraphics->DeleteObject( _pStripe );
}

// The texts are placed separately from the button. With the declared offsets a row at (100, 200)
// has its title at (140, 203) and its subtitle at (140, 221).
void CArmyCommandOption::SetPosition( CPoint16 Position )
{
    const CShortPair At( Position.x, Position.y );
    if ( _pButton )
        _pButton->SetPosition( At );
    if ( _pTitle )
        _pTitle->SetPosition( CShortPair( int16_t( Position.x + _TitleOffset.x ), int16_t( Position.y + _TitleOffset.y ) ) );
    if ( _pExplanation )
        _pExplanation->SetPosition(
            CShortPair( int16_t( Position.x + _SubtitleOffset.x ), int16_t( Position.y + _SubtitleOffset.y ) ) );
}

// The button's place is the row's place; no copy is kept, so after Close the row can no longer
// tell where it stood.
CPoint16 CArmyCommandOption::GetPosition() const
{
    if ( !_pButton )
        return CPoint16();
    const CShortPair At = _pButton->GetPosition();
    return CPoint16( At.GetFirst(), At.GetSecond() );
}

void CArmyCommandOption::SetPriority( float fPriority )
{
    // The casts give the list one element type; three different pointer types in braces would not
    // compile.
    for ( CGuiObject* pWidget : { static_cast<CGuiObject*>( _pButton ), static_cast<CGuiObject*>( _pTitle ),
                                  static_cast<CGuiObject*>( _pExplanation ) } )
        if ( pWidget )
            pWidget->SetPriority( fPriority );
}

CPoint16 CArmyCommandOption::GetSize() const
{
    if ( _pButton && _pButton->GetSprite() )
    {
        const SSize16 Size = _pButton->GetSprite()->GetSize();
        return CPoint16( Size.nWidth, Size.nHeight );
    }
    // Keeps the menu's sums of widths and heights going for a row without a button, also after
    // Close.
    return CPoint16( 256, 32 );
}

void CArmyCommandOption::Show()
{
    for ( CGuiObject* pWidget : { static_cast<CGuiObject*>( _pButton ), static_cast<CGuiObject*>( _pTitle ),
                                  static_cast<CGuiObject*>( _pExplanation ) } )
        if ( pWidget )
            pWidget->Show();
    if ( _pStripe )
        _pStripe->Show();
}

void CArmyCommandOption::Hide()
{
    for ( CGuiObject* pWidget : { static_cast<CGuiObject*>( _pButton ), static_cast<CGuiObject*>( _pTitle ),
                                  static_cast<CGuiObject*>( _pExplanation ) } )
        if ( pWidget )
            pWidget->Hide();
    if ( _pStripe )
        _pStripe->Hide();
}

// With the pointers null, later calls to Show, Hide or SetPosition leave the widgets alone. The
// stripe is only hidden here and lives until the destructor deletes it.
void CArmyCommandOption::Close()
{
    for ( CGuiObject* pWidget : { static_cast<CGuiObject*>( _pButton ), static_cast<CGuiObject*>( _pTitle ),
                                  static_cast<CGuiObject*>( _pExplanation ) } )
        if ( pWidget )
            pWidget->Close();
    if ( CButtonStandard* pButton = _ButtonRef.Get() )
        pButton->RemoveListener( this );
    _pButton = nullptr;
    _pTitle = nullptr;
    _pExplanation = nullptr;
    if ( _pStripe )
        _pStripe->Hide();
}

void CArmyCommandOption::OnClick()
{
    Select();
}

void CArmyCommandOption::OnOver()
{
    // TakeCommand leaves _pCommand null, so a row whose command was handed over explains nothing.
    if ( _pMenu && _pCommand )
        _pMenu->ExplainRow( *this, _pCommand->GetTooltip().GetText( GetScreenLanguage() ) );
}

// The information box stays hidden until it has a text. The cancel button gets no place here;
// SetPosition gives it one.
CUnitCommandMenu::CUnitCommandMenu( CGraphics* pGraphics, CGui* pGui, CShortPair Position )
    : CListBox<CArmyCommandOption>( pGraphics, pGui, CString(), CPoint16( Position.GetFirst(), Position.GetSecond() ),
                                    CPoint16( 100, 100 ), 100.0f, CString(), STEP, BORDER, LISTBOX_UPPER_LEFT )
{
    _pInfo = pGui->CreateTextBox( CString( "CommandVerboseInfoTextBox" ) );
    if ( _pInfo )
        _pInfo->Hide();
    _pCancel = pGui->CreateButton( CString( "CommandCancelButton" ) );
}

CUnitCommandMenu::~CUnitCommandMenu() = default;

int CUnitCommandMenu::GetInfoBoxHeight() const
{
    return _pInfo ? _pInfo->GetSize().GetSecond() : 0;
}

void CUnitCommandMenu::SetInfoText( CString Text )
{
    if ( !_pInfo )
        return;
    // The box receives the text as given; trimming only decides whether it is shown.
    _pInfo->SetText( Text );
    // An empty box (or one of blanks only) is not shown.
    if ( Text.Trim().IsEmpty() )
        _pInfo->Hide();
    else
        _pInfo->Show();
}

void CUnitCommandMenu::ExplainRow( const CArmyCommandOption& Row, const CString& Text )
{
    // The row and the text are set before the placing, which looks for the row and reads the size
    // of the box.
    _pExplained = &Row;
    SetInfoText( Text );
    PlaceInfoBox();
}

int CUnitCommandMenu::GetRowsWidth() const
{
    int nWidth = 0;
    for ( CListOptionInterface* pRow : _Rows )
        nWidth = std::max<int>( nWidth, pRow->GetSize().x );
    return nWidth;
}

void CUnitCommandMenu::PlaceInfoBox()
{
    if ( !_pInfo )
        return;
    // Starts from the top of the menu and takes the row's top if the explained row is still
    // listed. _pExplained is only compared here, not followed.
    int nTop = _Position.y;
    for ( CListOptionInterface* pRow : _Rows )
        if ( pRow == _pExplained )
            nTop = pRow->GetPosition().y;
    const CShortPair Size = _pInfo->GetSize();
    // A box that reports no size yet is placed by its largest size instead.
    const int nWidth = Size.GetFirst() > 0 ? Size.GetFirst() : _pInfo->GetMaxWidth();
    const int nHeight = Size.GetSecond() > 0 ? Size.GetSecond() : _pInfo->GetMaxHeight();
    const int nScreenWidth = GetAnchor().GetWidth(), nScreenHeight = GetAnchor().GetHeight();
    // Right of the rows and of the cancel button over their corner.
    int nRight = _Position.x + GetRowsWidth();
    if ( _pCancel )
        nRight = std::max( nRight, _pCancel->GetPosition().GetFirst() + _pCancel->GetSpriteSize().GetFirst() );
    // With the menu at x 100, rows 256 wide and a cancel button 32 wide at x 400, nRight is 432
    // and the box starts at 446. A box 300 wide ends at 746; on a screen 700 wide it goes left,
    // where 100 - 14 - 300 is below zero and becomes 0.
    int x = nRight + INFO_GAP;
    if ( x + nWidth > nScreenWidth )
        x = std::max( 0, _Position.x - INFO_GAP - nWidth );
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. A box
    // taller than the screen therefore stands at the top.
    const int y = std::clamp( nTop, 0, std::max( 0, nScreenHeight - nHeight ) );
    _pInfo->SetPosition( CShortPair( int16_t( x ), int16_t( y ) ) );
}

// Three rows 32 high give 3 * (5 + 32) = 111.
int CUnitCommandMenu::GetRowsHeight() const
{
    int nHeight = 0;
    for ( CListOptionInterface* pRow : _Rows )
        nHeight += STEP + pRow->GetSize().y;
    return nHeight;
}

bool CUnitCommandMenu::Contains( const CPoint& Point ) const
{
    // One rectangle spans the rows and the cancel button, the blank between them included. Its
    // left and top edges count as inside, its right and bottom edges do not.
    int nRight = _Position.x + GetRowsWidth(), nTop = _Position.y;
    if ( _pCancel )
    {
        nRight = std::max( nRight, _pCancel->GetPosition().GetFirst() + _pCancel->GetSpriteSize().GetFirst() );
        nTop = std::min<int>( nTop, _pCancel->GetPosition().GetSecond() );
    }
    const int nBottom = _Position.y + GetRowsHeight();
    if ( Point.x >= _Position.x && Point.x < nRight && Point.y >= nTop && Point.y < nBottom )
        return true;
    // The information box beside the rows, while it is shown.
    if ( !_pInfo || !_pInfo->GetSprite() || !_pInfo->GetSprite()->IsVisible() )
        return false;
    const CShortPair At = _pInfo->GetPosition(), Size = _pInfo->GetSize();
    return Point.x >= At.GetFirst() && Point.x < At.GetFirst() + Size.GetFirst() && Point.y >= At.GetSecond() &&
           Point.y < At.GetSecond() + Size.GetSecond();
}

void CUnitCommandMenu::SetPosition( CPoint16 Position )
{
    // Only the menu's corner is held to the screen, from 0 to its width and height.
    int x = std::max<int>( Position.x, 0 );
    int y = std::max<int>( Position.y, 0 );
    x = std::min( x, GetAnchor().GetWidth() );
    y = std::min( y, GetAnchor().GetHeight() );
    if ( _pCancel )
        _pCancel->SetPosition( CShortPair( int16_t( x + 300 ), int16_t( y - 15 ) ) );
    // The rows are shifted by the menu's own move, which keeps their layout: from (100, 200) to
    // (150, 180) a row at (110, 215) goes to (160, 195). _Position must keep the old corner until
    // the shift is known.
    const int nDx = x - _Position.x;
    const int nDy = y - _Position.y;
    for ( CListOptionInterface* pRow : _Rows )
    {
        const CPoint16 Old = pRow->GetPosition();
        pRow->SetPosition( CPoint16( int16_t( Old.x + nDx ), int16_t( Old.y + nDy ) ) );
    }
    _Position = CPoint16( int16_t( x ), int16_t( y ) );
    PlaceInfoBox();
}

void CUnitCommandMenu::Show()
{
    CListBox<CArmyCommandOption>::Show();
    // An empty box stays hidden when the menu is shown, by the same test as in SetInfoText.
    if ( _pInfo && !_pInfo->GetText().Trim().IsEmpty() )
        _pInfo->Show();
    if ( _pCancel )
        _pCancel->Show();
}

void CUnitCommandMenu::Hide()
{
    CListBox<CArmyCommandOption>::Hide();
    if ( _pInfo )
        _pInfo->Hide();
    if ( _pCancel )
        _pCancel->Hide();
}

void CUnitCommandMenu::Close()
{
    CListBox<CArmyCommandOption>::Close();
    if ( _pInfo )
        _pInfo->Close();
    if ( _pCancel )
        _pCancel->Close();
    // Later calls find no widgets to act on, and no closed row stays remembered as the explained
    // one.
    _pInfo = nullptr;
    _pCancel = nullptr;
    _pExplained = nullptr;
}
