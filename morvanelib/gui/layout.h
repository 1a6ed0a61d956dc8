#ifndef MORVANE_GUI_LAYOUT_H
#define MORVANE_GUI_LAYOUT_H

// Named pixel offsets that designers keep in the GUI definition files
// instead of in the code: `positionType` (CPositionType) is one named
// point, `layout` (CLayout) a named table of them. A screen finds a layout
// by name through the GUI manager and asks it for its points by name.
// Neither type makes widgets.

#include "foundation/point.h"
#include "foundation/string.h"
#include "foundation/ternary.h"
#include "gui/guiobject.h"

class CPositionType : public CGuiType
{
public:
    void ReadToken( CParser& Parser, int nKey ) override;
    void Resolve( const TGuiTypeRegistry& ) override {}
    CString GetParentName() const override { return CString(); }

    CPoint GetPosition() const { return _Position; }

private:
    CPoint _Position;
};

class CLayout : public CGuiType
{
public:
    CLayout() = default;
    ~CLayout() override;

    void ReadToken( CParser& Parser, int nKey ) override;
    void Resolve( const TGuiTypeRegistry& ) override {}
    CString GetParentName() const override { return CString(); }

    // The point of that name (letter case aside), or null.
    CPositionType* GetPosition( const CString& Name ) const { return _Points.Find( Name ); }

private:
    CTernaryTree<CPositionType*> _Points;
    std::vector<CPositionType*> _AllPoints; // replaced points included
};

#endif
