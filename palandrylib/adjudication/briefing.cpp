/*
 * Holds the description of a briefing window and tracks whether it is on screen. The description
 * is read from and written to keyword entries; Show and Close pass the briefing to a scene, which
 * does the opening and closing, and then tell the listeners. _bShown and _pScene carry the state
 * between those calls, and ForgetScene drops it when the scene is no longer to be used.
 */
#include "adjudication/briefing.h"

#include "foundation/internationalizedtext.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/gamemodeltext.h"

#include <utility>

namespace
{
CString Localised( const CString& Key )
{
    // The screen language is asked for on each call, so the result follows a change of language.
    return CString( "briefing" ).Localise( Key ).GetText( GetScreenLanguage() );
}
}

// Until a window type is read or assigned, Show does nothing.
CBriefing::CBriefing() : _bNoWindowType( true ), _bShown( false ) {}

// A copy describes the same window; it is not shown and has no listeners.
CBriefing::CBriefing( const CBriefing& Other )
    : CPersistent(), _Name( Other._Name ), _Text( Other._Text ), _TextureFile( Other._TextureFile ),
      _WindowType( Other._WindowType ), _Button( Other._Button ), _bNoWindowType( Other._bNoWindowType ),
      _bShown( false )
{
}

// Shown state, scene and listeners stay those of the target, so assigning to a shown briefing
// neither opens nor closes a window.
CBriefing& CBriefing::operator=( const CBriefing& Other )
{
    if ( this != &Other )
    {
        _Name = Other._Name;
        _Text = Other._Text;
        _TextureFile = Other._TextureFile;
        _WindowType = Other._WindowType;
        _Button = Other._Button;
        _bNoWindowType = Other._bNoWindowType;
    }
    return *this;
}

CBriefing::~CBriefing() {}

void CBriefing::Write( CWriter& Writer ) const
{
    Writer.WriteString( KW_name, _Name );
    Writer.WriteString( KW_text, _Text );
    // Leaving the entry out keeps "no window type" distinct from an empty one when read back.
    if ( !_bNoWindowType )
        Writer.WriteString( KW_windowType, _WindowType );
    Writer.WriteString( KW_textureFile, _TextureFile );
}

void CBriefing::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_text:
        Parser.ReadString( _Text, true );
        break;
    case KW_textureFile:
        Parser.ReadString( _TextureFile );
        break;
    case KW_windowType:
        // Only a successful read makes the briefing showable.
        if ( Parser.ReadString( _WindowType ) )
            _bNoWindowType = false;
        break;
    case KW_button:
        Parser.ReadString( _Button );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

CString CBriefing::GetLocalisedName() const
{
    return Localised( _Name );
}

CString CBriefing::GetLocalisedText() const
{
    return Localised( _Text );
}

void CBriefing::Show( CBriefingScene* pScene )
{
    if ( _bNoWindowType )
        return;
    // A second show keeps one window: the first is closed quietly.
    if ( _bShown && _pScene )
        _pScene->CloseBriefing( *this );
    // A null scene is allowed: the briefing then counts as shown and listeners are told. A scene
    // that refuses leaves it not shown, and OnShown is not sent.
    if ( pScene && !pScene->OpenBriefing( *this ) )
    {
        _bShown = false;
        _pScene = nullptr;
        return;
    }
    _pScene = pScene;
    _bShown = true;
    _Listeners.Notify( [ this ]( CBriefingListener* pListener ) { pListener->OnShown( this ); } );
}

void CBriefing::Close()
{
    if ( !_bShown )
        return;
    // Cleared before the scene and listeners are called, so a Close made from inside those calls
    // returns at once.
    _bShown = false;
    if ( CBriefingScene* pScene = std::exchange( _pScene, nullptr ) )
        pScene->CloseBriefing( *this );
    _Listeners.Notify( [ this ]( CBriefingListener* pListener ) { pListener->OnClosed( this ); } );
}

void CBriefing::ForgetScene( const CBriefingScene* pScene )
{
    // A scene other than the current one changes nothing. For the current one the state is dropped
    // without calling it or the listeners.
    if ( _pScene != pScene || !pScene )
        return;
    _pScene = nullptr;
    _bShown = false;
}

void CBriefing::AddListener( CBriefingListener* pListener )
{
    if ( pListener )
        _Listeners.AddListener( pListener );
}

void CBriefing::RemoveListener( CBriefingListener* pListener )
{
    _Listeners.RemoveListener( pListener );
}
