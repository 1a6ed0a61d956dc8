#ifndef MORVANE_GUI_LISTBOXTYPE_H
#define MORVANE_GUI_LISTBOXTYPE_H

// `listBoxType` (CListBoxType): where and how a scrolling list is laid out:
// position, size, border, background sprite, row step and anchor. It makes
// no widget; the screens' list boxes read their geometry from it. Unset
// size, position, background and border are inherited along `parent`;
// step and orientation are always the type's own.

#include "platform/render/graphicstypes.h"
#include "gui/guiobject.h"

class CGui;

class CListBoxType : public CGuiType
{
public:
    // The type reads no picture and makes no widget: it keeps neither.
    CListBoxType( CGraphics*, CGui* ) {}

    void ReadToken( CParser& Parser, int nKey ) override;
    void Resolve( const TGuiTypeRegistry& Registry ) override { InheritFromParents( Registry ); }
    CString GetParentName() const override { return _Parent; }

    CPoint16 GetPosition() const { return _Position; }
    CPoint16 GetSize() const { return _Size; }
    CPoint16 GetBorderSize() const { return _BorderSize; }
    const CString& GetBackground() const { return _Background; }
    int GetStep() const { return _nStep; }
    // The anchor code of `orientation` (upper left for any unknown text).
    int GetOrientation() const;
    float GetPriority() const { return _fPriority; }
    const CString& GetDropDown() const { return _DropDown; }
    const CString& GetHeading() const { return _Heading; }

protected:
    const std::vector<int>& GetInheritableProperties() const override;
    bool IsPropertySet( int nKey ) const override;
    void CopyProperty( int nKey, const CGuiType& Parent ) override;

private:
    CString _Parent;
    CPoint16 _Position;
    CPoint16 _Size;
    CPoint16 _BorderSize;
    CString _Background;
    int _nStep = 1;
    CString _Orientation;
    float _fPriority = 0.0f;
    CString _DropDown;
    CString _Heading;
};

#endif
