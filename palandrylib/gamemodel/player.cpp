/*
 * Holds the data of a player and reads it from player files: names, avatar, profile and the
 * settings of the computer player. TStandardPlayer::ReadToken sends each key to the right field,
 * and hands block values to small reader objects that write straight into the player. Numbers are
 * checked before they are stored, so a refused one leaves the earlier value. A profile is either
 * owned by one player, and then copied and deleted with it, or merely referred to.
 */
#include "gamemodel/player.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/map.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/playerprofile.h"

// The context under which player display names are looked up.
#define GAMEMODEL_CONTEXT_PLAYER "gamemodel\\player.cpp"

namespace
{
// The position is the index GetWeight and SetWeight use. The 29 values fall into runs of 16, 2 and
// 11, which are the groups TAiParameters::Read accepts.
const float DEFAULT_WEIGHTS[ TAiParameters::NO_OF_WEIGHTS ] =
{
    100.0f, 50.0f, 100.0f, 90.0f, 10.0f, 5.0f, 5.0f, 35.0f,
    5.0f, 15.0f, 1.0f, 150.0f, 200.0f, 250.0f, 40.0f, 90.0f,
    2.2f, 1.8f,
    20.0f, 1.0f, 2.0f, 2.0f, 2.0f, 1.0f, 1.0f, -200.0f, 0.0f, 0.0f, 200.0f
};

// A block value is read as an object only when its first token is "{";
// anything else in its place is malformed (and needs no skipping).
// What a player file may ask of the computer player: weights far beyond
// the shipped ones (a few hundred at most) and plan counts that would keep it
// planning for hours are refused.
constexpr float MAX_AI_WEIGHT = 1.0e6f;
constexpr int MAX_COMPLETE_PLANSETS = 100;
constexpr int MAX_PLANS_PER_SET = 1000;

// An integer from 0 to nMaximum; anything else is recorded as malformed.
bool ReadCount( CParser& Parser, int& nValue, int nMaximum )
{
    // Read into a local first, so the caller's value changes only when the function returns true.
    int nRead = 0;
    if ( !Parser.ReadInt( nRead ) )
        return false;
    // Both limits are allowed: with a maximum of 100, 100 passes and 101 is malformed.
    if ( nRead < 0 || nRead > nMaximum )
    {
        Parser.Malformed();
        return false;
    }
    nValue = nRead;
    return true;
}

// Reports the malformed value itself, so a caller has nothing left to do when this returns false.
bool IsBlockValue( CParser& Parser )
{
    if ( Parser.GetValueKind() == TOKEN_OPEN_BRACE )
        return true;
    Parser.Malformed();
    return false;
}

// The avatar id block of a player: only `numericid` is read, every other key
// is passed over.
class TAvatarIdBlock : public CPersistent
{
public:
    // The id is changed through this pointer while the block is read, so the target must outlive
    // the block.
    explicit TAvatarIdBlock( TNumericId* pId ) : _pId( pId ) {}

    void ReadToken( CParser& Parser, int nKey ) override
    {
        if ( nKey != KW_numericid )
        {
            Parser.SkipValue();
            return;
        }
        // An id beyond 8 bits would name another avatar.
        unsigned int nValue = 0;
        if ( !Parser.ReadUnsigned( nValue ) )
            return;
        // 255 is the highest id accepted; 256 is malformed and the player keeps the id it had.
        if ( nValue > 0xFFu )
            Parser.Malformed();
        else
            _pId->SetId( static_cast<int>( nValue ) );
    }

private:
    TNumericId* _pId;
};

TNullPlayer& AccessNullPlayer()
{
    // Being local, the object is built on the first call, so start-up code in other files can ask
    // for it whatever the order of initialisation. There is just one, which lets callers recognise
    // the null player by comparing pointers, as TParticipantRecord::ReadToken does.
    static TNullPlayer NullPlayer;
    return NullPlayer;
}

// Made before the program's main code runs, so that it exists from start-up.
[[maybe_unused]] const TPlayer* const g_pNullPlayer = &AccessNullPlayer();
}

// ---------------------------------------------------------------------------
// TAiParameters

TAiParameters::TAiParameters()
    : _nNoOfCompletePlansetsConsidered( 2 ), _nNoOfPlansPerSetConsidered( 35 )
{
    std::copy( DEFAULT_WEIGHTS, DEFAULT_WEIGHTS + NO_OF_WEIGHTS, _Weights );
}

TAiParameters::TAiParameters( const TAiParameters& Other )
    : CPersistent(),
      _nNoOfCompletePlansetsConsidered( Other._nNoOfCompletePlansetsConsidered ),
      _nNoOfPlansPerSetConsidered( Other._nNoOfPlansPerSetConsidered ),
      _BuildPreferences( Other._BuildPreferences )
{
    std::copy( Other._Weights, Other._Weights + NO_OF_WEIGHTS, _Weights );
}

TAiParameters& TAiParameters::operator=( const TAiParameters& Other )
{
    std::copy( Other._Weights, Other._Weights + NO_OF_WEIGHTS, _Weights );
    _nNoOfCompletePlansetsConsidered = Other._nNoOfCompletePlansetsConsidered;
    _nNoOfPlansPerSetConsidered = Other._nNoOfPlansPerSetConsidered;
    _BuildPreferences = Other._BuildPreferences;
    return *this;
}

TAiParameters::~TAiParameters()
{
}

float TAiParameters::GetWeight( int k ) const
{
    MORVANE_ASSERT( ( k >= 0 ) && ( k < NO_OF_WEIGHTS ) );
    // Repeats the asserted range so that, if the assert lets control go on, a bad index yields 0
    // and does not read outside the array.
    if ( k < 0 || k >= NO_OF_WEIGHTS )
        return 0.0f;
    return _Weights[ k ];
}

void TAiParameters::SetWeight( int k, float fWeight )
{
    MORVANE_ASSERT( ( k >= 0 ) && ( k < NO_OF_WEIGHTS ) );
    if ( k >= 0 && k < NO_OF_WEIGHTS )
        _Weights[ k ] = fWeight;
}

// The block is a plain list of numbers without keys, so it is walked token by token here and not
// through ReadToken.
void TAiParameters::Read( CParser& Parser )
{
    Parser.TakeValueBlock();
    if ( !Parser.EnterBlock() )
    {
        Parser.SkipBlock();
        return;
    }
    // Gathered first and copied afterwards, because how many weights are taken depends on the
    // length of the whole list.
    std::vector<float> Values;
    while ( !Parser.AtBlockEnd() )
    {
        // Ends the loop when no further token can be had, even though the block was not closed.
        if ( !Parser.NextToken() )
            break;
        const CToken& Token = Parser.GetCurrentToken();
        float fValue = 0.0f;
        // A nested block is skipped whole, so the numbers inside it are not taken for weights.
        if ( Token.GetKind() == TOKEN_OPEN_BRACE )
        {
            Parser.Malformed();
            Parser.SkipBlock();
        }
        else if ( Token.GetFloat( fValue ) && std::isfinite( fValue ) && std::fabs( fValue ) <= MAX_AI_WEIGHT )
            Values.push_back( fValue );
        else
            Parser.Malformed();
    }
    Parser.NextToken();
    Parser.LeaveBlock();

    // The weights come in three groups; a group is taken only when the list
    // reaches its end.
    const int nCount = static_cast<int>( Values.size() );
    // Only complete groups count: 17 values set the first 16 weights, 20 set 18, 40 set 29 and 10
    // set none. Weights past the taken ones keep their present values.
    int nTaken = 0;
    if ( nCount >= 29 )
        nTaken = 29;
    else if ( nCount >= 18 )
        nTaken = 18;
    else if ( nCount >= 16 )
        nTaken = 16;
    std::copy( Values.begin(), Values.begin() + nTaken, _Weights );
}

// ---------------------------------------------------------------------------
// Build preferences

void TNationText::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_nation:
    {
        CString Name;
        if ( !Parser.ReadString( Name ) )
            return;
        // The map is not passed in; whoever starts the parse must have put it among the parser's
        // symbols under "Map". Without it no name can be resolved and the value is malformed.
        TMap* pMap = Parser.GetSymbols().GetObject<TMap>( CString( "Map" ) );
        MORVANE_ASSERT( pMap );
        if ( !pMap )
        {
            Parser.Malformed();
            return;
        }
        // An unknown name refuses the file with an "Unknown nation: "
        // exception.
        _pNation = pMap->FindNationByName( Name );
        if ( !_pNation )
            throw CException( __LINE__, CString( __FILE__ ), CString( "Unknown nation: " ) + Name );
        // Leaves the nation found last among the symbols, where later reading with the same parser
        // can get at it.
        Parser.GetSymbols().Set( CString( "LastNation" ), _pNation );
        break;
    }
    case KW_value:
        Parser.ReadString( _Value );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

void TNationTextTable::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_pair )
    {
        CPersistent::ReadToken( Parser, nKey );
        return;
    }
    if ( !IsBlockValue( Parser ) )
        return;
    // The pair is read completely before anything is stored, so nation and value may come in
    // either order.
    TNationText Pair;
    Parser.ReadObject( Pair );
    // Without a nation there is no slot for the text, so the pair is dropped.
    if ( !Pair.GetNation() )
        return;
    const int nId = Pair.GetNation()->GetNumericId().GetId();
    // The nation's id is the slot number. Ids at or past the table size are ignored, and a later
    // pair for the same nation replaces the earlier text.
    if ( nId < MAX_NO_OF_NATIONS )
        ( *_pTable )[ nId ] = Pair.GetValue();
}

// ---------------------------------------------------------------------------
// TPlayer

TPlayer* TPlayer::Null()
{
    return &AccessNullPlayer();
}

// ---------------------------------------------------------------------------
// TStandardPlayer

TStandardPlayer::TStandardPlayer()
    : _AvatarName( "BearD" ), _ScreenNameKey( "LOCALPLAYER" ), _bFemale( false ),
      _nType( PLAYERTYPE_NEW ), _pProfile( nullptr )
{
}

// The constructor used for a name the repository does not know; its default avatar and sex differ
// from those of the unnamed player above.
TStandardPlayer::TStandardPlayer( const CString& Name )
    : _Name( Name ), _AvatarName( "Owl3D" ), _ScreenNameKey( "LOCALPLAYER" ), _bFemale( true ),
      _nType( PLAYERTYPE_NEW ), _pProfile( nullptr )
{
}

TStandardPlayer::TStandardPlayer( const CString& Name, const CString& AvatarName, const TNumericId& AvatarId,
                                  const CString& AiExe, TPlayerProfile* pProfile, int nType, bool bFemale )
    : _Name( Name ), _AvatarId( AvatarId ), _AvatarName( AvatarName ), _AiExe( AiExe ),
      _ScreenNameKey( "LOCALPLAYER" ), _bFemale( bFemale ), _nType( nType ), _pProfile( nullptr )
{
    // The profile member is set to null first and filled here, so that the ownership rule lives in
    // one place.
    TakeProfile( pProfile );
}

// Copies through the getters of the base class, so the source may be any kind of player. The type
// is not taken over: the new player starts as PLAYERTYPE_NEW.
TStandardPlayer::TStandardPlayer( const TPlayer& Other )
    : TPlayer(), _Name( Other.GetName() ), _AvatarId( Other.GetAvatarId() ), _AvatarName( Other.GetAvatarName() ),
      _AiExe( Other.GetAiExe() ), _bFemale( Other.IsFemale() ), _nType( PLAYERTYPE_NEW ), _pProfile( nullptr )
{
    TakeProfile( Other.GetProfile() );
}

TStandardPlayer::~TStandardPlayer()
{
    if ( _pProfile && _pProfile->IsOwned() )
        delete _pProfile;
}

// An owned profile is duplicated, since two players holding the same one would both delete it. One
// that is not owned is shared and must outlive the player. The previous pointer is overwritten
// without being freed, so this suits only constructors, where it is still null.
void TStandardPlayer::TakeProfile( TPlayerProfile* pProfile )
{
    if ( pProfile && pProfile->IsOwned() )
        _pProfile = pProfile->MakeOwnedCopy();
    else
        _pProfile = pProfile;
}

int TStandardPlayer::GetKeywordId() const
{
    return KW_player;
}

CString TStandardPlayer::GetScreenName() const
{
    // Looked up on each call, so the name follows a change of screen language. It comes from the
    // key and not from _Name.
    return CString( GAMEMODEL_CONTEXT_PLAYER ).Localise( _ScreenNameKey ).GetText( GetScreenLanguage() );
}

void TStandardPlayer::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteString( KW_name, _Name );
    Writer.WriteBool( KW_female, _bFemale );
    Writer.WriteObject( KW_avatarid, _AvatarId );
    Writer.WriteString( KW_aiexe, _AiExe );
    Writer.WriteString( KW_AvatarName, _AvatarName );
    // The block is left out when there is no profile. When read back, the profile becomes the
    // player's own.
    if ( _pProfile )
        Writer.WriteObject( KW_user, *_pProfile );
}

void TStandardPlayer::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_female:
        Parser.ReadBool( _bFemale );
        break;
    case KW_avatarid:
        if ( IsBlockValue( Parser ) )
        {
            TAvatarIdBlock Block( &_AvatarId );
            Parser.ReadObject( Block );
        }
        break;
    case KW_AvatarName:
        Parser.ReadString( _AvatarName );
        break;
    case KW_aiexe:
        Parser.ReadString( _AiExe );
        break;
    // Sets the key that GetScreenName looks up, not the finished text.
    case KW_text:
        Parser.ReadString( _ScreenNameKey );
        break;
    case KW_user:
        if ( IsBlockValue( Parser ) )
        {
            TPlayerProfile* pProfile = new TPlayerProfile();
            Parser.ReadObject( pProfile );
            // Marks the profile as belonging to this player, so the destructor deletes it and
            // players copied from this one get their own duplicate.
            pProfile->SetOwned( true );
            // A profile read before for this player is its own: drop it.
            if ( _pProfile && _pProfile->IsOwned() )
                delete _pProfile;
            _pProfile = pProfile;
        }
        break;
    case KW_ai_weights:
        if ( IsBlockValue( Parser ) )
            Parser.ReadObject( _AiParameters );
        break;
    case KW_ai_build_preferences:
        if ( IsBlockValue( Parser ) )
        {
            // The table writes directly into the player's build preferences, so nations the block
            // does not mention keep their text.
            TNationTextTable Table( &_AiParameters.GetBuildPreferences() );
            Parser.ReadObject( Table );
        }
        break;
    case KW_no_of_complete_plansets_considered:
    {
        int nValue = 0;
        // A refused count leaves the setting as it was, which is 2 for a player that has read
        // none.
        if ( ReadCount( Parser, nValue, MAX_COMPLETE_PLANSETS ) )
            _AiParameters.SetNoOfCompletePlansetsConsidered( nValue );
        break;
    }
    case KW_no_of_plans_per_set_considered:
    {
        int nValue = 0;
        if ( ReadCount( Parser, nValue, MAX_PLANS_PER_SET ) )
            _AiParameters.SetNoOfPlansPerSetConsidered( nValue );
        break;
    }
    default:
        // Unknown keys are passed over without an error, a block value whole.
        Parser.SkipValue();
        break;
    }
}
