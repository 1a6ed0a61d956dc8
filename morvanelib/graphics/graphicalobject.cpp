/*
 * Keeps the tree links that graphical objects share, and the one object that stands for none. A
 * parent points only at its first child; the first child's back link is the parent, and a later
 * child's back link is the sibling before it. AttachTo appends at the end of that chain and Detach
 * closes the gap. Both call LeaveOwner, which reads the back link and so must run before the links
 * change. No object deletes another here.
 */
#include "graphics/graphicalobject.h"

#include "foundation/exception.h"

CGraphicalObject::CGraphicalObject()
    : _bVisible( false ), _nHighlightColor( 0 ), _bColorMode( true ), _pPrevious( nullptr ),
      _pFirstChild( nullptr ), _pNextSibling( nullptr )
{
}

// Leaves its own chain first, then cuts the children loose, so that neither side keeps a pointer
// to the dying object.
CGraphicalObject::~CGraphicalObject()
{
    CGraphicalObject::Detach();
    if ( _pFirstChild )
        _pFirstChild->SetParentLink( nullptr );
    // The children stay chained to each other but belong to nothing now.
    for ( CGraphicalObjectInterface* pChild = _pFirstChild; pChild; pChild = pChild->GetNextSibling() )
    {
        // A child that still named this owner would reach into a dead object in its own LeaveOwner
        // later.
        if ( auto* pObject = dynamic_cast<CGraphicalObject*>( pChild ); pObject && pObject->_pAttachedTo == this )
            pObject->_pAttachedTo = nullptr;
        if ( pChild->GetNextSibling() == pChild )
            break;
    }
}

const CMatrix& CGraphicalObject::GetLocalMatrix() const
{
    static const CMatrix Identity;
    return Identity;
}

const CMatrix& CGraphicalObject::GetWorldMatrix() const
{
    static const CMatrix Identity;
    return Identity;
}

// Whether Candidate is Object or lies below it (following first-child and
// next-sibling links from Object's first child).
static bool IsInSubtree( const CGraphicalObjectInterface* pObject, const CGraphicalObjectInterface* pCandidate )
{
    if ( pObject == pCandidate )
        return true;
    for ( const CGraphicalObjectInterface* pChild = pObject->GetFirstChild(); pChild;
          pChild = pChild->GetNextSibling() )
    {
        if ( IsInSubtree( pChild, pCandidate ) )
            return true;
        // A node that is its own next sibling ends the walk instead of repeating forever.
        if ( pChild->GetNextSibling() == pChild )
            break;
    }
    return false;
}

void CGraphicalObject::AttachTo( CGraphicalObjectInterface* pParent )
{
    // Attaching to itself or below itself would close a loop that the tree
    // walks never leave: refused.
    if ( !pParent || IsInSubtree( this, pParent ) )
    {
        MORVANE_ASSERT( pParent && pParent != this );
        return;
    }
    // An object is in one chain at a time: it leaves its old place first.
    if ( _pPrevious || _pNextSibling )
        Detach();

    LeaveOwner();
    auto* pOwner = dynamic_cast<CGraphicalObject*>( pParent );
    _pAttachedTo = pOwner;
    // The end of the chain is looked up before the hint is moved to this object; the other way
    // round, FindLastChild would return this object and it would be linked to itself.
    CGraphicalObjectInterface* pLast = pOwner ? pOwner->FindLastChild() : pParent->GetFirstChild();
    if ( !pOwner && pLast )
        while ( pLast->GetNextSibling() && pLast->GetNextSibling() != pLast )
            pLast = pLast->GetNextSibling();
    if ( pOwner )
        pOwner->_pLastChild = this;
    if ( !pLast )
    {
        _pPrevious = pParent;
        pParent->SetFirstChild( this );
        return;
    }
    pLast->SetNextSibling( this );
    _pPrevious = pLast;
}

void CGraphicalObject::LeaveOwner()
{
    if ( _pAttachedTo && _pAttachedTo->_pLastChild == this )
    {
        // The sibling before becomes the end of the chain (none when this
        // one was the first).
        _pAttachedTo->_pLastChild = _pPrevious && _pPrevious->GetNextSibling() == this
                                        ? dynamic_cast<CGraphicalObject*>( _pPrevious )
                                        : nullptr;
    }
    _pAttachedTo = nullptr;
}

CGraphicalObjectInterface* CGraphicalObject::FindLastChild() const
{
    if ( _pLastChild && _pLastChild->_pAttachedTo == this && !_pLastChild->_pNextSibling )
        return _pLastChild;
    CGraphicalObjectInterface* pLast = _pFirstChild;
    while ( pLast && pLast->GetNextSibling() && pLast->GetNextSibling() != pLast )
        pLast = pLast->GetNextSibling();
    return pLast;
}

// The object's own children stay with it, so a whole subtree moves at once. With children A, B, C
// under P, detaching B links A to C; detaching A makes B the first child with P as its back link.
void CGraphicalObject::Detach()
{
    LeaveOwner();
    if ( _pPrevious && _pPrevious->GetNextSibling() == this )
    {
        _pPrevious->SetNextSibling( _pNextSibling );
        if ( _pNextSibling )
            _pNextSibling->SetParentLink( _pPrevious );
    }
    else
    {
        if ( _pPrevious )
            _pPrevious->SetFirstChild( _pNextSibling );
        if ( _pNextSibling )
            _pNextSibling->SetParentLink( _pPrevious );
    }
    _pPrevious = nullptr;
    _pNextSibling = nullptr;
}

void CGraphicalObject::SetColor( const CColor& Color, bool bColorMode )
{
    _Color.Set( Color.r, Color.g, Color.b, Color.a );
    _bColorMode = bColorMode;
    // Alpha decides: 0.5 asks for transparent drawing, 1.0 for opaque.
    SetTransparent( Color.a < 1.0f );
}

const CColor& CNullGraphicalObject::GetColor() const
{
    static const CColor White;
    return White;
}

CGraphicalObject* GetNullGraphicalObject()
{
    // Made on the first call and shared by every caller, so nobody may delete it.
    static CNullGraphicalObject NullObject;
    return &NullObject;
}
