#ifndef PALANDRY_GAMECOMMANDS_SUGGESTIONSEEN_H
#define PALANDRY_GAMECOMMANDS_SUGGESTIONSEEN_H

// `suggestion_seen`: a nation has read the terms on the table of one of its
// conversations in this turn, so that the suggester can be told. It carries
// the terms that were read: a note that arrives after other terms were put
// on the table notes nothing.
//
// From a client the host accepts it only for the sender's own nation, a
// member of the conversation.

#include "gamecommands/dealcommands.h"

class CSuggestionSeen : public CConversationCommand
{
public:
    CSuggestionSeen();
    // The terms on the table of the members' conversation now (none when
    // nothing is on the table: such a note is refused).
    CSuggestionSeen( CGameWorld* pWorld, const CNationSet& Nations, TNation* pReader );

    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    CInternationalizedText GetTitle() const override;
    CInternationalizedText GetTooltip() const override;

    TNation* GetReader() const { return _Reader.Get(); }

protected:
    void WriteMembers( CWriter& Writer ) const override;

private:
    // The turn the terms were read in stands and they are on the table.
    bool StillOnTheTable() const;

    TPalandryTime _Turn;
    CExpressionSet _Terms;
    CNationRef _Reader;
};

#endif
