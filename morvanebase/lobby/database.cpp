/*
 * Holds the one process-wide database pointer and a scoped transaction that sends BEGIN, COMMIT
 * and ROLLBACK through the same Query as other statements.
 */
#include "lobby/database.h"

#include "foundation/log.h"

namespace
{
CDatabase* s_pDatabase = nullptr;
}

CDatabase* GetDatabase()
{
    return s_pDatabase;
}

void SetDatabase( CDatabase* pDatabase )
{
    s_pDatabase = pDatabase;
}

CDatabaseTransaction::CDatabaseTransaction( CDatabase& Database ) : _Database( Database ), _bOpen( false )
{
    _Database.Query( "BEGIN" );
    _bOpen = true;
}

CDatabaseTransaction::~CDatabaseTransaction()
{
    if ( !_bOpen )
        return;
    try
    {
        _Database.Query( "ROLLBACK" );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Rollback failed: " << Exception.GetDescription() << std::endl;
    }
}

void CDatabaseTransaction::Commit()
{
    _Database.Query( "COMMIT" );
    // Cleared after COMMIT has returned, so a COMMIT that throws still leads to a ROLLBACK.
    _bOpen = false;
}
