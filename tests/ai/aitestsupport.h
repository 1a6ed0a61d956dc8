#ifndef PALANDRY_TESTS_AI_AITESTSUPPORT_H
#define PALANDRY_TESTS_AI_AITESTSUPPORT_H

// Test support of the computer player: the play host on the standard
// scenario of the match tests, with chosen nations played by people.

#include <memory>
#include <string>
#include <vector>

#include "../adjudication/matchtestsupport.h"
#include "aiplayhost.h"

namespace aitest
{
using namespace matchtest;
using namespace aiplay;

class CTestHost : public CPlayHost
{
public:
    // The standard scenario; every nation played by a computer player
    // unless listed as played by a person.
    explicit CTestHost( uint32_t nSeed = 1, const std::vector<std::string>& People = {} )
        : CPlayHost( MakeMatch( People ), nSeed )
    {
    }

    TParticipant* Participant( const char* pNation ) { return GetMatch()->FindParticipant( Nation( pNation ) ); }
    void PersonEndsTurn( const char* pNation ) { CPlayHost::PersonEndsTurn( Participant( pNation ) ); }

private:
    static Match* MakeMatch( const std::vector<std::string>& People )
    {
        std::unique_ptr<Match> pMatch = LoadStandard();
        pMatch->BuildParticipants( ComputerRecords() );
        for ( TParticipant* pParticipant : pMatch->GetParticipants() )
            for ( const std::string& Person : People )
                if ( pParticipant->GetNation()->GetName() == CString( Person.c_str() ) )
                    pParticipant->SetPlayer( PersonPlayer( Person ) );
        return pMatch.release();
    }

    static TPlayer* PersonPlayer( const std::string& Name )
    {
        CString PlayerName = CString( "Person " ) + CString( Name.c_str() );
        TPlayer* pPlayer = Env().Players.FindPlayer( PlayerName );
        if ( pPlayer == TPlayer::Null() )
        {
            pPlayer = new TStandardPlayer( PlayerName, CString( "Owl3D" ), TNumericId( 1 ), CString(), nullptr,
                                           PLAYERTYPE_LOCAL_HUMAN, false );
            Env().Players.AddPlayer( pPlayer );
        }
        return pPlayer;
    }
};
}

#endif
