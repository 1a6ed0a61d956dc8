/*
 * Gives each opened briefing a window and a closer, the listener that passes a click on the
 * window's button to the briefing's Close. Both are kept in _Open under the briefing's address.
 * CloseBriefing takes down one entry and the destructor takes down the rest, in each case
 * unhooking the closer before the window closes.
 */
#include "panels/briefingwindows.h"

#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/textbox.h"

class CBriefingWindows::CCloser : public CButtonListener
{
public:
    explicit CCloser( CBriefing* pBriefing ) : _pBriefing( pBriefing ) {}
    void OnClick() override
    {
        if ( _pBriefing )
            _pBriefing->Close();
    }
    void Forget() { _pBriefing = nullptr; }

private:
    CBriefing* _pBriefing;
};

CBriefingWindows::CBriefingWindows( CGui* pGui, CScene* pScene ) : _pGui( pGui ), _pScene( pScene ) {}

CBriefingWindows::~CBriefingWindows()
{
    // The loop walks a local map, so a call back into CloseBriefing cannot erase the entry being
    // visited.
    auto Open = std::move( _Open );
    for ( auto& [ pBriefing, Entry ] : Open )
    {
        // The cast gives back the non-const briefing that OpenBriefing stored under a const key.
        const_cast<CBriefing*>( pBriefing )->ForgetScene( this );
        if ( CFixedWindow* pWindow = Entry.Window.Get() )
        {
            if ( CButton* pButton = pWindow->GetButton( CString( "ContinueButton" ) ) )
                pButton->RemoveListener( Entry.pCloser.get() );
            pWindow->Hide();
            pWindow->Close();
        }
    }
}

bool CBriefingWindows::OpenBriefing( CBriefing& Briefing )
{
    if ( !_pGui )
        return false;
    // When no window can be created the result is false and nothing is recorded, so GetWindow
    // still returns null.
    CFixedWindow* pWindow = _pGui->CreateFixedWindow( Briefing.GetWindowType(), _pScene );
    if ( !pWindow )
        return false;
    SOpen Entry;
    Entry.Window.Reset( pWindow );
    Entry.pCloser = std::make_unique<CCloser>( &Briefing );
    if ( CButton* pButton = pWindow->GetButton( CString( "ContinueButton" ) ) )
        pButton->AddListener( Entry.pCloser.get() );
    // A labelled button shows its caption in the text box beside it.
    if ( !Briefing.GetButton().IsEmpty() )
        if ( CTextBox* pLabel = pWindow->GetTextBox( CString( "ContinueButtonLabel" ) ) )
            pLabel->SetText( CString( "briefing" ).Localise( Briefing.GetButton() ) );
    pWindow->Show();
    // The band at the top carries the briefing's name.
    if ( CTextBox* pTitle = pWindow->GetTextBox( CString( "Title" ) ) )
        pTitle->SetText( Briefing.GetLocalisedName() );
    if ( CTextBox* pText = pWindow->GetTextBox( CString( "Text" ) ) )
        pText->SetText( Briefing.GetLocalisedText() );
    // Moving the entry moves only the pointer to the closer, not the closer itself, so the address
    // given to AddListener stays valid.
    _Open[ &Briefing ] = std::move( Entry );
    return true;
}

void CBriefingWindows::CloseBriefing( CBriefing& Briefing )
{
    auto It = _Open.find( &Briefing );
    if ( It == _Open.end() )
        return;
    SOpen Entry = std::move( It->second );
    // The entry leaves the map before the window is touched; a nested call for the same briefing
    // then finds nothing and returns.
    _Open.erase( It );
    // From here a late click reaches a closer without a briefing and does nothing.
    Entry.pCloser->Forget();
    if ( CFixedWindow* pWindow = Entry.Window.Get() )
    {
        if ( CButton* pButton = pWindow->GetButton( CString( "ContinueButton" ) ) )
            pButton->RemoveListener( Entry.pCloser.get() );
        pWindow->Hide();
        pWindow->Close();
    }
    // The closer outlives this call because its own OnClick may be what led here; destroying it
    // now would free an object still running.
    _Retired.push_back( std::move( Entry.pCloser ) );
}

CFixedWindow* CBriefingWindows::GetWindow( const CBriefing& Briefing ) const
{
    auto It = _Open.find( &Briefing );
    return It == _Open.end() ? nullptr : It->second.Window.Get();
}
