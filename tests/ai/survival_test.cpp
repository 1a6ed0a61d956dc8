// The centres a nation guards: its owned homes while it is strong, every
// centre it owns once it has lost a home and is down to its last few.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ai/survival.h"
#include "aitestsupport.h"
#include "gamemodel/province.h"

using namespace aitest;

// With all homes owned, or a home lost but six centres left, only the owned homes are guarded.
// With a home lost and five centres or fewer, everything owned is. So ber, mun, hol, den, bel and
// swe give ber and mun, but without swe all five count.
TEST( SurvivalTest, TheLastCentresAreGuardedLikeHomes )
{
    Env();
    struct CCase
    {
        const char* Name;
        std::vector<const char*> Owned;
        std::vector<const char*> Guarded;
    };
    // Some rows list conquests before homes, as in den, hol, kie, so that the order of the input
    // cannot by itself satisfy the homes-first check below.
    const CCase Cases[] = {
        { "every home and a conquest: the homes", { "ber", "kie", "mun", "hol" }, { "kie", "ber", "mun" } },
        { "every home and nothing else", { "ber", "kie", "mun" }, { "kie", "ber", "mun" } },
        { "a home lost, six centres: the homes", { "ber", "mun", "hol", "den", "bel", "swe" }, { "ber", "mun" } },
        { "a home lost, five centres: all five",
          { "ber", "mun", "hol", "den", "bel" },
          { "ber", "mun", "hol", "den", "bel" } },
        { "two homes and a conquest: all three", { "hol", "mun", "ber" }, { "ber", "mun", "hol" } },
        { "one home and two conquests: all three", { "den", "hol", "kie" }, { "kie", "hol", "den" } },
        { "no home left: what is owned", { "bel" }, { "bel" } },
        { "nothing owned", {}, {} },
    };
    for ( const CCase& Case : Cases )
    {
        SCOPED_TRACE( Case.Name );
        CExpressionSet World;
        for ( const char* pCentre : Case.Owned )
            World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( pCentre ), Nation( "Germany" ) ) );
        // Another nation's centre is never the nation's to guard.
        World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "par" ), Nation( "France" ) ) );
        const std::vector<const TProvince*> Guarded = GuardedCentres( World, Nation( "Germany" ) );
        std::set<std::string> Names;
        for ( const TProvince* pProvince : Guarded )
            Names.insert( pProvince->GetName().GetCharPtr() );
        EXPECT_EQ( Names, std::set<std::string>( Case.Guarded.begin(), Case.Guarded.end() ) );
        // The set of names hides duplicates; comparing the sizes catches a centre returned twice.
        EXPECT_EQ( Guarded.size(), Case.Guarded.size() );
        // The homes come first.
        bool bForeignSeen = false;
        // The flag stays set from the first centre that is not a home, so a home after it fails.
        // The order among the homes, or among the others, is left open.
        for ( const TProvince* pProvince : Guarded )
        {
            const bool bHome = pProvince->GetHomeNation() == Nation( "Germany" );
            EXPECT_FALSE( bHome && bForeignSeen ) << pProvince->GetName().GetCharPtr();
            bForeignSeen = bForeignSeen || !bHome;
        }
    }
}
