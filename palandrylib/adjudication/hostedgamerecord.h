#ifndef PALANDRY_ADJUDICATION_HOSTEDGAMERECORD_H
#define PALANDRY_ADJUDICATION_HOSTEDGAMERECORD_H

// The lobby's record of the game a match belongs to, carried in the match's
// saved form under `game`. Its keys belong to the lobby; the match only keeps
// the record and writes back what it read, entry by entry (numbers, flags,
// texts, keywords and nested blocks), in the order read.

#include <memory>
#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"

class CHostedGameRecord : public CPersistent
{
public:
    CHostedGameRecord();
    CHostedGameRecord( const CHostedGameRecord& Other );
    CHostedGameRecord& operator=( const CHostedGameRecord& Other );
    ~CHostedGameRecord() override;

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

    int GetNoOfEntries() const { return static_cast<int>( _Entries.size() ); }

private:
    enum EValueKind
    {
        VALUE_INT,
        VALUE_FLOAT,
        VALUE_BOOL,
        VALUE_STRING,
        VALUE_KEYWORD,
        VALUE_BLOCK
    };
    struct CEntry
    {
        int _nKey = 0;
        EValueKind _nKind = VALUE_INT;
        int _nValue = 0;
        float _fValue = 0.0f;
        CString _Text;
        std::shared_ptr<CHostedGameRecord> _pBlock;
    };
    std::vector<CEntry> _Entries;
};

#endif
