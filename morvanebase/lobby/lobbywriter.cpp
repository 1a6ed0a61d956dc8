/*
 * Moves small database writes off the caller's thread. Post queues a write, Loop takes up to
 * _nBatch of them into one transaction, and TakeFinished later runs their answers on the thread
 * that calls it. _Mutex guards the two queues, _nRunning and _bStop. Until Start has succeeded
 * there is no thread, and Post runs the write itself over the shared connection.
 */
#include "lobby/lobbywriter.h"

#include <algorithm>
#include <vector>

#include "foundation/log.h"
#include "lobby/database.h"
#include "lobby/lobbystore.h"

// A batch size of 0 would make Loop take nothing and spin on a queue that never empties, so 1 is
// the least.
CLobbyWriter::CLobbyWriter( std::unique_ptr<CDatabase> pOwn, CDatabase& Shared, int nBatch )
    : _pOwn( std::move( pOwn ) ),
      _Shared( Shared ),
      _pSharedStore( std::make_unique<CLobbyStore>( Shared ) ),
      _nBatch( std::max( 1, nBatch ) )
{
}

CLobbyWriter::~CLobbyWriter()
{
    {
        // Set under the lock, so that Loop cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard<std::mutex> Lock( _Mutex );
        _bStop = true;
    }
    _Wake.notify_all();
    if ( _Thread.joinable() )
        _Thread.join();
    if ( _pOwn )
        _pOwn->Close();
}

bool CLobbyWriter::Start( const char* pDatabaseName )
{
    if ( !_pOwn || _Thread.joinable() )
        return _Thread.joinable();
    if ( !_pOwn->Connect( CString( pDatabaseName ) ) )
    {
        MORVANE_LOG( LOG_METASERVER ) << "The writer's database connection failed; writes run on the network thread"
                                      << std::endl;
        _pOwn.reset();
        return false;
    }
    // Made before the thread, because Loop uses it without a test.
    _pOwnStore = std::make_unique<CLobbyStore>( *_pOwn );
    _Thread = std::thread( [ this ] { Loop(); } );
    return true;
}

void CLobbyWriter::RunAlone( const TWrite& Write, CLobbyStore& Store )
{
    try
    {
        Write( Store );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "A database write failed: " << Exception.GetDescription() << std::endl;
    }
    catch ( const std::exception& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "A database write failed: " << Exception.what() << std::endl;
    }
}

void CLobbyWriter::Post( TWrite Write )
{
    Post( std::move( Write ), nullptr );
}

void CLobbyWriter::Post( TWrite Write, std::function<void()> Then )
{
    if ( !_Thread.joinable() )
    {
        RunAlone( Write, *_pSharedStore );
        if ( Then )
        {
            std::lock_guard<std::mutex> Lock( _Mutex );
            _Finished.push_back( std::move( Then ) );
        }
        return;
    }
    {
        std::lock_guard<std::mutex> Lock( _Mutex );
        _Waiting.push_back( CWaiting{ std::move( Write ), std::move( Then ) } );
    }
    _Wake.notify_one();
}

int CLobbyWriter::TakeFinished()
{
    // Swapped out and run without the lock, so that an answer may call Post itself.
    std::deque<std::function<void()>> Finished;
    {
        std::lock_guard<std::mutex> Lock( _Mutex );
        Finished.swap( _Finished );
    }
    for ( const auto& Then : Finished )
        Then();
    return int( Finished.size() );
}

void CLobbyWriter::Flush()
{
    std::unique_lock<std::mutex> Lock( _Mutex );
    // A batch has left _Waiting before it is written, so _nRunning has to be 0 as well.
    _Done.wait( Lock, [ this ] { return _Waiting.empty() && _nRunning == 0; } );
}

int CLobbyWriter::GetWaiting() const
{
    std::lock_guard<std::mutex> Lock( _Mutex );
    return int( _Waiting.size() ) + _nRunning;
}

void CLobbyWriter::Loop()
{
    std::unique_lock<std::mutex> Lock( _Mutex );
    for ( ;; )
    {
        _Wake.wait( Lock, [ this ] { return _bStop || !_Waiting.empty(); } );
        // An empty queue here means _bStop is set; a stop with writes left still runs them first.
        if ( _Waiting.empty() )
            return;
        std::vector<CWaiting> Batch;
        while ( !_Waiting.empty() && int( Batch.size() ) < _nBatch )
        {
            Batch.push_back( std::move( _Waiting.front() ) );
            _Waiting.pop_front();
        }
        _nRunning = int( Batch.size() );
        Lock.unlock();
        // One commit for the batch; when one write of it fails, each runs
        // again alone so that the others still land.
        bool bCommitted = false;
        try
        {
            CDatabaseTransaction Transaction( *_pOwn );
            // After a failed batch a write runs a second time, so it must bear being repeated.
            for ( const CWaiting& Waiting : Batch )
                Waiting.Write( *_pOwnStore );
            Transaction.Commit();
            bCommitted = true;
        }
        catch ( ... )
        {
        }
        if ( !bCommitted )
            for ( const CWaiting& Waiting : Batch )
                RunAlone( Waiting.Write, *_pOwnStore );
        _nBatches.fetch_add( 1 );
        // The answers are queued before _nRunning drops to 0, so a TakeFinished right after Flush
        // finds them.
        Lock.lock();
        for ( CWaiting& Waiting : Batch )
            if ( Waiting.Then )
                _Finished.push_back( std::move( Waiting.Then ) );
        _nRunning = 0;
        _Done.notify_all();
    }
}
