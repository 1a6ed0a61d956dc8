/*
 * Holds the table of built-in avatars, turns it into objects the repository owns, and finds them
 * by id or by name. The objects are created once in table order and live until the repository is
 * destroyed, so the pointers handed out are borrowed. Single avatars can also be written and read
 * back as keyed values.
 */
#include "gamemodel/avatarrepository.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

namespace
{
struct SBuiltInAvatar
{
    const char* pName;
    int nId;
    bool bFemale;
};

const SBuiltInAvatar BUILT_IN_AVATARS[] =
{
    { "Bear", 1, false },
    { "Bull", 2, true },
    { "Dog", 3, false },
    { "Dragon", 4, false },
    { "Eagle", 5, false },
    { "Elephant", 6, false },
    { "Jackal", 7, false },
    { "Lion", 8, true },
    { "Monkey", 9, false },
    { "Owl", 10, false },
    { "Shark", 11, true },
    { "Snake", 12, false },
    { "Sphinx", 13, true },
    { "Tiger", 14, false },
};
}

// ---------------------------------------------------------------------------
// TStandardAvatar

TStandardAvatar::TStandardAvatar()
    : _Id( 255 ), _bFemale( false )
{
}

// Used by the repository for the table entries; the default constructor leaves the fields to be
// filled by ReadToken.
TStandardAvatar::TStandardAvatar( const CString& Name, const TNumericId& Id, bool bFemale )
    : _Id( Id ), _Name( Name ), _bFemale( bFemale )
{
}

void TStandardAvatar::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteString( KW_name, _Name );
    Writer.WriteObject( KW_avatarid, _Id );
    Writer.WriteBool( KW_female, _bFemale );
}

void TStandardAvatar::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_avatarid:
        // The id is an object in braces, as Write produces it through WriteObject, so a bare
        // number here is reported as malformed.
        if ( Parser.GetValueKind() == TOKEN_OPEN_BRACE )
            Parser.ReadObject( _Id );
        else
            Parser.Malformed();
        break;
    case KW_female:
        Parser.ReadBool( _bFemale );
        break;
    default:
        Parser.SkipValue();
        break;
    }
}

// ---------------------------------------------------------------------------
// TAvatarRepository

TAvatarRepository::TAvatarRepository()
{
    // Table order fixes the list index, which is one less than the id: Owl has id 10 and index 9.
    // A profile's _nAvatar holds the index, so reordering the table changes what a stored number
    // selects.
    for ( const SBuiltInAvatar& Avatar : BUILT_IN_AVATARS )
        _Avatars.push_back( new TStandardAvatar( CString( Avatar.pName ), TNumericId( Avatar.nId ), Avatar.bFemale ) );
}

TAvatarRepository::~TAvatarRepository()
{
    for ( TAvatar* pAvatar : _Avatars )
        delete pAvatar;
}

TAvatar* TAvatarRepository::FindAvatar( const TNumericId& Id ) const
{
    for ( TAvatar* pAvatar : _Avatars )
        if ( pAvatar->GetId() == Id )
            return pAvatar;
    // The negated string literal is false, so the assertion fails whenever this line is reached,
    // with the text as its message.
    MORVANE_ASSERT( !"avatarrepository: no avatar of that id" );
    return nullptr;
}

TAvatar* TAvatarRepository::FindAvatar( const CString& Name ) const
{
    for ( TAvatar* pAvatar : _Avatars )
    {
        const CString AvatarName = pAvatar->GetName();
        // Both forms are tested because SelectAvatar stores the model name in the profile: "Owl"
        // and "Owl3D" find the same avatar.
        if ( AvatarName == Name || AvatarName + CString( "3D" ) == Name )
            return pAvatar;
    }
    MORVANE_ASSERT( !"avatarrepository: no avatar of that name" );
    return nullptr;
}
