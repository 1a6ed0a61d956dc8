/*
 * Reads a radio button group type from its definition, builds the group's check boxes from it and
 * keeps their checked states exclusive. Parsing collects member names and nested button types,
 * Resolve completes them, and the group's constructor then looks up a button type for each name
 * and makes a box from it. Boxes report back through OnClick, OnSelect and OnCheckBoxDeleted,
 * which keep _Members and _pSelection in step with the boxes that still live.
 */
#include "gui/radiobuttongroup.h"

#include <algorithm>

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "gui/button.h"
#include "gui/gui.h"

// --------------------------------------------------------------------------
// CRadioButtonGroupType

CRadioButtonGroupType::~CRadioButtonGroupType() = default;

void CRadioButtonGroupType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_parent:
        Parser.ReadString( _Parent );
        break;
    case KW_priority:
        Parser.ReadUShort( _nPriority );
        break;
    case KW_radioButton:
    {
        CString Name;
        Parser.ReadString( Name );
        if ( Name.IsEmpty() )
            break;
        // One button a name: the group finds its buttons by name.
        const std::u16string Key = RegistryKey( Name );
        // Names are compared by registry key, so two spellings that give the same key count as a
        // repeat, and the first one stays.
        if ( std::any_of( _Members.begin(), _Members.end(),
                          [&]( const CString& Member ) { return RegistryKey( Member ) == Key; } ) )
            ReportRepeatedName( Name, "a radio button group type" );
        else
            _Members.push_back( Name );
        break;
    }
    case KW_guiButtonType:
    {
        auto pType = std::make_unique<CButtonType>( _pGraphics );
        Parser.ReadObject( pType.get() );
        // The registry gets a plain pointer while _OwnedTypes takes ownership. Moving the
        // unique_ptr does not move the object, so that pointer stays valid.
        FileDefinition( _Nested, pType.get(), pType->GetName(), "a radio button group type" );
        _OwnedTypes.push_back( std::move( pType ) );
        break;
    }
    default:
        CGuiType::ReadToken( Parser, nKey );
    }
}

void CRadioButtonGroupType::Resolve( const TGuiTypeRegistry& Registry )
{
    _Nested.ForEach( [this]( CGuiType* pType ) {
        if ( pType )
            pType->Resolve( _Nested );
    } );
    // Zero counts as unset, so a priority written as 0 is replaced by the parent's too.
    if ( _nPriority != 0 || _Parent.IsEmpty() )
        return;
    CGuiType* pParent = Registry.Find( _Parent );
    if ( !pParent )
        ReportMissingParent( *this );
    // A parent that is missing or of another kind gives null here, and the priority stays 0.
    if ( auto* pGroupParent = dynamic_cast<CRadioButtonGroupType*>( pParent ) )
        _nPriority = pGroupParent->_nPriority;
}

CRadioButtonGroup* CRadioButtonGroupType::CreateInstance( CGraphics* pGraphics, CGui* pGui )
{
    return new CRadioButtonGroup( pGraphics ? pGraphics : _pGraphics, pGui ? pGui : _pGui, this );
}

// --------------------------------------------------------------------------
// CRadioButtonGroup

CRadioButtonGroup::CRadioButtonGroup( CGraphics* pGraphics, CGui* pOwner, CRadioButtonGroupType* pType )
    : CGuiObject( pOwner ), _pGraphics( pGraphics ), _pType( pType )
{
    if ( !pType )
        return;
    for ( const CString& Name : pType->GetMemberNames() )
    {
        // Failing its own, the nested types of the registered type of the
        // group's name.
        CButtonType* pButtonType =
            FindNestedType<CButtonType>( *pType, pOwner ? pOwner->GetType( pType->GetName() ) : nullptr, Name );
        if ( !pButtonType )
            continue;
        CCheckBox* pBox = pButtonType->CreateCheckBox( pGraphics, pOwner, nullptr, 0, 0 );
        if ( pOwner )
            pOwner->PushObject( pBox );
        _Made.emplace_back( pBox );
        AddButton( pBox, Name );
    }
    SetPriority( float( pType->GetPriority() ) );
}

CRadioButtonGroup::CRadioButtonGroup( CGraphics* pGraphics, CGui* pOwner )
    : CGuiObject( pOwner ), _pGraphics( pGraphics )
{
}

CRadioButtonGroup::~CRadioButtonGroup()
{
    _Members.ForEach( [this]( CCheckBox* pBox ) { pBox->RemoveListener( this ); } );
}

void CRadioButtonGroup::Close()
{
    // Boxes that a screen added itself through AddButton are not in _Made and stay open.
    for ( const CWidgetRef<CCheckBox>& Box : _Made )
        if ( CCheckBox* pBox = Box.Get() )
            pBox->Close();
    CGuiObject::Close();
}

void CRadioButtonGroup::AddButton( CCheckBox* pBox, const CString& Name )
{
    if ( !pBox )
        return;
    // Unchecking comes before AddListener, so the group does not hear this change from a box that
    // is new to it.
    pBox->Uncheck();
    pBox->SetGroupMember( true );
    pBox->AddListener( this );
    if ( CCheckBox* pOld = _Members.Insert( Name, pBox ) )
    {
        OnAssertionFailed( "( *ppNode )->_Data == INVALID", "ternary.h", __LINE__ );
        // When the same box is added again under its name, removing the listener would undo the
        // AddListener above.
        if ( pOld != pBox )
            pOld->RemoveListener( this );
    }
}

CCheckBoxBase* CRadioButtonGroup::GetButton( const CString& Name ) const
{
    return _Members.Find( Name );
}

void CRadioButtonGroup::Select( const CString& Name )
{
    _Members.ForEach( []( CCheckBox* pBox ) { pBox->SetUnchecked(); } );
    CCheckBox* pBox = _Members.Find( Name );
    if ( pBox )
        pBox->CheckSilently();
    _pSelection = pBox;
}

void CRadioButtonGroup::OnClick()
{
    // A member whose TakeClicked answers true keeps its state and the others are unchecked: with
    // A, B and C and a click on B, A and C are unchecked.
    _Members.ForEach( []( CCheckBox* pBox ) {
        if ( !pBox->TakeClicked() )
            pBox->Uncheck();
    } );
}

void CRadioButtonGroup::OnSelect( CCheckBoxBase* pBox )
{
    // Stored before the listeners are told, because their OnSelect carries no argument and they
    // have to ask GetSelected.
    _pSelection = pBox;
    Notify( []( CRadioButtonGroupListener* p ) { p->OnSelect(); } );
}

void CRadioButtonGroup::OnCheckBoxDeleted( CCheckBoxBase* pBox )
{
    // Without this, GetSelected would go on returning a box that is being deleted.
    if ( _pSelection == pBox )
        _pSelection = nullptr;
    _Members.Remove( static_cast<CCheckBox*>( pBox ) );
}
