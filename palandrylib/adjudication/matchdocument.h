#ifndef PALANDRY_ADJUDICATION_MATCHDOCUMENT_H
#define PALANDRY_ADJUDICATION_MATCHDOCUMENT_H

// CMatchDocument: a match as the document that a scenario file or a saved
// game holds, one top-level entry `scenario` = { ... }, in either encoding
// of the keyword format. The match holds its document; a copy of a match is
// its document written and read back.

#include "foundation/persistent.h"

class CString;
class Match;
class TMapRepository;
class TPlayerRepository;

class CMatchDocument : private CPersistent
{
public:
    explicit CMatchDocument( Match& Game );
    CMatchDocument( const CMatchDocument& ) = delete;
    CMatchDocument& operator=( const CMatchDocument& ) = delete;

    // Reads a scenario or saved game into the match. A document with
    // reading errors is refused: the errors are logged and handed back, and
    // the caller must not use the match. Returns whether it was read.
    bool Load( CParser& Parser, CString* pErrors = nullptr );
    // Opens the file, reads it into a new match and returns it; null (with
    // the errors logged and handed back) when it does not read cleanly.
    static Match* LoadFile( const CString& FileName, TMapRepository* pMapRepository,
                            TPlayerRepository* pPlayerRepository, CString* pErrors = nullptr );
    // Writes the match as a document (`scenario` = { ... }).
    void Save( CWriter& Writer ) const;
    // A new match equal to this one, made by writing the document and
    // reading the text back. Owned by the caller; null when the copy cannot
    // be read.
    Match* Clone() const;

    // What makes the lobby's record of a game when a `game` block is read,
    // for every match of the process; not owned. The rules do not know the
    // lobby: the record is a persistent object that the lobby's side makes.
    // Without one the block is skipped and the match read has no record.
    static void SetGameRecordCreator( CCreator* pCreator );

private:
    // The entries of the `scenario` block.
    void WriteBlock( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void OnEnd() override;
    void ReadMap( CParser& Parser );
    void ReadParticipantSet( CParser& Parser );

    Match& _Game;
    // Depth of `scenario` blocks being read inside the match's own block.
    int _nNestedReads = 0;
};

#endif
