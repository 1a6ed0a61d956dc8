#include "gamecommands/sessionobjectref.h"

#include "foundation/exception.h"
#include "foundation/parser.h"
#include "foundation/refobject.h"
#include "foundation/session.h"
#include "foundation/writer.h"
#include "network/session.h"

CSessionObjectRef::CSessionObjectRef( const CRefObject* pObject, const CString& SessionName )
    : _Id( pObject ? pObject->GetID() : NOID ), _SessionName( SessionName )
{
}

bool CSessionObjectRef::Write( CWriter& Writer, int nKey ) const
{
    // The object is named whether or not it is on this machine now; a
    // reference to no object (a command read without one) writes nothing.
    if ( _Id == NOID )
        return false;
    Writer.WriteKey( nKey );
    Writer.BeginBlock();
    Writer.WriteIDFields( _Id );
    Writer.EndBlock();
    return true;
}

void CSessionObjectRef::Read( CParser& Parser )
{
    Parser.ReadID( _Id );
    _SessionName = Parser.GetSessionName();
}

CRefObject* CSessionObjectRef::Find() const
{
    if ( _Id == NOID )
        return nullptr;
    return FindObjectByID( _Id, _SessionName );
}

int GetSessionClientId( const CString& SessionName )
{
    CSession* pSession = dynamic_cast<CSession*>( GetSession( SessionName ) );
    return pSession ? pSession->GetClientId() : NO_CLIENT_ID;
}
