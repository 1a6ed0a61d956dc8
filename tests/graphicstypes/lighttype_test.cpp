/*
 * Checks that a light definition written as text arrives in the light made from it. LightOf parses
 * a block into a short-lived type and asks it for a light; the test then compares that light's
 * fields with the text. The left-out fields it looks at must be 0, and a kind that is not
 * recognised must give the type of a plain light.
 */
#include <gtest/gtest.h>

#include "graphicstypes/lighttype.h"
#include "tests/graphicstypes/readblock.h"

#include <memory>

namespace
{

std::unique_ptr<CLight> LightOf( const std::string& Block )
{
    CLightType Type;
    ReadBlock( Type, Block );
    return std::unique_ptr<CLight>( Type.CreateLight() );
}

TEST( LightType, KindsAndValuesReachTheLight )
{
    // Copied by value, because the temporary light is deleted at the end of this statement.
    const render::SLight Point = LightOf( "name = \"lamp\" light = \"PointLight\"" )->GetLight();
    EXPECT_EQ( Point.Type, render::LIGHT_POINT );
    EXPECT_EQ( Point.Diffuse.r, 0 );
    EXPECT_EQ( Point.Range, 0 );
    EXPECT_EQ( Point.Direction.y, 0 );

    // Read from a plain CLight instead of written down, so the last two kinds below hold whatever
    // that default is.
    const int nDefault = CLight().GetLight().Type;
    const struct
    {
        const char* pKind;
        int nType;
    } Kinds[] = { { "SpotLight", render::LIGHT_SPOT }, { "DirectionalLight", render::LIGHT_DIRECTIONAL },
                  { "pointlight", nDefault }, { "", nDefault } };
    for ( const auto& Kind : Kinds )
        EXPECT_EQ( LightOf( std::string( "light = \"" ) + Kind.pKind + "\"" )->GetLight().Type, Kind.nType ) << Kind.pKind;

    const render::SLight Sun = LightOf( "light = \"DirectionalLight\" diffuse = { 1 0.5 0.25 1 } ambient = { 0.1 0.2 0.3 0.4 } "
                                        "direction = { 0 -1 0.5 } attenuation = { 1 2 3 } range = 100 falloff = 2 "
                                        "theta = 0.5 phi = 1.5 position = { 4 5 6 } specular = { 1 1 1 1 }" )
                                   ->GetLight();
    EXPECT_FLOAT_EQ( Sun.Diffuse.g, 0.5f );
    EXPECT_FLOAT_EQ( Sun.Diffuse.b, 0.25f );
    EXPECT_FLOAT_EQ( Sun.Ambient.a, 0.4f );
    EXPECT_FLOAT_EQ( Sun.Direction.z, 0.5f );
    EXPECT_FLOAT_EQ( Sun.Attenuation2, 3 );
    EXPECT_FLOAT_EQ( Sun.Range, 100 );
    EXPECT_FLOAT_EQ( Sun.Falloff, 2 );
    EXPECT_FLOAT_EQ( Sun.Theta, 0.5f );
    EXPECT_FLOAT_EQ( Sun.Phi, 1.5f );
    EXPECT_FLOAT_EQ( Sun.Position.x, 4 );
}

} // namespace
