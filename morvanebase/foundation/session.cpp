/*
 * Keeps one list that maps names to live sessions, and for each session a hash table from
 * identifiers to objects. A session lists itself during construction and leaves the list before
 * its table is freed, so lookups by name stop reaching the table first. Among sessions of equal
 * name, lookups return the oldest entry while UnregisterSession removes the newest. The functions
 * that take a session name find the session first and then work on its counter or table. Neither
 * the list nor a table owns what it points to.
 */
#include "foundation/session.h"

#include "foundation/associativearray.h"
#include "foundation/exception.h"
#include "foundation/refobject.h"
#include <iterator>
#include <mutex>
#include <vector>

namespace
{
    struct TSessionEntry
    {
        CString _Name;
        CIDSession* _pSession;
    };

    // The session list and its lock live from InitIDSessions (or the first
    // registration) to the end of the program.
    std::vector<TSessionEntry>* _pSessionList = nullptr;
    // Re-entrant: a session made while the list is locked registers itself.
    std::recursive_mutex s_SessionLock;

    CIDSession* FindSession( const CString& SessionName )
    {
        if ( !_pSessionList )
            return nullptr;
        for ( const TSessionEntry& Entry : *_pSessionList )
            if ( Entry._Name == SessionName )
                return Entry._pSession;
        return nullptr;
    }

    std::uint32_t BucketOf( const CID& Id )
    {
        return Id.GetHash() % CObjectTable::BUCKET_COUNT;
    }
}

CObjectTable::CObjectTable() : _pBuckets(), _nCount( 0 ) {}

// Frees the chain entries only; the objects belong to others.
CObjectTable::~CObjectTable()
{
    for ( CEntry*& pHead : _pBuckets )
    {
        while ( pHead )
        {
            CEntry* pNext = pHead->_pNext;
            delete pHead;
            pHead = pNext;
        }
    }
}

// The object's identifier must be final by now, since it selects the bucket. Nothing checks for
// duplicates: a second object with the same identifier hides the first until it is removed.
void CObjectTable::Add( CRefObject* pObject )
{
    CEntry*& pHead = _pBuckets[BucketOf( pObject->GetID() )];
    pHead = new CEntry{ pObject, pHead };
    ++_nCount;
}

CRefObject* CObjectTable::Find( const CID& Id ) const
{
    // Compares with the identifier each object has now, not the one it was added under, so an
    // object whose identifier was changed by reading no longer answers to the old one.
    for ( CEntry* pEntry = _pBuckets[BucketOf( Id )]; pEntry; pEntry = pEntry->_pNext )
        if ( pEntry->_pObject->GetID() == Id )
            return pEntry->_pObject;
    return nullptr;
}

bool CObjectTable::Remove( const CID& Id, const CRefObject* pObject )
{
    // Walks the links rather than the entries, so unlinking the head of a bucket and unlinking a
    // later entry are the same assignment.
    for ( CEntry** ppEntry = &_pBuckets[BucketOf( Id )]; *ppEntry; ppEntry = &( *ppEntry )->_pNext )
    {
        CEntry* pEntry = *ppEntry;
        // The object's own entry; its identifier may have changed since it
        // was put into the bucket of Id.
        if ( pEntry->_pObject == pObject )
        {
            *ppEntry = pEntry->_pNext;
            delete pEntry;
            --_nCount;
            return true;
        }
    }
    return false;
}

CIDSession::CIDSession( const CString& Name ) : _Name( Name ), _nIDCounter( 0 ), _pObjectTable( new CObjectTable )
{
    // Comes last because registering reads the name and makes the session, with its counter and
    // table, visible to lookups.
    RegisterSession( this );
}

CIDSession::~CIDSession()
{
    // The session takes out its own entry: by name alone, a second session
    // of the same name could lose its entry and leave this one behind.
    {
        std::lock_guard<std::recursive_mutex> Guard( s_SessionLock );
        if ( _pSessionList )
        {
            for ( auto i = _pSessionList->rbegin(); i != _pSessionList->rend(); ++i )
            {
                if ( i->_pSession == this )
                {
                    // A reverse iterator's base() points one element further on, hence the step
                    // before converting: for the entry at index 1 of 3, base() is index 2 and
                    // next( i ).base() is index 1.
                    _pSessionList->erase( std::next( i ).base() );
                    break;
                }
            }
        }
    }
    delete _pObjectTable;
}

void InitIDSessions()
{
    std::lock_guard<std::recursive_mutex> Guard( s_SessionLock );
    // Drops the entries only. Sessions listed earlier live on but can no longer be found by name.
    delete _pSessionList;
    _pSessionList = new std::vector<TSessionEntry>;
}

void RegisterSession( CIDSession* pSession )
{
    if ( !pSession )
        return;
    std::lock_guard<std::recursive_mutex> Guard( s_SessionLock );
    if ( !_pSessionList )
        _pSessionList = new std::vector<TSessionEntry>;
    const CString Name = pSession->GetName();
    CIDSession* pTempSession = FindSession( Name );
    MORVANE_ASSERT( pTempSession == NULL );
    _pSessionList->push_back( TSessionEntry{ Name, pSession } );
}

void UnregisterSession( const CString& SessionName )
{
    std::lock_guard<std::recursive_mutex> Guard( s_SessionLock );
    if ( !_pSessionList )
        return;
    for ( auto i = _pSessionList->rbegin(); i != _pSessionList->rend(); ++i )
    {
        if ( i->_Name == SessionName )
        {
            _pSessionList->erase( std::next( i ).base() );
            return;
        }
    }
}

CIDSession* GetSession( const CString& SessionName )
{
    return FindSession( SessionName );
}

std::uint32_t NewIDNumber( const CString& SessionName )
{
    MORVANE_ASSERT( _pSessionList );
    CIDSession* pSession = FindSession( SessionName );
    MORVANE_ASSERT( pSession );
    if ( !pSession )
        return 0;
    // The counter holds the last number given out, so 41 yields 42. If 42 and 43 were well known,
    // the result would be 44, and the counter would move there too.
    std::uint32_t nNumber = pSession->GetIDCounter() + 1;
    while ( IsWellKnownIDNumber( nNumber ) )
        ++nNumber;
    pSession->SetIDCounter( nNumber );
    return nNumber;
}

std::uint32_t GetIDNumber( const CString& SessionName )
{
    CIDSession* pSession = FindSession( SessionName );
    MORVANE_ASSERT( pSession );
    return pSession ? pSession->GetIDCounter() : 0;
}

void SetIDNumber( const CString& SessionName, std::uint32_t nNumber )
{
    CIDSession* pSession = FindSession( SessionName );
    MORVANE_ASSERT( pSession );
    if ( pSession )
        pSession->SetIDCounter( nNumber );
}

CObjectTable* GetObjectTable( const CString& SessionName )
{
    CIDSession* pSession = FindSession( SessionName );
    return pSession ? pSession->GetObjectTable() : nullptr;
}

CRefObject* FindObjectByID( const CID& Id, const CString& SessionName )
{
    CObjectTable* pTable = GetObjectTable( SessionName );
    return pTable ? pTable->Find( Id ) : nullptr;
}
