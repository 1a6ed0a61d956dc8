/*
 * Names an object by identifier and session name, and looks it up in that session's table on every
 * Get, so an object that has left the table is no longer found through its old identifier.
 */
#include "foundation/ref.h"

#include "foundation/exception.h"
#include "foundation/refobject.h"
#include "foundation/session.h"

CRef::CRef() : _pObject( nullptr ), _ID( NOID ) {}

CRef::CRef( const CString& SessionName ) : _pObject( nullptr ), _ID( NOID ), _SessionName( SessionName ) {}

CRef::CRef( const CID& Id, const CString& SessionName ) : _pObject( nullptr ), _ID( Id ), _SessionName( SessionName ) {}

CRef::CRef( CRefObject* pObject ) : _pObject( pObject ), _ID( NOID )
{
    MORVANE_ASSERT( pObject );
    if ( pObject )
    {
        _ID = pObject->GetID();
        _SessionName = pObject->GetSessionName();
    }
}

CRefObject* CRef::Get()
{
    // Looked up every time: a cached pointer alone could outlive its object.
    _pObject = FindObjectByID( _ID, _SessionName );
    return _pObject;
}
