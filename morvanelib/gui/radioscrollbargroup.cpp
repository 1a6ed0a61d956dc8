/*
 * Links scroll bars so that moving one is balanced by the others. The type collects bar names and
 * inline bar types, and its Resolve drops bars of a differing step, so it has to run before a
 * group is created. The group stores in each bar's tag the index of its slot in _Constraints. A
 * change reported by a bar goes into the constraints first, and WriteBack then sets the bars from
 * there.
 */
#include "gui/radioscrollbargroup.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "gui/gui.h"

// --------------------------------------------------------------------------
// CRadioScrollbarGroupType

CRadioScrollbarGroupType::~CRadioScrollbarGroupType() = default;

void CRadioScrollbarGroupType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_parent:
        Parser.ReadString( _Parent );
        break;
    case KW_priority:
        Parser.ReadUShort( _nPriority );
        break;
    case KW_radioScrollbar:
    {
        CString Name;
        Parser.ReadString( Name );
        if ( !Name.IsEmpty() )
            _Bars.push_back( Name );
        break;
    }
    case KW_scrollbarType:
    {
        auto pType = std::make_unique<CScrollbarType>( _pGraphics, _pGui );
        Parser.ReadObject( pType.get() );
        FileDefinition( _Nested, pType.get(), pType->GetName(), "a scroll bar group type" );
        _OwnedTypes.push_back( std::move( pType ) );
        break;
    }
    default:
        CGuiType::ReadToken( Parser, nKey );
    }
}

void CRadioScrollbarGroupType::Resolve( const TGuiTypeRegistry& Registry )
{
    _Nested.ForEach( [this]( CGuiType* pType ) {
        if ( pType )
            pType->Resolve( _Nested );
    } );
    // The group moves values between its bars in whole steps of one size:
    // a bar of another step than the first's is left out, and said so.
    const auto* pParentGroup = dynamic_cast<const CRadioScrollbarGroupType*>( _Parent.IsEmpty() ? nullptr : Registry.Find( _Parent ) );
    // A bar's type is looked for among this type's own inline types first, then among those of the
    // parent, provided the parent is a scroll bar group type too.
    auto BarType = [&]( const CString& Name ) -> const CScrollbarType* {
        if ( const auto* pType = dynamic_cast<const CScrollbarType*>( _Nested.Find( Name ) ) )
            return pType;
        return pParentGroup ? dynamic_cast<const CScrollbarType*>( pParentGroup->GetNestedTypes().Find( Name ) ) : nullptr;
    };
    const CScrollbarType* pFirst = nullptr;
    std::vector<CString> Kept;
    for ( const CString& Name : _Bars )
    {
        const CScrollbarType* pType = BarType( Name );
        // The first bar whose type is found sets the step: with steps 1, 1 and 5 the third bar is
        // left out. A name without a type is kept and does not set the step; CreateScrollBar deals
        // with it later.
        if ( pType && pFirst && !( pType->MakeRange().GetStep() == pFirst->MakeRange().GetStep() ) )
        {
            MORVANE_LOG( LOG_SYSTEM_INTERFACE ) << "The scroll bar group " << GetName() << " leaves out " << Name
                                                << ": its step differs from its first bar's" << std::endl;
            continue;
        }
        if ( pType && !pFirst )
            pFirst = pType;
        Kept.push_back( Name );
    }
    _Bars.swap( Kept );
    // As 0 means unset, a priority written as 0 also takes the parent's value.
    if ( _nPriority != 0 || _Parent.IsEmpty() )
        return;
    CGuiType* pParent = Registry.Find( _Parent );
    if ( !pParent )
        ReportMissingParent( *this );
    if ( auto* pGroupParent = dynamic_cast<CRadioScrollbarGroupType*>( pParent ) )
        _nPriority = pGroupParent->_nPriority;
}

CScrollBar* CRadioScrollbarGroupType::CreateScrollBar( const CString& Name )
{
    auto* pType = FindNestedType<CScrollbarType>( *this, _pGui ? _pGui->GetType( _Parent ) : nullptr, Name );
    if ( !pType )
        return nullptr;
    CScrollBar* pBar = pType->CreateInstance( _pGraphics, _pGui );
    if ( _pGui )
        _pGui->PushObject( pBar );
    return pBar;
}

CRadioScrollbarGroup* CRadioScrollbarGroupType::CreateInstance( CGraphics* pGraphics, CGui* pGui )
{
    // The pointers are stored, not just passed on, because the group's constructor calls
    // CreateScrollBar, which works with the stored ones. They remain in place for later calls that
    // pass null.
    if ( pGraphics )
        _pGraphics = pGraphics;
    if ( pGui )
        _pGui = pGui;
    return new CRadioScrollbarGroup( _pGraphics, _pGui, this );
}

// --------------------------------------------------------------------------
// CRadioScrollbarGroup

CRadioScrollbarGroup::CRadioScrollbarGroup( CGraphics* pGraphics, CGui* pOwner, CRadioScrollbarGroupType* pType )
    : CGuiObject( pOwner ), _pGraphics( pGraphics ), _pType( pType )
{
    // The total is the sum of half of each bar's range: three bars from 0 to 100 give 50 + 50 + 50
    // = 150.
    CFixed Total( 0 );
    int nIndex = 0;
    for ( const CString& Name : pType->GetBarNames() )
    {
        CScrollBar* pBar = pType->CreateScrollBar( Name );
        // Skipping here, before AddValue and the index step, keeps tags and constraint slots
        // aligned when a bar cannot be made.
        if ( !pBar )
            continue;
        pBar->AddListener( this );
        if ( CScrollBar* pOld = _Bars.Insert( Name, pBar ) )
            pOld->RemoveListener( this );
        const CDiscreteRange Range = pBar->GetRange();
        Total = Total + ( Range.GetMaximum() - Range.GetMinimum() ) / CFixed( 2 );
        _Constraints.AddValue( CDiscreteValue( 0.0f, Range ) );
        pBar->SetTag( nIndex++ );
    }
    // Set after the loop, as the total is complete only once the last bar has been counted.
    _Constraints.SetTotal( Total );
    _Constraints.Normalize();
    WriteBack();
    SetPriority( float( pType->GetPriority() ) );
}

CRadioScrollbarGroup::~CRadioScrollbarGroup()
{
    // Bars deleted earlier have already left _Bars through OnScrollBarDeleted, so only living ones
    // are reached.
    _Bars.ForEach( [this]( CScrollBar* pBar ) { pBar->RemoveListener( this ); } );
}

void CRadioScrollbarGroup::Close()
{
    _Bars.ForEach( []( CScrollBar* pBar ) { pBar->Close(); } );
    CGuiObject::Close();
}

float CRadioScrollbarGroup::GetValue( const CString& Name )
{
    CScrollBar* pBar = _Bars.Find( Name );
    return pBar ? pBar->GetValue() : 0.0f;
}

int CRadioScrollbarGroup::IndexOf( CScrollBar* pBar ) const
{
    // A null bar or a tag outside the slots gives -1, which the callers take as a bar to ignore.
    // With three slots the valid tags are 0, 1 and 2.
    const int nIndex = pBar ? pBar->GetTag() : -1;
    return nIndex >= 0 && nIndex < _Constraints.GetSize() ? nIndex : -1;
}

void CRadioScrollbarGroup::WriteBack()
{
    // Without the flag, a report caused by SetValueFixed would start another redistribution while
    // some bars still hold their old values.
    _bWritingBack = true;
    _Bars.ForEach( [this]( CScrollBar* pBar ) {
        const int nIndex = IndexOf( pBar );
        if ( nIndex >= 0 )
            pBar->SetValueFixed( _Constraints.GetAt( nIndex ).GetValue() );
    } );
    _bWritingBack = false;
}

void CRadioScrollbarGroup::OnValueSet( CScrollBar* pBar, CFixed Value )
{
    const int nIndex = IndexOf( pBar );
    if ( _bWritingBack || nIndex < 0 )
        return;
    // With a total of 150, setting one of three bars to 70 leaves 80 for the other two together.
    // The moved bar is written back as well, so it too ends on the value the constraints hold.
    _Constraints.SetValue( nIndex, Value );
    WriteBack();
}

void CRadioScrollbarGroup::OnIncrease( CScrollBar* pBar, CFixed Amount )
{
    const int nIndex = IndexOf( pBar );
    if ( _bWritingBack || nIndex < 0 )
        return;
    // Amount is a difference, not a new value, so it goes to Increase and not to SetValue.
    _Constraints.Increase( nIndex, Amount );
    WriteBack();
}

void CRadioScrollbarGroup::OnDecrease( CScrollBar* pBar, CFixed Amount )
{
    const int nIndex = IndexOf( pBar );
    if ( _bWritingBack || nIndex < 0 )
        return;
    _Constraints.Decrease( nIndex, Amount );
    WriteBack();
}

void CRadioScrollbarGroup::OnScrollBarDeleted( CScrollBar* pBar )
{
    // The constraints are left alone, so the tags of the remaining bars still match their slots.
    _Bars.Remove( pBar );
}
