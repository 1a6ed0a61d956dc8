#ifndef PALANDRY_GAMECOMMANDS_SESSIONOBJECTREF_H
#define PALANDRY_GAMECOMMANDS_SESSIONOBJECTREF_H

// What the set-up and lost-player commands share: the reference to the
// session object they act on, and the machine's own client id.
//
// The objects (set-up user list, multiplayer configuration, in-game
// multiplayer list, lost-player handler) are created by every machine of a
// session in the same order, so their identifiers agree; a command names
// its target by identifier, written as a CID block under the command's key,
// and the reader looks it up in the session it reads the command into.

#include "foundation/id.h"
#include "foundation/string.h"

class CParser;
class CRefObject;
class CWriter;

class CSessionObjectRef
{
public:
    CSessionObjectRef() = default;
    // The object's identifier in the named session (NOID for no object).
    CSessionObjectRef( const CRefObject* pObject, const CString& SessionName );

    // key = { id idtype machineid }, whether or not the object is on this
    // machine now; a reference to no object writes nothing. Returns whether
    // the key was written.
    bool Write( CWriter& Writer, int nKey ) const;
    // A CID block; the session is the parser's.
    void Read( CParser& Parser );

    // The object, when it is registered and of the expected class; a
    // reference to an object of another class resolves to nothing.
    template <class T>
    T* Get() const
    {
        return dynamic_cast<T*>( Find() );
    }

    const CID& GetID() const { return _Id; }
    const CString& GetSessionName() const { return _SessionName; }

private:
    CRefObject* Find() const;

    CID _Id;
    CString _SessionName;
};

// The client id of this machine in the named network session;
// NO_CLIENT_ID when there is no such session.
int GetSessionClientId( const CString& SessionName );

#endif
