/*
 * Reads a light entry into plain values and stamps them onto each new light. The type keeps no
 * link to the lights it makes, so one type can serve many of them.
 */
#include "graphicstypes/lighttype.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"

// The numbers start at 0, so a key the entry leaves out reaches the light as 0, not as the light's
// own default.
void CLightType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name: Parser.ReadString( _Name ); break;
    case KW_diffuse: Parser.ReadFloat4( _Diffuse ); break;
    case KW_specular: Parser.ReadFloat4( _Specular ); break;
    case KW_ambient: Parser.ReadFloat4( _Ambient ); break;
    case KW_position: Parser.ReadFloat3( _Position ); break;
    case KW_direction: Parser.ReadFloat3( _Direction ); break;
    case KW_attenuation: Parser.ReadFloat3( _Attenuation ); break;
    case KW_falloff: Parser.ReadFloat( _fFalloff ); break;
    case KW_range: Parser.ReadFloat( _fRange ); break;
    case KW_theta: Parser.ReadFloat( _fTheta ); break;
    case KW_phi: Parser.ReadFloat( _fPhi ); break;
    case KW_light: Parser.ReadString( _Kind ); break;
    default: CGfxType::ReadToken( Parser, nKey ); break;
    }
}

CLight* CLightType::CreateLight()
{
    CLight* pLight = new CLight;
    // With no kind read, none of the names match and SetType is not called.
    if ( _Kind == CString( "SpotLight" ) )
        pLight->SetType( render::LIGHT_SPOT );
    else if ( _Kind == CString( "DirectionalLight" ) )
        pLight->SetType( render::LIGHT_DIRECTIONAL );
    else if ( _Kind == CString( "PointLight" ) )
        pLight->SetType( render::LIGHT_POINT );
    // All values are passed on whatever the kind, so a point light gets theta, phi and a direction
    // too. Numbers go over as read, with no change of unit.
    pLight->SetDiffuse( _Diffuse[0], _Diffuse[1], _Diffuse[2], _Diffuse[3] );
    pLight->SetSpecular( _Specular[0], _Specular[1], _Specular[2], _Specular[3] );
    pLight->SetAmbient( _Ambient[0], _Ambient[1], _Ambient[2], _Ambient[3] );
    pLight->SetPosition( _Position[0], _Position[1], _Position[2] );
    pLight->SetDirection( _Direction[0], _Direction[1], _Direction[2] );
    pLight->SetAttenuation( _Attenuation[0], _Attenuation[1], _Attenuation[2] );
    pLight->SetTheta( _fTheta );
    pLight->SetPhi( _fPhi );
    pLight->SetRange( _fRange );
    pLight->SetFalloff( _fFalloff );
    return pLight;
}
