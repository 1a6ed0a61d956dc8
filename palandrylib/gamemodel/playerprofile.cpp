/*
 * Keeps a person's profile name and lobby identity, and reads and writes the name alone. A `user`
 * block arrives key by key in ReadToken, and OnEnd then builds the identity from the name read,
 * which comparison relies on.
 */
#include "gamemodel/playerprofile.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

TPlayerProfile::TPlayerProfile()
    : _bOwned( false )
{
}

TPlayerProfile::TPlayerProfile( const CString& Name, const CString& AvatarName )
    : _Identity( Name, CString(), 0 ), _Name( Name ), _AvatarName( AvatarName ), _bOwned( false )
{
}

TPlayerProfile::~TPlayerProfile()
{
}

void TPlayerProfile::SetPlayerInfo( const TPlayerInfo& Identity )
{
    // The old user name must be saved before the identity is replaced: going from "Ann" to "Bob"
    // leaves "Ann" in _Name.
    _Name = _Identity.GetName();
    _Identity = Identity;
}

bool TPlayerProfile::operator==( const TPlayerProfile& Other ) const
{
    return _Identity.GetName() == Other._Identity.GetName();
}

TPlayerProfile* TPlayerProfile::MakeOwnedCopy() const
{
    TPlayerProfile* pCopy = new TPlayerProfile();
    pCopy->_Name = _Name;
    pCopy->_Identity = _Identity;
    pCopy->_bOwned = true;
    return pCopy;
}

void TPlayerProfile::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteString( KW_name, _Name );
}

void TPlayerProfile::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_name )
        Parser.ReadString( _Name );
    else
        Parser.SkipValue();
}

void TPlayerProfile::OnEnd()
{
    _Identity = TPlayerInfo( _Name, CString(), 0 );
}
