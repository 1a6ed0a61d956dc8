/*
 * Gathers what a player has left undone at the end of a turn and words it as a question to
 * confirm. The object is itself the set of unordered units, through its CExpressionSet base, and
 * keeps the automatic disbands, the unused builds flag and the agreement conflicts beside it.
 * HasWarnings tests these four, and ComposeText puts them into the screen language.
 */
#include "adjudication/endofturnwarning.h"

#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/location.h"
#include "gamemodel/province.h"

CEndOfTurnWarning::CEndOfTurnWarning() : _bUnusedBuilds( false ) {}

CEndOfTurnWarning::CEndOfTurnWarning( const CExpressionSet& Unordered, bool bUnusedBuilds,
                                      const std::vector<CAgreementConflict>& AgreementConflicts,
                                      const CExpressionSet& AutomaticDisbands )
    : CExpressionSet( Unordered ), _AutomaticDisbands( AutomaticDisbands ), _bUnusedBuilds( bUnusedBuilds ),
      _AgreementConflicts( AgreementConflicts )
{
}

CEndOfTurnWarning::~CEndOfTurnWarning() {}

namespace
{
CInternationalizedText WarningText( const char* pKey )
{
    // The English sentence itself serves as the key within the "endofturnwarning" group, so
    // changing a sentence in ComposeText also changes the key it is looked up by.
    return CString( "endofturnwarning" ).Localise( CString( pKey ) );
}
}

bool CEndOfTurnWarning::HasWarnings() const
{
    // IsEmpty is the inherited test and covers the unordered set only; the disbands are a separate
    // set and need their own.
    return _bUnusedBuilds || !IsEmpty() || !_AgreementConflicts.empty() || !_AutomaticDisbands.IsEmpty();
}

CString CEndOfTurnWarning::ComposeText() const
{
    const CGrammar Language = GetScreenLanguage();
    const CString Break( "\n" );
    CString Text;
    // Conflicts are reported whichever of the cases below applies; an entry with a conflict count
    // of 0 adds no sentence.
    for ( const CAgreementConflict& Item : _AgreementConflicts )
        if ( Item.GetConflicts().GetCount() > 0 )
        {
            CInternationalizedText Sentence = WarningText( "Your orders are in conflict with the agreement between $nations$." );
            Sentence.SetTextArgument( CString( "nations" ), Item.GetNations().GetPhrase() );
            Text += Sentence.GetText( Language );
        }
    // The cases exclude each other: unordered units keep the dislodged ones out of the text, and
    // either kind keeps out the disbands and unused builds.
    if ( GetUnits().GetSize() > 0 )
    {
        Text += WarningText( "The following units haven't received any orders:" ).GetText( Language ) + Break;
        for ( int i = 0; i < GetUnits().GetSize(); ++i )
            if ( TLocation* pLocation = GetUnits()[i].GetLocation() )
                Text += pLocation->GetScreenName().GetText( Language ) + Break;
    }
    else if ( GetDislodgedUnits().GetSize() > 0 )
    {
        Text += WarningText( "The following dislodged units haven't received their retreat orders and will be disbanded" )
                    .GetText( Language ) +
                Break;
        for ( int i = 0; i < GetDislodgedUnits().GetSize(); ++i )
            if ( TLocation* pLocation = GetDislodgedUnits()[i].GetLocation() )
                Text += pLocation->GetScreenName().GetText( Language ) + Break;
    }
    else
    {
        if ( !_AutomaticDisbands.IsEmpty() )
        {
            CInternationalizedText Need = WarningText( "You need to disband $no:%d$ $^unit~units\xa3PLURAL#no$. " );
            // The number fills the "no" argument of the sentence, so two disbands pass 2.
            Need.SetIntArgument( CString( "no" ), _AutomaticDisbands.GetDisbands().GetSize() );
            Text += Need.GetText( Language ) + Break;
            Text += WarningText( "The following units will be disbanded automatically;" ).GetText( Language ) + Break;
            for ( int i = 0; i < _AutomaticDisbands.GetDisbands().GetSize(); ++i )
                if ( TLocation* pLocation = _AutomaticDisbands.GetDisbands()[i].GetUnit().GetLocation() )
                    Text += pLocation->GetProvince()->GetLocalisedText().GetText( Language ) + Break;
        }
        if ( _bUnusedBuilds )
            Text += WarningText( "You have unused builds." ).GetText( Language ) + Break;
    }
    // The question closes the text in every case; with nothing reported, the result is a line
    // break followed by the question.
    return Text + Break + WarningText( "Are you sure that you want to end your turn?" ).GetText( Language );
}
