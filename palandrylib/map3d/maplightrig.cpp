/*
 * Computes the colour and direction of the map's light from the match's phase and the time run
 * since its light set was chosen. Read or ReadFile has to come before the first SelectForSeason
 * call, because that call copies the chosen set into _Working and later calls blend from the copy
 * until another set is chosen. SelectForSeason turns clock time into a fraction of the phase's
 * limit, derives colour and direction from it and hands both to the light. The clock lies in a
 * slot outside the rig.
 */
#include "map3d/maplightrig.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "adjudication/match.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/textlexer.h"
#include "foundation/parser.h"
#include "gamemodel/palandrytime.h"
#include "gameworld/gameworld.h"
#include "graphics/camera.h"
#include "graphics/light.h"
#include "system/clock.h"
#include "system/systemconfig.h"

namespace
{
// The clock of the sweep: one for the program, replaced by the latest rig.
std::unique_ptr<CClock>& ClockSlot()
{
    static std::unique_ptr<CClock> s_pClock;
    return s_pClock;
}

const CColor DEFAULT_COLORS[CMapLightRig::SET_COUNT] = {
    CColor( 1.0f, 0.8f, 0.8f, 1.0f ), CColor( 0.8f, 1.0f, 0.8f, 1.0f ), CColor( 0.8f, 1.0f, 1.0f, 1.0f ),
    CColor( 0.7f, 0.8f, 0.9f, 1.0f ), CColor( 0.8f, 0.8f, 1.0f, 1.0f ) };
// The z part that the light's direction reaches in the middle of the sweep, before scaling to
// length 1; it is 0 at both ends.
const float HEIGHTS[CMapLightRig::SET_COUNT] = { -0.3f, -0.1f, 0.1f, 0.2f, 0.4f };
} // namespace

// The applied set starts at -1, which no selection equals, so the first SelectForSeason call loads
// the working colours and starts the clock even for set 0.
CMapLightRig::CMapLightRig( CGameWorld* pGameWorld, CLight* pLight )
    : _pLight( pLight ), _nSelectedSet( 0 ), _nAppliedSet( -1 ), _fPhaseFraction( 0.0f ), _fPhaseLength( 0.0f ),
      _fHeight( HEIGHTS[0] ), _pGameWorld( pGameWorld )
{
    for ( int i = 0; i < SET_COUNT; ++i )
        for ( CColor& Color : _Sets[i].Colors )
            Color = DEFAULT_COLORS[i];
    if ( _pLight )
    {
        _pLight->SetPosition( 15.0f, 10.0f, 0.0f );
        _pLight->Show();
    }
    ClockSlot().reset( GetSystemConfig()->CreateClock() );
}

CMapLightRig::~CMapLightRig() = default;

void CMapLightRig::Read( CParser& Parser )
{
    for ( int nSet = 0; nSet < SET_COUNT; ++nSet )
    {
        if ( Parser.Advance() == 0 && !Parser.HasEntry() )
        {
            // The file ends before its fifth set.
            Parser.Malformed();
            return;
        }
        if ( !Parser.HasEntry() )
            continue;
        if ( Parser.GetKey() != KW_seasonInfo )
            Parser.Malformed();
        if ( !Parser.TakeValueBlock() )
        {
            Parser.Malformed();
            continue;
        }
        if ( !Parser.EnterBlock() )
        {
            Parser.SkipBlock();
            continue;
        }
        SLightSet& Set = _Sets[nSet];
        // The position decides the meaning: entry 0 is the name, entries 1 to 3 are Colors[0] to
        // Colors[2]. A block that ends early leaves the remaining defaults in place.
        for ( int nEntry = 0; nEntry < 4 && !Parser.AtBlockEnd(); ++nEntry )
        {
            Parser.Advance();
            if ( !Parser.HasEntry() )
                continue;
            if ( nEntry == 0 )
                Parser.ReadString( Set.Name );
            else
                Parser.ReadObject( Set.Colors[nEntry - 1] );
        }
        // The set's closing brace; anything before it is recorded and
        // skipped.
        if ( !Parser.AtBlockEnd() )
        {
            Parser.Malformed();
            while ( !Parser.AtBlockEnd() )
            {
                Parser.Advance();
                if ( Parser.HasEntry() )
                    Parser.SkipValue();
            }
        }
        Parser.NextToken();
        Parser.LeaveBlock();
    }
}

bool CMapLightRig::ReadFile( const CString& FileName )
{
    try
    {
        CParser Parser( new CTextLexer( new CDiscFile( FileName, FILE_MODE_TEXT, false ) ), CString( "UNNAMED_SESSION" ) );
        Read( Parser );
        if ( Parser.HasNoErrors() )
            return true;
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "The lights of " << FileName << " are not all read:\n"
                                          << Parser.GetErrorText() << std::endl;
    }
    catch ( const CException& Exception )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "The lights of " << FileName
                                          << " are not read: " << Exception.GetDescription() << std::endl;
    }
    return false;
}

// Halving pairs the phases: 6 and 7 both give set 3, hence height 0.2. Outside the range nSet and
// fHeight stay as they were, so SelectForSeason keeps its previous choice.
bool CMapLightRig::GetSetOfPhase( int nPhase, int& nSet, float& fHeight )
{
    if ( nPhase < 0 || nPhase >= TPalandryTime::NO_OF_PHASES )
        return false;
    // One set for a phase and its resolution.
    nSet = nPhase / 2;
    fHeight = HEIGHTS[nSet];
    return true;
}

void CMapLightRig::SelectForSeason( CCamera* pCamera )
{
    Match* pMatch = _pGameWorld ? _pGameWorld->GetMatch() : nullptr;
    CClock* pClock = ClockSlot().get();
    if ( pMatch )
        GetSetOfPhase( pMatch->GetTurn().GetPhase(), _nSelectedSet, _fHeight );

    // The sweep restarts only when the set changes. Going from phase 2 to 3 keeps set 1, so the
    // clock and the limit run on.
    if ( _nSelectedSet != _nAppliedSet )
    {
        for ( int i = 0; i < 3; ++i )
            _Working[i] = _Sets[_nSelectedSet].Colors[i];
        _fPhaseFraction = 0.0f;
        if ( pClock )
        {
            pClock->Reset();
            pClock->Start();
        }
        _fPhaseLength = pMatch ? float( pMatch->GetPhaseTimeLimit() ) : 0.0f;
    }

    // A limit of 0 gives no finite fraction: not a number counts as the
    // start, infinity as the end.
    float fFraction = float( ( pClock ? pClock->GetTime() : 0.0 ) / double( _fPhaseLength ) );
    // std::clamp would let not a number through, so it is replaced first; infinity needs no such
    // step, as the clamp turns it into 1.
    if ( std::isnan( fFraction ) )
        fFraction = 0.0f;
    _fPhaseFraction = std::clamp( fFraction, 0.0f, 1.0f );

    const float t = _fPhaseFraction;
    const CColor* pFrom = &_Working[0];
    const CColor* pTo = &_Working[1];
    // At t = 0.25, u is 0.5 and h is half of _fHeight; at t = 0.75 both have these values again,
    // now between the middle and end colours. At t = 0.5 the second branch gives u = 0 and h =
    // _fHeight, just where the first half was heading, so nothing jumps.
    float u = 2.0f * t;
    float h = _fHeight * 2.0f * t;
    if ( t >= 0.5f )
    {
        pFrom = &_Working[1];
        pTo = &_Working[2];
        u = ( t - 0.5f ) * 2.0f;
        h = _fHeight * ( 1.0f - u );
    }
    _ResultColor = CColor( pFrom->r + ( pTo->r - pFrom->r ) * u, pFrom->g + ( pTo->g - pFrom->g ) * u,
                           pFrom->b + ( pTo->b - pFrom->b ) * u, 1.0f );

    // The angle runs from 45 to 135 degrees, so x goes from about -0.71 through 0 to 0.71 while y
    // stays negative. The squares of sine and cosine add up to 1, so the length is at least 1 and
    // the division is never by zero.
    const float fAngle = std::numbers::pi_v<float> / 4.0f + t * std::numbers::pi_v<float> / 2.0f;
    CVector3 Direction( -std::cos( fAngle ), -std::sin( fAngle ), h );
    const float fLength = std::sqrt( Direction.x * Direction.x + Direction.y * Direction.y + Direction.z * Direction.z );
    _Direction = Direction / fLength;

    if ( _pLight )
    {
        _pLight->SetDiffuse( _ResultColor.r, _ResultColor.g, _ResultColor.b, _ResultColor.a );
        _pLight->SetSpecular( _ResultColor.r, _ResultColor.g, _ResultColor.b, _ResultColor.a );
        _pLight->SetDirection( _Direction.x, _Direction.y, _Direction.z );
        _pLight->UpdateShadowMatrices( pCamera );
    }
    _nAppliedSet = _nSelectedSet;
}
