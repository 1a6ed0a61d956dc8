/*
 * Reads a tutorial from a data file and plays its chapters page by page. CTutorial collects
 * chapters and hands them out one at a time. A chapter holds its pages in file order and is driven
 * by repeated calls of NextPage, which posts the computer players' answers, waits until the
 * current page is done and moves on. A page shows its help boxes one after another through close
 * listeners, then waits for its statements to hold in the match. Its closing box leads to the next
 * page or, on the last page, ends the chapter. Pages and chapters share the match and screen
 * through STutorialContext.
 */
#include "panels/tutorial.h"

#include <algorithm>

#include "adjudication/match.h"
#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gamecommands/dealcommands.h"
#include "gamemodel/map.h"
#include "gamemodel/participant.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "negotiation/conversation.h"
#include "panels/floatinghelpbox.h"
#include "panels/readentries.h"

using panelfiles::ReadEntries;

// ---------------------------------------------------------------------------
// Marker and picture settings

CTutorialMarker::~CTutorialMarker()
{
    // The sprite was made by the graphics object and is given back to it.
    if ( _pSprite && _pGraphics )
        _pGraphics->DeleteObject( _pSprite );
}

void CTutorialMarker::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_position:
        panelfiles::ReadPoint( Parser, _Position );
        break;
    case KW_marker:
        Parser.ReadString( _Marker );
        break;
    case KW_parent:
        Parser.ReadString( _Window );
        break;
    case KW_button:
        Parser.ReadString( _Button );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

// Puts the marker at its button when one is named and found, and otherwise at its own position
// scaled to the screen. The place is worked out only when this is called, so it has to be called
// again when the button or the screen size changes.
void CTutorialMarker::Place( const STutorialContext& Context )
{
    if ( !_pSprite || !_pGraphics )
        return;
    CPoint Corner, Size;
    if ( _Button.IsEmpty() || !Context.FindButton || !Context.FindButton( _Window, _Button, Corner, Size ) )
    {
        _pSprite->SetPosition( ScreenPosition( _Position, _pGraphics->GetScreenSize() ) );
        return;
    }
    // Centred above the button, or right below it if there is no room above. For a button at (100,
    // 50) of 80 by 20 and a picture of 40 by 30, y is 50 - 30 = 20 and x is 100 + (80 - 40) / 2 =
    // 120. With the button at y = 10 the first result is -20, so y becomes 10 + 20 = 30.
    const SSize16 Own = _pSprite->GetSize();
    int y = Corner.y - int( Own.nHeight );
    if ( y < 0 )
        y = Corner.y + Size.y;
    _pSprite->SetPosition( CPoint( Corner.x + ( Size.x - int( Own.nWidth ) ) / 2, y ) );
}

// Positions in the data are given for a screen of 1024 by 768, and the two factors are 1/1024 and
// 1/768. On a screen of 1920 by 1080 the point (512, 384) becomes (960, 540). A screen size of
// zero or less is taken as 1024 by 768, which leaves the point as it is.
CPoint CTutorialMarker::ScreenPosition( CPoint Reference, CPoint ScreenSize )
{
    const int W = ScreenSize.x > 0 ? ScreenSize.x : 1024;
    const int H = ScreenSize.y > 0 ? ScreenSize.y : 768;
    return CPoint( int( float( Reference.x * W ) * 0.0009765625f ), int( float( Reference.y * H ) * 0.0013020834f ) );
}

// Makes the picture once the settings are read, since its name has to be known. A second call does
// nothing while the sprite exists.
void CTutorialMarker::OnEnd()
{
    if ( !_pGraphics || _pSprite )
        return;
    _pSprite = _pGraphics->CreateObject( _Marker, nullptr, false );
    // The marker stays usable without a sprite: Place, Show and Hide then do nothing.
    if ( !_pSprite )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Tutorial marker without a picture: " << _Marker << std::endl;
        return;
    }
    // The marker stays out of sight until its page is activated.
    _pSprite->Hide();
    _pSprite->SetPosition( ScreenPosition( _Position, _pGraphics->GetScreenSize() ) );
}

void CTutorialMarker::Show()
{
    if ( _pSprite )
        _pSprite->Show();
}

void CTutorialMarker::Hide()
{
    if ( _pSprite )
        _pSprite->Hide();
}

void CTutorialGfxFeatures::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_camera_position:
        Parser.ReadFloat3( CameraPosition );
        break;
    case KW_camera_look_at:
        Parser.ReadFloat3( CameraLookAt );
        break;
    case KW_min_constraints:
        Parser.ReadFloat3( MinConstraints );
        break;
    case KW_max_constraints:
        Parser.ReadFloat3( MaxConstraints );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

// ---------------------------------------------------------------------------
// Page

CTutorialPage::CTutorialPage( const STutorialContext& Context )
    : _Context( Context ), _HelpBoxListener( this, &CTutorialPage::OnHelpBoxClosed ),
      _PostHelpBoxListener( this, &CTutorialPage::OnPostHelpBoxClosed )
{
}

CTutorialPage::~CTutorialPage()
{
    // The boxes are the page's own; their listeners go with them.
    for ( auto& pBox : _HelpBoxes )
        pBox->RemoveListener( &_HelpBoxListener );
    if ( _pPostHelpBox )
        _pPostHelpBox->RemoveListener( &_PostHelpBoxListener );
}

CPersistent* CTutorialPage::Create( CParser& Parser, int nKey )
{
    return CCreator::Create( Parser, nKey );
}

// Each key in the block is the name of a nation and its value the action of that nation. Without a
// match or a map no name can be found, and every action is left out.
void CTutorialPage::ReadAiActions( CParser& Parser )
{
    TMap* pMap = _Context.pMatch ? _Context.pMatch->GetMap() : nullptr;
    ReadEntries( Parser, [ & ] {
        const CString NationName = Parser.GetKeyToken().GetText();
        TNation* pNation = pMap ? pMap->FindNationByName( NationName ) : nullptr;
        auto pAction = std::make_unique<CTutorialAiAction>( pNation );
        // Read even for an unknown nation, so that the parser gets past the entry before it is
        // dropped.
        Parser.ReadObject( *pAction );
        // An action stated by nobody cannot be stored: it is left out.
        if ( !pNation )
        {
            MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Tutorial: the action of the unknown nation \"" << NationName
                                              << "\" is skipped" << std::endl;
            return;
        }
        _AiActions.push_back( std::move( pAction ) );
    } );
}

// Collects the statements that must hold in the match before the page is done. Entries other than
// expressions are read past.
void CTutorialPage::ReadPost( CParser& Parser )
{
    ReadEntries( Parser, [ & ] {
        if ( Parser.GetKey() != KW_expression )
        {
            Parser.SkipValue();
            return;
        }
        auto pStatement = std::make_unique<CStatement>();
        Parser.ReadObject( *pStatement );
        if ( pStatement->GetDimension().GetRecipients().GetSize() == 0 && _Context.pMatch &&
             _Context.pMatch->GetMap() )
        {
            // A statement without recipients is addressed to the nations of the map. It is built
            // anew with the same turn, stage and expressions, because IsDone uses the recipients
            // to find the conversation to look in.
            CDimension Dimension( pStatement->GetDimension().GetTurn(), pStatement->GetDimension().GetStage(),
                                  CNationSet( *_Context.pMatch->GetMap() ) );
            pStatement = std::make_unique<CStatement>( Dimension, pStatement->GetExpressionSet() );
        }
        _PostStatements.push_back( std::move( pStatement ) );
    } );
}

void CTutorialPage::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_cameraMove:
        Parser.ReadObject( _CameraMove );
        // The move is kept after it is read; this flag alone tells whether it is still to be made,
        // and TakeCameraMove clears it.
        _bCameraMovePending = true;
        break;
    // The key alone sets these flags, whatever its value says.
    case KW_accept_suggestion:
        Parser.SkipValue();
        _bAcceptSuggestions = true;
        break;
    case KW_reject_suggestion:
        Parser.SkipValue();
        _bRejectSuggestions = true;
        break;
    case KW_allow_resolve:
        Parser.SkipValue();
        _bAllowResolve = true;
        break;
    case KW_ai_action:
        ReadAiActions( Parser );
        break;
    case KW_post:
        ReadPost( Parser );
        break;
    case KW_possibleOrders:
        // The key is accepted, but its value has no effect on the page.
        Parser.SkipValue();
        break;
    case KW_helpBox:
    {
        auto pBox = std::make_unique<CBriefing>();
        Parser.ReadObject( *pBox );
        // The order in the file is the order in which the boxes are shown.
        _HelpBoxes.push_back( std::move( pBox ) );
        break;
    }
    case KW_postHelpBox:
    {
        auto pBox = std::make_unique<CBriefing>();
        Parser.ReadObject( *pBox );
        // A page has one closing box: a later entry replaces the earlier one. The same goes for
        // the marker.
        _pPostHelpBox = std::move( pBox );
        break;
    }
    case KW_floatingHelpBox:
    {
        auto pBox = std::make_unique<CFloatingHelpBoxWindow>();
        Parser.ReadObject( *pBox );
        _FloatingHelpBoxes.push_back( std::move( pBox ) );
        break;
    }
    case KW_gfxFeatures:
    {
        auto pFeatures = std::make_unique<CTutorialGfxFeatures>();
        Parser.ReadObject( *pFeatures );
        _GfxFeatures.push_back( std::move( pFeatures ) );
        break;
    }
    case KW_tutorialMarker:
    {
        auto pMarker = std::make_unique<CTutorialMarker>( _Context.pGraphics );
        Parser.ReadObject( *pMarker );
        _pMarker = std::move( pMarker );
        break;
    }
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

void CTutorialPage::Listen( CBriefing& Box, CCloseListener& Listener )
{
    // One registration per box, however often it is shown.
    if ( std::find( _Listened.begin(), _Listened.end(), &Box ) != _Listened.end() )
        return;
    Box.AddListener( &Listener );
    _Listened.push_back( &Box );
}

// The listener is registered before the box is shown, so that a box closed at once is still heard.
void CTutorialPage::ShowBox( CBriefing& Box, CCloseListener& Listener )
{
    Listen( Box, Listener );
    Box.Show( _Context.pBriefings );
}

void CTutorialPage::TouchBoard()
{
    if ( !_Context.pMatch )
        return;
    TOrderSet& Board = _Context.pMatch->GetOrderSet();
    // The assignment leaves the orders as they are. It is made for the sake of running the
    // assignment operator, so it isn't dead code to be tidied away.
    Board = Board;
}

// Starts the page with its first help box; the others follow from OnHelpBoxClosed. A page without
// help boxes counts as read straight away.
void CTutorialPage::Activate()
{
    if ( !_HelpBoxes.empty() )
    {
        // The index is the number of the box on show counted from one, so 0 means that none has
        // been shown yet. It is set before the box is shown, as the listener relies on it.
        _nHelpBoxIndex = 1;
        ShowBox( *_HelpBoxes[0], _HelpBoxListener );
    }
    else
        _bHelpBoxesFinished = true;
    if ( _pMarker )
    {
        // Placed on each activation, because a button's position is only looked up at this moment.
        _pMarker->Place( _Context );
        _pMarker->Show();
    }
}

// Shows the next help box, or the floating boxes after the last one. With two boxes the index is 1
// after Activate. Closing the first makes it 2 and shows the second; closing that one finds
// nBefore equal to 2, so the floating boxes appear and the page counts as read.
void CTutorialPage::OnHelpBoxClosed()
{
    const int nBoxes = int( _HelpBoxes.size() );
    const int nBefore = _nHelpBoxIndex;
    // The index moves on first, so that a box shown now and closed at once
    // (as HideAll does) finds the page where it should be.
    ++_nHelpBoxIndex;
    if ( nBefore < nBoxes )
        ShowBox( *_HelpBoxes[nBefore], _HelpBoxListener );
    else
        for ( auto& pFloating : _FloatingHelpBoxes )
            pFloating->Show( _Context.pGui, _Context.pScene );
    // Only the closing of the last box sets the flag. A later call finds a higher index and must
    // not set it again, since IsDone may have cleared it already.
    if ( nBefore == nBoxes )
        _bHelpBoxesFinished = true;
    TouchBoard();
}

bool CTutorialPage::IsHelpBoxOpen() const
{
    // Gives -1 before the page is activated and runs past the end after the last box; the range
    // check turns both into "not open".
    const int i = _nHelpBoxIndex - 1;
    return i >= 0 && i < int( _HelpBoxes.size() ) && _HelpBoxes[i]->IsShown();
}

// Asking changes the page: the answer true clears the flag it rests on, so it is given once for
// each reading of the boxes. NextPage needs this on the last page, which stays the current one and
// would otherwise be ended anew at each call. While a statement is missing the flag stays, and the
// page can be asked again.
bool CTutorialPage::IsDone()
{
    if ( !_bHelpBoxesFinished )
        return false;
    if ( _Context.pMatch )
        for ( const auto& pStatement : _PostStatements )
        {
            // A statement that names a turn holds only once the game has
            // come to it: a page can wait out a winter, or a turn in which
            // the board stays as it was.
            if ( _Context.pMatch->GetTurn() < pStatement->GetDimension().GetTurn() )
                return false;
            // The set looked in is that of the current turn, not of the turn the statement names;
            // that turn only sets the earliest moment at which it can hold.
            CDimension Context( _Context.pMatch->GetTurn(), pStatement->GetDimension().GetStage(),
                                pStatement->GetDimension().GetRecipients() );
            // The match's set must hold every expression of the statement,
            // its agreements too: a page that waits for a deal goes on only
            // once the deal is there.
            if ( !_Context.pMatch->GetConversations().GetExpressionSet( Context ).Includes( pStatement->GetExpressionSet() ) )
                return false;
        }
    _bHelpBoxesFinished = false;
    return true;
}

// Stores each action as a statement in the truth stage, in the conversation that has the acting
// nation as its only member. It goes into the turn the match is in at the time of the call, which
// is why NextPage holds some pages back until a movement phase.
void CTutorialPage::RunAiActions()
{
    if ( !_Context.pMatch )
        return;
    for ( const auto& pAction : _AiActions )
        _Context.pMatch->GetConversations().StoreExpressionSet( *pAction, _Context.pMatch->GetTurn(), CStage( CStage::TRUTH, nullptr ),
                                             CNationSet( pAction->GetNation() ) );
}

void CTutorialPage::ShowPostHelpBox( CTutorialPage* pNext )
{
    // Kept first, since the box may be closed, or passed over below, before this method returns. A
    // null page means that closing the box starts nothing.
    _pNextPage = pNext;
    if ( _pPostHelpBox && !_pPostHelpBox->HasNoWindowType() )
        ShowBox( *_pPostHelpBox, _PostHelpBoxListener );
    else
        // Without a closing box the page is closed at once: a last page
        // ends the lesson instead of starting itself again.
        OnPostHelpBoxClosed();
}

// Ends the page and starts the one named by ShowPostHelpBox.
void CTutorialPage::OnPostHelpBoxClosed()
{
    if ( _pMarker )
        _pMarker->Hide();
    // The final flag is tested first, because NextPage passes the last page itself as its own next
    // page.
    if ( _bFinal )
        _bOver = true;
    else if ( _pNextPage )
        _pNextPage->Activate();
    TouchBoard();
}

// Closes the closing box as well, so it must run before ShowPostHelpBox and not after it.
void CTutorialPage::HideAll()
{
    for ( auto& pBox : _HelpBoxes )
        pBox->Close();
    for ( auto& pFloating : _FloatingHelpBoxes )
        pFloating->Close();
    if ( _pPostHelpBox )
        _pPostHelpBox->Close();
    if ( _pMarker )
        _pMarker->Hide();
}

CCameraMove CTutorialPage::TakeCameraMove()
{
    _bCameraMovePending = false;
    return _CameraMove;
}

// ---------------------------------------------------------------------------
// Chapter

CTutorialChapter::CTutorialChapter( const STutorialContext& Context ) : _Context( Context ) {}

// The boxes are closed while all pages still exist, since a close listener may reach from one page
// to the next.
CTutorialChapter::~CTutorialChapter()
{
    for ( auto& pPage : _Pages )
        pPage->HideAll();
}

CPersistent* CTutorialChapter::Create( CParser& Parser, int nKey )
{
    if ( nKey == KW_page )
        return new CTutorialPage( _Context );
    return CCreator::Create( Parser, nKey );
}

void CTutorialChapter::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_page:
    {
        auto pPage = std::make_unique<CTutorialPage>( _Context );
        Parser.ReadObject( *pPage );
        _Pages.push_back( std::move( pPage ) );
        break;
    }
    case KW_chapter:
        // The block's contents belong to this same chapter.
        ReadEntries( Parser, [ & ] { ReadToken( Parser, Parser.GetKey() ); } );
        break;
    case KW_victoryCondition:
        Parser.ReadObject( _VictoryCondition );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

// Needs all pages to be read: it makes the first page current and marks the last as final. Running
// it again on the same pages sets the same values. A chapter without pages keeps no current page,
// which the other methods check for.
void CTutorialChapter::OnEnd()
{
    if ( _Pages.empty() )
        return;
    _pCurrentPage = _Pages.front().get();
    _nPageIndex = 0;
    _Pages.back()->SetFinal();
}

void CTutorialChapter::SetContext( const STutorialContext& Context )
{
    _Context = Context;
    // Each page works from its own context, so a change has to be passed on to them.
    for ( auto& pPage : _Pages )
        pPage->SetContext( Context );
}

void CTutorialChapter::Activate()
{
    if ( !_pCurrentPage )
        return;
    // The moves are stored before the page's boxes appear, so they are in the match when the
    // player reads about them.
    _pCurrentPage->RunAiActions();
    _pCurrentPage->Activate();
}

bool CTutorialChapter::HasCameraMove() const
{
    return _pCurrentPage && _pCurrentPage->HasCameraMove();
}

CCameraMove CTutorialChapter::TakeCameraMove()
{
    return _pCurrentPage ? _pCurrentPage->TakeCameraMove() : CCameraMove();
}

bool CTutorialChapter::IsOver() const
{
    // The last page alone decides, as it is the one marked final. A chapter without pages counts
    // as over.
    return _Pages.empty() || _Pages.back()->IsOver();
}

bool CTutorialChapter::CheckCurrentPage() const
{
    return _pCurrentPage && _pCurrentPage->IsHelpBoxOpen();
}

bool CTutorialChapter::AllowsResolve() const
{
    return _pCurrentPage && _pCurrentPage->AllowsResolve();
}

// Both pages are hidden, because the closing box of the previous page may still be open after the
// next page has become current. The previous page goes first: closing its box can start the
// current page, whose own box is then closed in turn.
void CTutorialChapter::OnResolve()
{
    if ( _pPreviousPage )
        _pPreviousPage->HideAll();
    if ( _pCurrentPage )
        _pCurrentPage->HideAll();
}

// Meant to be called again and again; one call moves on by at most one page. It returns true on
// every path, whether the chapter moved or not, so the end is to be read from IsOver.
bool CTutorialChapter::NextPage( const STutorialHost& Host )
{
    // The computer players answer a page's suggestions once the page's
    // boxes, which say the suggestion is being considered, are read.
    Match* pMatch = _Context.pMatch;
    // This has to come before the call of IsDone below, which clears the mark that the boxes are
    // read. Remembering the answered page keeps the answers from being posted again at the next
    // call.
    if ( _pCurrentPage && _pCurrentPage != _pAnswered && _pCurrentPage->AreHelpBoxesFinished() )
    {
        _pAnswered = _pCurrentPage;
        const bool bAccept = _pCurrentPage->AcceptsSuggestions();
        if ( pMatch && Host.Post && ( bAccept || _pCurrentPage->RejectsSuggestions() ) )
        {
            for ( TParticipant* pParticipant : pMatch->GetParticipants() )
            {
                // The local player's own nation is passed over, as he answers for himself.
                if ( !pParticipant || pParticipant->GetPlayer() == Host.pLocalPlayer || !pParticipant->GetNation() )
                    continue;
                TNation* pNation = pParticipant->GetNation();
                for ( CConversation* pConversation : pMatch->GetConversations().GetAllOf( pNation ) )
                {
                    // Only conversations with a suggestion in the current turn get an answer.
                    if ( pConversation->GetExpressionSet( pMatch->GetTurn(), CStage( CStage::SUGGESTION, nullptr ) )
                             .GetSize() == 0 )
                        continue;
                    // Accepting wins if a page carries both flags. Each nation answers for itself:
                    // in a conversation of the player with two computer nations, two commands are
                    // posted.
                    if ( bAccept )
                        Host.Post( std::make_unique<CAcceptSuggestion>( Host.pWorld, pConversation->GetNations(),
                                                                        pNation, true ) );
                    else
                        Host.Post( std::unique_ptr<CCommand>(
                            MakeRejectSuggestion( Host.pWorld, pConversation->GetNations(), pNation ) ) );
                }
            }
        }
    }
    // A page whose computer moves belong to a movement phase begins once
    // one has come and the previous page's closing box is read.
    if ( _pWaiting )
    {
        // A previous page without a closing box has nothing to wait for.
        CBriefing* pClosing = _pPreviousPage ? _pPreviousPage->GetPostHelpBox() : nullptr;
        if ( pMatch && pMatch->GetTurn().IsMovementPhase() && !( pClosing && pClosing->IsShown() ) )
        {
            _pWaiting->RunAiActions();
            _pWaiting->Activate();
            _pWaiting = nullptr;
        }
        // Returns even if the page has just begun; whether it is done is asked at the next call.
        return true;
    }
    if ( !_pCurrentPage || !_pCurrentPage->IsDone() )
        return true;
    _pPreviousPage = _pCurrentPage;
    // On the last page the previous and the current page are the same one from here on, as the
    // index doesn't move.
    _pPreviousPage->HideAll();
    if ( _nPageIndex < int( _Pages.size() ) - 1 )
    {
        ++_nPageIndex;
        _pCurrentPage = _Pages[_nPageIndex].get();
        // Only a page with computer moves has to wait. One without them follows at once, whatever
        // the phase.
        if ( pMatch && !_pCurrentPage->GetAiActions().empty() && !pMatch->GetTurn().IsMovementPhase() )
        {
            _pWaiting = _pCurrentPage;
            // The null page keeps the closing box from starting the waiting page; the branch above
            // does that later. Meanwhile AllowsResolve and the camera move already answer for the
            // waiting page.
            _pPreviousPage->ShowPostHelpBox( nullptr );
            return true;
        }
        // Done before the closing box is shown, because without such a box the next page is
        // activated inside that very call.
        _pCurrentPage->RunAiActions();
    }
    _pPreviousPage->ShowPostHelpBox( _pCurrentPage );
    return true;
}

// ---------------------------------------------------------------------------
// Tutorial

CTutorial::CTutorial( const STutorialContext& Context ) : _Context( Context ) {}

CTutorial::~CTutorial() {}

CPersistent* CTutorial::Create( CParser& Parser, int nKey )
{
    if ( nKey == KW_tutorial )
        return new CTutorial( _Context );
    return CCreator::Create( Parser, nKey );
}

void CTutorial::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_nation:
        Parser.ReadString( _Nation );
        break;
    case KW_tutorial:
        // A tutorial block within the tutorial adds its nation and chapters to this same object.
        ReadEntries( Parser, [ & ] { ReadToken( Parser, Parser.GetKey() ); } );
        break;
    case KW_chapter:
    {
        auto pChapter = std::make_unique<CTutorialChapter>( _Context );
        Parser.ReadObject( *pChapter );
        // Called once the whole chapter is read, so that the last page in the file is the one
        // marked final.
        pChapter->OnEnd();
        // A chapter without a page cannot be played.
        if ( pChapter->GetPages().empty() )
            MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Tutorial: a chapter without pages is left out" << std::endl;
        else
            _Chapters.push_back( std::move( pChapter ) );
        break;
    }
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

// Hands the chapter over to the caller and removes it, so the next call gives the following one.
// Null means that none is left.
std::unique_ptr<CTutorialChapter> CTutorial::TakeFirstChapter()
{
    if ( _Chapters.empty() )
        return nullptr;
    auto pChapter = std::move( _Chapters.front() );
    _Chapters.erase( _Chapters.begin() );
    return pChapter;
}

// Returns null only when reading throws a CException. Errors the parser merely collects are
// logged, and the tutorial is returned with what could be read, so the caller may get one without
// chapters.
std::unique_ptr<CTutorial> CTutorial::ReadFile( const CString& FileName, const STutorialContext& Context )
{
    auto pTutorial = std::make_unique<CTutorial>( Context );
    try
    {
        CParser Parser( new CTextLexer( FileName ), CString( "UNNAMED_SESSION" ) );
        if ( Context.pMatch && Context.pMatch->GetMap() )
            Parser.GetSymbols().Add( CString( "Map" ), Context.pMatch->GetMap() );
        // The map has to be among the symbols by now, so that the file can refer to it by name
        // while it is read.
        pTutorial->Read( Parser );
        if ( !Parser.HasNoErrors() )
            MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Tutorial " << FileName << ":\n" << Parser.GetErrorText();
    }
    catch ( const CException& Exception )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Tutorial " << FileName << ": " << Exception.GetDescription() << std::endl;
        return nullptr;
    }
    return pTutorial;
}
