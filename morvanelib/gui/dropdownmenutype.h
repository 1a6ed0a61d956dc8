#ifndef MORVANE_GUI_DROPDOWNMENUTYPE_H
#define MORVANE_GUI_DROPDOWNMENUTYPE_H

// `dropDownMenuType` (CDropDownMenuType): a drop-down menu's position and
// anchor and the names of the GUI types that show its heading and its
// opened list. It makes no widget; the screens' menus read it. Position,
// and the size and background that only a parent can give, are inherited
// along `parent`.

#include "platform/render/graphicstypes.h"
#include "gui/guiobject.h"

class CGui;

class CDropDownMenuType : public CGuiType
{
public:
    CDropDownMenuType( CGraphics*, CGui* ) {}

    void ReadToken( CParser& Parser, int nKey ) override;
    // The inheritance walk, then the anchor code of `orientation`.
    void Resolve( const TGuiTypeRegistry& Registry ) override;
    CString GetParentName() const override { return _Parent; }

    CPoint16 GetPosition() const { return _Position; }
    int GetOrientation() const { return _nOrientation; }
    CString GetHeading() const { return _Heading; }
    CString GetDropDown() const { return _DropDown; }
    CPoint16 GetSize() const { return _Size; }
    const CString& GetBackground() const { return _Background; }
    float GetPriority() const { return _fPriority; }

protected:
    const std::vector<int>& GetInheritableProperties() const override;
    bool IsPropertySet( int nKey ) const override;
    void CopyProperty( int nKey, const CGuiType& Parent ) override;

private:
    CString _Parent;
    CPoint16 _Position;
    CString _Orientation = CString( "UPPER_LEFT" );
    int _nOrientation = 0;
    CString _Heading;
    CString _DropDown;
    float _fPriority = 0.0f;
    CPoint16 _Size;
    CString _Background;
};

#endif
