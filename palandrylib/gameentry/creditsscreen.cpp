/*
 * Scrolls the lines of a text file upwards on a fixed pool of text rows. The constructor gives the
 * first lines to the rows and places them below the visible area; Update then moves them by the
 * time elapsed and refills a row that has passed the top with the next unused line. The next-line
 * index and the row positions tie this together: Update advances them and IsFinished reads them to
 * tell when the last row has gone.
 */
#include "gameentry/creditsscreen.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "clientbase/gamesettings.h"
#include "foundation/grammar.h"
#include "gameentry/mainmenu.h"
#include "graphics/graphics.h"
#include "graphics/graphicalobject.h"
#include "gui/3dbutton.h"
#include "gui/buttonstandard.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/textbox.h"
#include "gui/fixedwindow.h"
#include "gui/window.h"
#include "system/clock.h"
#include "system/systemconfig.h"

namespace
{
constexpr unsigned char BOLD_MARKER = 0xA7;
constexpr int CENTERED_FORMAT = 2;
} // namespace

// Blank lines are kept, since they make the gaps between credits: "A\r\n\nB" gives "A", "" and
// "B". A newline at the very end adds one more empty line, so "A\n" gives "A" and "".
std::vector<CCreditsLine> CCreditsScreen::ParseLines( const std::string& Bytes )
{
    std::vector<CCreditsLine> Lines;
    size_t nStart = 0;
    for ( ;; )
    {
        const size_t nEnd = Bytes.find( '\n', nStart );
        std::string Line = Bytes.substr( nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart );
        if ( !Line.empty() && Line.back() == '\r' )
            Line.pop_back();
        // The cut comes before the marker is removed, so a bold line keeps at most 125 characters
        // of text.
        if ( Line.size() > MAX_LINE_LENGTH )
            Line.resize( MAX_LINE_LENGTH );
        CCreditsLine Entry;
        // Where char is signed, the byte 0xA7 reads as -89 and would never equal the marker
        // without the cast.
        if ( !Line.empty() && static_cast<unsigned char>( Line[0] ) == BOLD_MARKER )
        {
            Entry.bBold = true;
            Line.erase( 0, 1 );
        }
        // The file is 8-bit text: every byte is one character.
        Entry.Text = CString( Line.c_str(), int( Line.size() ) );
        Lines.push_back( Entry );
        if ( nEnd == std::string::npos )
            break;
        nStart = nEnd + 1;
    }
    // An empty file holds no line at all.
    if ( Bytes.empty() )
        Lines.clear();
    return Lines;
}

std::string CCreditsScreen::FileName( int nLanguage )
{
    const char* pName = nLanguage == LANGUAGE_GERMAN    ? "credits_german.txt"
                        : nLanguage == LANGUAGE_FRENCH  ? "credits_french.txt"
                        : nLanguage == LANGUAGE_SWEDISH ? "credits_swedish.txt"
                                                        : "credits.txt";
    std::error_code Error;
    // The error_code overload reports a failed check as false instead of throwing, which leads to
    // credits.txt. That file is not checked here; if it cannot be opened, the constructor leaves
    // the list of lines empty.
    return std::filesystem::is_regular_file( pName, Error ) ? pName : "credits.txt";
}

CCreditsScreen::CCreditsScreen( CMainMenu* pMainMenu, CGui* pGui, CGraphics* pGraphics, CScene* pBackgroundScene )
    : _pMainMenu( pMainMenu ), _pGraphics( pGraphics ), _pGui( pGui ), _BackDelegate( this, &CCreditsScreen::OnBack )
{
    _pClock.reset( GetSystemConfig()->CreateClock() );
    _pClock->Start();
    // Taking the time now makes the first Update measure from here; starting at zero could make
    // the rows jump by the clock's whole reading.
    _fLastTime = float( _pClock->GetTime() );
    // Where the rows rise and vanish comes from the screen's layout: the
    // rows' left edge and the top at "Rows", the foot at "RowsBottom".
    const CPoint Screen = _pGraphics->GetScreenSize();
    const CLayout* pLayout = _pGui->GetTypeOf<CLayout>( CString( "CreditsLayout" ) );
    MORVANE_ASSERT( pLayout );
    const CPoint Rows = pLayout ? pLayout->Place( CString( "Rows" ), Screen, CPoint() ) : CPoint();
    const CPoint RowsBottom = pLayout ? pLayout->Place( CString( "RowsBottom" ), Screen, Rows ) : Rows;
    _nTop = Rows.y;
    _nBottom = RowsBottom.y;
    {
        std::ifstream File( FileName( GetSettings()->GetLanguage().GetLanguage() ), std::ios::binary );
        if ( File )
        {
            std::stringstream Bytes;
            Bytes << File.rdbuf();
            _Lines = ParseLines( Bytes.str() );
        }
    }
    _pCreditsBar = _pGui->CreateIcon( CString( "CreditsBar" ), pBackgroundScene );
    if ( _pCreditsBar )
        _pCreditsBar->Show();
    _pWindow = _pGui->CreateFixedWindow( CString( "CreditsWindow" ), pBackgroundScene );
    _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
    _pWindow->Show();
    // A file of fewer lines than rows fills only as many rows as it has.
    const int nRows = std::min<int>( ROW_COUNT, int( _Lines.size() ) );
    for ( int i = 0; i < nRows; ++i )
    {
        // The rows queue up below the foot: with a bottom of 700, row 0 starts at 740, row 1 at
        // 760 and row 34 at 1420.
        _RowPositions[size_t( i )] = { float( Rows.x ), float( _nBottom + 40 + ROW_SPACING * i ) };
        _Rows[size_t( i )] = MakeRow( _Lines[size_t( i )] );
        // Rows show once they rise above the bottom.
        _Rows[size_t( i )]->Hide();
        _Rows[size_t( i )]->SetPosition( CShortPair( int16_t( _RowPositions[size_t( i )].first ),
                                                     int16_t( _RowPositions[size_t( i )].second ) ) );
    }
    // The index of the first line no row has had yet: 35 for a file of 50 lines. For a file of 20
    // lines it is 20, the line count, so no row is ever refilled.
    _nNextLine = nRows;
}

CCreditsScreen::~CCreditsScreen()
{
    _Hookups.Unhook();
    for ( CTextBox* pRow : _Rows )
        if ( pRow )
            pRow->Close();
    if ( _pWindow )
        _pWindow->Close();
    if ( _pCreditsBar )
        _pCreditsBar->Close();
}

CTextBox* CCreditsScreen::MakeRow( const CCreditsLine& Line )
{
    CTextBox* pRow = _pGui->CreateTextBox( CString( Line.bBold ? "CreditsTextBold" : "CreditsText" ) );
    pRow->SetTextEx( Line.Text, CENTERED_FORMAT, false );
    return pRow;
}

// With a bottom of 700 and the button's top at 690, the limit is 690 - 32 = 658. Without a window,
// button or sprite it is the plain bottom.
int CCreditsScreen::GetVisibleBottom() const
{
    // The rows scroll inside the bar's frame and stop short of the Back
    // button, which stands inside the frame at its foot wherever the
    // window's layout puts it.
    if ( _pWindow )
        if ( auto* pBack = dynamic_cast<CButtonStandard*>( _pWindow->GetButton( CString( "BackButton" ) ) ) )
            if ( CGraphicalObject* pSprite = pBack->GetSprite() )
                return std::min( _nBottom, int( pSprite->GetPosition().y ) - BACK_CLEARANCE );
    return _nBottom;
}

void CCreditsScreen::Update()
{
    if ( _Lines.empty() )
        return;
    const int nVisibleBottom = GetVisibleBottom();
    const float fNow = float( _pClock->GetTime() );
    const float fElapsed = fNow - _fLastTime;
    _fLastTime = fNow;
    for ( size_t i = 0; i < _Rows.size(); ++i )
    {
        CTextBox*& pRow = _Rows[i];
        if ( !pRow )
            continue;
        auto& [x, y] = _RowPositions[i];
        // The position is kept as a float so that small steps add up: at 60 updates a second a row
        // moves half a pixel each time, which whole numbers would lose.
        y -= fElapsed * _fSpeed;
        pRow->SetPosition( CShortPair( int16_t( x ), int16_t( y ) ) );
        if ( y < float( _nTop ) )
            pRow->Hide();
        else if ( y < float( nVisibleBottom ) )
            pRow->Show();
        else
            pRow->Hide();
        // The row moves down by the height of the whole pool, 35 * 20 = 700, rather than to a
        // fixed place, which keeps the spacing exact: from 99.5 it goes to 799.5, 20 below the
        // last row at 779.5. Once the lines run out, rows are held 100 pixels above the top, so
        // their positions stay in range for the cast to int16_t.
        if ( y < float( _nTop ) && _nNextLine < int( _Lines.size() ) )
        {
            y += float( ROW_COUNT * ROW_SPACING );
            pRow->Close();
            pRow = MakeRow( _Lines[size_t( _nNextLine )] );
            // The new box gets its position only in the next Update, so it stays hidden until
            // then.
            pRow->Hide();
            ++_nNextLine;
        }
        else if ( y < float( _nTop - 100 ) )
            y = float( _nTop - 100 );
    }
    if ( _pWindow )
        _pWindow->BringToFront();
}

// Unused slots are skipped, and a file without lines counts as finished at once.
bool CCreditsScreen::IsFinished() const
{
    if ( _nNextLine < int( _Lines.size() ) )
        return false;
    for ( size_t i = 0; i < _Rows.size(); ++i )
        if ( _Rows[i] && _RowPositions[i].second >= float( _nTop ) )
            return false;
    return true;
}

// The widgets are only hidden here; the destructor closes them. The menu is told last, and no
// member is touched after that.
void CCreditsScreen::OnBack()
{
    if ( _pWindow )
        _pWindow->Hide();
    for ( CTextBox* pRow : _Rows )
        if ( pRow )
            pRow->Hide();
    if ( _pCreditsBar )
        _pCreditsBar->Hide();
    _pMainMenu->OnRequest( false );
}
