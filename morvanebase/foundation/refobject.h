#ifndef MORVANE_FOUNDATION_REFOBJECT_H
#define MORVANE_FOUNDATION_REFOBJECT_H

// CRefObject: base of the objects that the machines of a session agree on.
// Each is registered by its identifier in its session's object table, where
// commands from the network find it (FindObjectByID).

#include "foundation/id.h"
#include "foundation/persistent.h"
#include "foundation/string.h"

class CRefObject : public CPersistent
{
public:
    // NOID, not registered, no session: in no table until SetID.
    CRefObject();
    // Registers the object under the identifier in the named session.
    CRefObject( const CID& Id, const CString& SessionName );
    // A copy takes the identifier and the session name but is registered
    // nowhere: the table keeps finding the original.
    CRefObject( const CRefObject& Other );
    // Assignment leaves the object's own identifier and registration alone.
    CRefObject& operator=( const CRefObject& Other );
    // Takes the object out of its table.
    ~CRefObject() override;

    // Base entries, then id = { id idtype machineid }, then an empty line.
    void Write( CWriter& Writer ) const override;
    // Takes the parser's session name, then reads the block.
    void Read( CParser& Parser ) override;
    // id: the identifier (reading registers nothing); other keys go to the base.
    void ReadToken( CParser& Parser, int nKey ) override;

    // Moves the object out of the table it is in (if any) and into the
    // named session's table under the identifier. True when it went into a
    // table.
    virtual bool SetID( const CID& Id, const CString& SessionName );
    // Takes the object out of its table and marks its identifier deleted
    // (machine 0, ID_TYPE_DELETED, number kept). True when it was taken out.
    virtual bool Unregister();

    const CID& GetID() const { return _ID; }
    CString GetSessionName() const { return _SessionName; }
    bool IsRegistered() const { return _bRegistered; }

protected:
    CID _ID;
    bool _bRegistered;
    CString _SessionName;

private:
    // Where the object's table entry is: reading an identifier or a session
    // name changes _ID and _SessionName, but the entry stays where it was
    // put until the object is unregistered or moved.
    CID _RegisteredID;
    CString _RegisteredSessionName;
};

#endif
