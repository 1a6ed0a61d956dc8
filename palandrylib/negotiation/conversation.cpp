/*
 * Stores what a group of nations has stated in two levels of lists, turns and then stages, and
 * searches them linearly. Lookups that return a reference create the missing entry, while the Find
 * and Has lookups leave the lists alone. Both levels are std::list because adding an entry must
 * not move the sets that callers still refer to. Beside the statements, the conversation keeps one
 * note of who has read which terms; it is checked against the open suggestion when read, so a
 * change of terms needs no call to reset it.
 */
#include "negotiation/conversation.h"

#include <utility>

#include "foundation/keywordids.h"
#include "foundation/writer.h"
#include "gamemodel/nation.h"
#include "negotiation/statement.h"

CExpressionSet& CTurnStatements::GetExpressionSet( const CStage& Stage )
{
    for ( CStageStatements& Statements : _Statements )
        if ( Statements._Stage == Stage )
            return Statements._Expressions;
    _Statements.push_back( CStageStatements{ Stage, CExpressionSet() } );
    return _Statements.back()._Expressions;
}

bool CTurnStatements::HasStage( const CStage& Stage ) const
{
    for ( const CStageStatements& Statements : _Statements )
        if ( Statements._Stage == Stage )
            return true;
    return false;
}

CConversation::CConversation( const CNationSet& Members ) : CNationSet( Members )
{
}

CConversation::~CConversation()
{
}

void CConversation::SetAcceptingNations( const CNationSet& Nations )
{
    // Guards against being handed the reference that GetAcceptingNations returns, where there is
    // nothing to copy.
    if ( &Nations == &_AcceptingNations )
        return;
    _AcceptingNations = CNationSet( Nations );
}

namespace
{
bool SameTerms( const CExpressionSet& A, const CExpressionSet& B )
{
    // Inclusion is tested both ways as well as the size, so neither set may hold a term that the
    // other lacks.
    return A.GetSize() == B.GetSize() && A.Includes( B ) && B.Includes( A );
}
}

const CExpressionSet* CConversation::FindOpenSuggestion( const TPalandryTime& Turn ) const
{
    const CTurnStatements* pEntry = FindTurn( Turn );
    if ( !pEntry )
        return nullptr;
    // The stage is the outer loop, so a suggestion that holds something wins over an ultimatum
    // even when the ultimatum stands earlier in the list. Empty sets are passed over, since a mere
    // lookup can have created them.
    for ( const int nStage : { int( CStage::SUGGESTION ), int( CStage::ULTIMATUM ) } )
        for ( const CStageStatements& Statements : pEntry->GetStatements() )
            if ( Statements._Stage.GetStage() == nStage && !Statements._Expressions.IsEmpty() )
                return &Statements._Expressions;
    return nullptr;
}

CNationSet CConversation::GetReaders( const TPalandryTime& Turn ) const
{
    const CExpressionSet* pOpen = FindOpenSuggestion( Turn );
    // The note is compared by content, not by address: the set on the table can be edited in
    // place, and its old readers must then no longer count.
    if ( !pOpen || !( _ReadTurn == Turn ) || !SameTerms( *pOpen, _ReadTerms ) )
        return CNationSet();
    return _Readers;
}

CNationSet CConversation::GetLastReaders( const TPalandryTime& Turn ) const
{
    return _ReadTurn == Turn ? _Readers : CNationSet();
}

bool CConversation::NoteReader( const TPalandryTime& Turn, const CExpressionSet& Terms, TNation* pReader )
{
    const CExpressionSet* pOpen = FindOpenSuggestion( Turn );
    if ( !pOpen || !pReader || pReader == TNation::Null() || !Contains( pReader ) || !SameTerms( *pOpen, Terms ) )
        return false;
    // Other terms or another turn start the list of readers afresh. If A reads X, then Y replaces
    // X and B reads Y, the readers are B alone; should X come back, A has to read it again.
    if ( !( _ReadTurn == Turn ) || !SameTerms( _ReadTerms, Terms ) )
    {
        _ReadTurn = Turn;
        _ReadTerms = Terms;
        _Readers = CNationSet();
    }
    _Readers.Add( pReader );
    return true;
}

CTurnStatements* CConversation::FindTurn( const TPalandryTime& Turn )
{
    // The const search does the work; casting const away is sound because this overload is called
    // on a non-const conversation.
    return const_cast<CTurnStatements*>( std::as_const( *this ).FindTurn( Turn ) );
}

const CTurnStatements* CConversation::FindTurn( const TPalandryTime& Turn ) const
{
    // Each turn has one entry (GetTurnStatements makes it), and the turn
    // asked about is nearly always the latest: the search starts there.
    for ( auto i = _Turns.rbegin(); i != _Turns.rend(); ++i )
        if ( i->GetTurn() == Turn )
            return &*i;
    return nullptr;
}

CTurnStatements& CConversation::GetTurnStatements( const TPalandryTime& Turn )
{
    if ( CTurnStatements* pEntry = FindTurn( Turn ) )
        return *pEntry;
    _Turns.emplace_back( Turn );
    return _Turns.back();
}

CExpressionSet& CConversation::GetExpressionSet( const TPalandryTime& Turn, const CStage& Stage )
{
    return GetTurnStatements( Turn ).GetExpressionSet( Stage );
}

bool CConversation::HasTurn( const TPalandryTime& Turn ) const
{
    return FindTurn( Turn ) != nullptr;
}

// Tells whether the stage has an entry, which may be empty: a set made by GetExpressionSet and
// never filled counts too.
bool CConversation::HasStatement( const TPalandryTime& Turn, const CStage& Stage ) const
{
    const CTurnStatements* pEntry = FindTurn( Turn );
    return pEntry && pEntry->HasStage( Stage );
}

void CConversation::AddExpression( const CExpression& Expression, const TPalandryTime& Turn, const CStage& Stage )
{
    CExpressionInserter Inserter( &GetExpressionSet( Turn, Stage ) );
    Expression.Accept( Inserter );
}

void CConversation::RemoveExpression( const CExpression& Expression, const TPalandryTime& Turn, const CStage& Stage )
{
    // Removing from a turn or stage without an entry creates an empty one, so HasTurn and
    // HasStatement answer true afterwards.
    CExpressionRemover Remover( &GetExpressionSet( Turn, Stage ) );
    Expression.Accept( Remover );
}

bool CConversation::HasExpressionsFor( const TPalandryTime& Turn, const TNation* pNation )
{
    if ( GetSize() == 1 )
        return true;
    int nCount = 0;
    // Not const, because GetTurnStatements adds an entry for a turn that has none. Another
    // nation's draft is left out of the count: if A's draft with two expressions is all there is,
    // A gets true and B false.
    for ( const CStageStatements& Statements : GetTurnStatements( Turn ).GetStatements() )
        if ( !Statements._Stage.IsStage( DRAFT ) || Statements._Stage.GetInitiator() == pNation )
            nCount += Statements._Expressions.GetSize();
    return nCount != 0;
}

void CConversation::Merge( const TPalandryTime& Turn )
{
    const CStage Confirmed( CONFIRMED, nullptr );
    // The terms are taken as a value before the turn's own set is looked up and overwritten. The
    // assignment replaces that set rather than adding to it, so a second call with the same
    // previous deal gives the same result.
    const CExpressionSet Terms = GetExpressionSet( Turn.GetPreviousOrderPhase(), Confirmed ).GetContinuingTerms();
    GetExpressionSet( Turn, Confirmed ) = Terms;
}

void CConversation::Write( CWriter& Writer ) const
{
    const CNationSet Members( *this );
    for ( const CTurnStatements& Entry : _Turns )
        for ( const CStageStatements& Statements : Entry.GetStatements() )
        {
            if ( Statements._Expressions.GetSize() == 0 )
                continue;
            const CStatement Statement( CDimension( Entry.GetTurn(), Statements._Stage, Members ), Statements._Expressions );
            Writer.WriteObject( KW_expression, Statement );
        }
}
