// Keeping the centres a pact partner stands next to occupied, on small
// boards of the default map.

#include <gtest/gtest.h>

#include "ai/pactguards.h"
#include "aitestsupport.h"
#include "gamemodel/province.h"

using namespace aitest;

// Germany owns Berlin, Kiel and Munich. A Russian army in Silesia, next to
// Berlin and Munich, makes both watched while Russia is a partner: the army
// in Berlin stays there, or one next to an empty Berlin moves in. A unit
// keeping another centre, one taking a centre, a bound one, a neighbour that
// is no partner or a partner farther off change nothing.
TEST( PactGuardsTest, ACentreAPartnerStandsNextToKeepsAUnitInIt )
{
    Env();
    struct COrderOf
    {
        const char* pFrom;
        const char* pTo; // nullptr: holds
    };
    struct CCase
    {
        const char* Name;
        std::vector<COrderOf> Orders;
        const char* pRussian;
        bool bPartner;
        const char* pBound;
        const char* pKeeper; // the unit that ends in Berlin, nullptr: unchanged
        const char* pKeeperTo;
    };
    const CCase Cases[] = {
        { "the unit in the centre stays", { { "ber", "pru" }, { "mun", nullptr } }, "sil", true, nullptr, "ber", "ber" },
        { "a unit next to it moves in", { { "pru", nullptr }, { "mun", nullptr } }, "sil", true, nullptr, "pru", "ber" },
        { "a unit taking a centre goes on", { { "pru", "war" }, { "mun", nullptr } }, "sil", true, nullptr, nullptr, nullptr },
        { "the unit keeping another centre stays", { { "kie", nullptr }, { "mun", nullptr } }, "sil", true, nullptr, nullptr, nullptr },
        { "a bound unit", { { "ber", "pru" }, { "mun", nullptr } }, "sil", true, "ber", nullptr, nullptr },
        { "no partner", { { "ber", "pru" }, { "mun", nullptr } }, "sil", false, nullptr, nullptr, nullptr },
        { "the partner is not next to it", { { "ber", "pru" }, { "mun", nullptr } }, "ukr", true, nullptr, nullptr, nullptr },
    };
    const TPalandryTime Spring( 1, 0 );
    for ( const CCase& Case : Cases )
    {
        SCOPED_TRACE( Case.Name );
        CExpressionSet World;
        World.AddUnit( Unit( "Russia", Case.pRussian ) );
        for ( const char* pCentre : { "ber", "kie", "mun" } )
            World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( pCentre ), Nation( "Germany" ) ) );
        CExpressionSet Orders;
        for ( const COrderOf& Order : Case.Orders )
        {
            World.AddUnit( Unit( "Germany", Order.pFrom ) );
            if ( Order.pTo )
                Orders.AddMove( Move( "Germany", Order.pFrom, Order.pTo ) );
            else
                Orders.AddHold( CHoldExpression( Unit( "Germany", Order.pFrom ) ) );
        }
        TNationArray<bool> Partners;
        Partners[ Nation( "Russia" ) ] = Case.bPartner;
        TLocationSet Bound;
        if ( Case.pBound )
            Bound.Add( Location( Case.pBound ) );
        const CExpressionSet Kept = KeepPartnerCentres( Spring, World, Nation( "Germany" ), Orders, Partners, Bound );
        for ( const COrderOf& Order : Case.Orders )
        {
            int nOrders = 0;
            for ( const CExpression* pOrder : Kept.GetAll() )
                if ( auto* pUnitOrder = dynamic_cast<const COrderExpression*>( pOrder ) )
                    nOrders += pUnitOrder->GetUnit().GetLocation() == Location( Order.pFrom ) ? 1 : 0;
            EXPECT_EQ( nOrders, 1 ) << Order.pFrom;
        }
        if ( !Case.pKeeper )
        {
            EXPECT_TRUE( Kept.Includes( Orders ) && Orders.Includes( Kept ) );
            continue;
        }
        const CExpression* pOrder = Kept.FindOrderInProvince( Province( Case.pKeeper ) );
        ASSERT_TRUE( pOrder );
        const auto* pMove = dynamic_cast<const CMoveExpression*>( pOrder );
        EXPECT_EQ( pMove ? pMove->GetDestination()->GetProvince() : Province( Case.pKeeper ), Province( Case.pKeeperTo ) );
    }
}
