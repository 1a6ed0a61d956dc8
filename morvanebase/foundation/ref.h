#ifndef MORVANE_FOUNDATION_REF_H
#define MORVANE_FOUNDATION_REF_H

// CRef: a reference to an object registered in a session, kept as the
// object's identifier and the session's name and resolved by lookup.

#include "foundation/id.h"
#include "foundation/string.h"

class CRefObject;

class CRef
{
public:
    // No object, NOID, empty session name.
    CRef();
    // No object, NOID, the given session name.
    explicit CRef( const CString& SessionName );
    // No object cached, the identifier and the session name.
    CRef( const CID& Id, const CString& SessionName );
    // The object, its identifier and its session name; a null object is
    // reported and gives the empty reference.
    explicit CRef( CRefObject* pObject );
    CRef( const CRef& Other ) = default;
    CRef& operator=( const CRef& Other ) = default;

    // The object: the cached one, else looked up in the session (and cached
    // when found); null while it cannot be found.
    CRefObject* Get();
    // Same as Get.
    CRefObject* GetCached() { return Get(); }

    const CID& GetID() const { return _ID; }
    const CString& GetSessionName() const { return _SessionName; }

    // Same identifier and session.
    bool operator==( const CRef& Other ) const { return _ID == Other._ID && _SessionName == Other._SessionName; }
    bool operator!=( const CRef& Other ) const { return !( *this == Other ); }

private:
    CRefObject* _pObject;
    CID _ID;
    CString _SessionName;
};

#endif
