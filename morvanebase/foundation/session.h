#ifndef MORVANE_FOUNDATION_SESSION_H
#define MORVANE_FOUNDATION_SESSION_H

// The process-wide list of sessions by name, and what each session holds for
// its shared objects: an identifier counter and an object table. Objects get
// their numbers from their session's counter in creation order, so every
// machine that creates the same objects in the same order gives them the
// same identifiers.

#include "foundation/id.h"
#include "foundation/string.h"

#include <cstdint>

class CRefObject;

// Objects of one session by identifier: 8191 buckets, each a singly linked
// list with the newest entry first.
class CObjectTable
{
public:
    static constexpr std::uint32_t BUCKET_COUNT = 8191;

    CObjectTable();
    ~CObjectTable();
    CObjectTable( const CObjectTable& ) = delete;
    CObjectTable& operator=( const CObjectTable& ) = delete;

    // Puts the object at the front of its identifier's bucket.
    void Add( CRefObject* pObject );
    // The most recently added object with that identifier, or null.
    CRefObject* Find( const CID& Id ) const;
    // Takes the object's own entry out of the bucket of the identifier under
    // which it was added; false when there is none.
    bool Remove( const CID& Id, const CRefObject* pObject );
    int GetCount() const { return _nCount; }

private:
    struct CEntry
    {
        CRefObject* _pObject;
        CEntry* _pNext;
    };

    CEntry* _pBuckets[BUCKET_COUNT];
    int _nCount;
};

// What a session is to the identifier registry: its name, its identifier
// counter (0 at construction) and its object table. The constructor creates
// the table and registers the session under its name; the destructor
// unregisters it and frees the table. The network session derives from it.
class CIDSession
{
public:
    explicit CIDSession( const CString& Name );
    virtual ~CIDSession();
    CIDSession( const CIDSession& ) = delete;
    CIDSession& operator=( const CIDSession& ) = delete;

    CString GetName() const { return _Name; }
    std::uint32_t GetIDCounter() const { return _nIDCounter; }
    void SetIDCounter( std::uint32_t nCounter ) { _nIDCounter = nCounter; }
    CObjectTable* GetObjectTable() const { return _pObjectTable; }

private:
    CString _Name;
    std::uint32_t _nIDCounter;
    CObjectTable* _pObjectTable;
};

// Makes a fresh, empty session list. Called once at start-up.
void InitIDSessions();

// Appends the session under its name (a name already listed is reported and
// the first session of that name stays the one found).
void RegisterSession( CIDSession* pSession );
// Removes the last listed session of that name, if any.
void UnregisterSession( const CString& SessionName );
// The first listed session of that name, or null.
CIDSession* GetSession( const CString& SessionName );

// Raises the session's counter by one, passing over the numbers of the
// well-known identifiers, and returns it (the first is 1). An unlisted
// session gives 0.
std::uint32_t NewIDNumber( const CString& SessionName );
std::uint32_t GetIDNumber( const CString& SessionName );
void SetIDNumber( const CString& SessionName, std::uint32_t nNumber );

// The session's object table, or null when no such session is listed.
CObjectTable* GetObjectTable( const CString& SessionName );
// The object registered under that identifier in that session, or null.
CRefObject* FindObjectByID( const CID& Id, const CString& SessionName );

#endif
