/*
 * Ties an object's life to its entry in a session's table: SetID puts it in, Unregister or the
 * destructor takes it out. The place of the entry is remembered apart from the current identifier,
 * because reading can change the latter without touching the table.
 */
#include "foundation/refobject.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/session.h"
#include "foundation/writer.h"

CRefObject::CRefObject() : _ID( NOID ), _bRegistered( false ) {}

// Delegating first leaves _bRegistered false, so SetID finds no earlier entry to remove.
CRefObject::CRefObject( const CID& Id, const CString& SessionName ) : CRefObject()
{
    SetID( Id, SessionName );
}

CRefObject::CRefObject( const CRefObject& Other )
    : CPersistent( Other ), _ID( Other._ID ), _bRegistered( false ), _SessionName( Other._SessionName )
{
}

CRefObject& CRefObject::operator=( const CRefObject& Other )
{
    CPersistent::operator=( Other );
    return *this;
}

CRefObject::~CRefObject()
{
    if ( _bRegistered )
        CRefObject::Unregister();
}

void CRefObject::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteKey( KW_id );
    Writer.BeginBlock();
    Writer.WriteIDFields( _ID );
    Writer.EndBlock();
    Writer.WriteKind( TOKEN_NEWLINE );
}

void CRefObject::Read( CParser& Parser )
{
    // Set before the block is read, so the name is already in place when ReadToken and OnEnd run.
    _SessionName = Parser.GetSessionName();
    CPersistent::Read( Parser );
}

void CRefObject::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_id )
        Parser.ReadID( _ID );
    else
        CPersistent::ReadToken( Parser, nKey );
}

bool CRefObject::SetID( const CID& Id, const CString& SessionName )
{
    MORVANE_ASSERT( Id != NOID );

    if ( _bRegistered )
    {
        if ( CObjectTable* pOldTable = GetObjectTable( _RegisteredSessionName ) )
            pOldTable->Remove( _RegisteredID, this );
        _bRegistered = false;
    }

    // Must come before Add, which picks the bucket from the object's current identifier.
    _ID = Id;
    CIDSession* pSession = GetSession( SessionName );
    MORVANE_ASSERT( pSession );
    _SessionName = SessionName;

    MORVANE_ASSERT( _SessionName != GetEmptyString() );
    bool bInTable = false;
    if ( pSession && pSession->GetObjectTable() )
    {
        pSession->GetObjectTable()->Add( this );
        bInTable = true;
    }
    _bRegistered = true;
    _RegisteredID = Id;
    _RegisteredSessionName = SessionName;

    // Identifiers that came from another machine move the counter past
    // their number, so numbers drawn here never collide with them.
    if ( pSession && Id.GetMachineID() != 0 && Id.GetNumber() > pSession->GetIDCounter() )
        pSession->SetIDCounter( Id.GetNumber() );
    // With the counter at 10, an identifier numbered 25 from machine 3 raises it to 25; one
    // numbered 7, or any from machine 0, leaves it at 10.
    return bInTable;
}

bool CRefObject::Unregister()
{
    MORVANE_ASSERT( _ID.GetType() != ID_TYPE_DELETED );
    // An object that outlives its session finds no table under the name, and then keeps its
    // identifier and returns false.
    CObjectTable* pTable = _bRegistered ? GetObjectTable( _RegisteredSessionName ) : nullptr;
    if ( !pTable )
        return false;
    pTable->Remove( _RegisteredID, this );
    _bRegistered = false;
    _ID = CID( 0, ID_TYPE_DELETED, _ID.GetNumber() );
    return true;
}
