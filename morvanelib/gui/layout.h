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
    // The point on a W x H area (the screen, mostly): the position taken
    // from the corner, edge middle or centre its `orientation` names
    // (gui/orientation.h; without one, from the upper left).
    CPoint Place( int W, int H ) const;
    CPoint Place( const CPoint& Area ) const { return Place( Area.x, Area.y ); }

private:
    CPoint _Position;
    CString _Orientation;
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

    // The point of that name placed on a W x H area, or the fallback when
    // the layout lacks it.
    CPoint Place( const CString& Name, const CPoint& Area, const CPoint& Fallback ) const;
    // The point of that name placed on a W x H area; a layout that lacks it
    // is a fault of the GUI files, reported (logged and asserted), and gives
    // the area's upper left corner.
    CPoint Place( const CString& Name, const CPoint& Area ) const;

private:
    CTernaryTree<CPositionType*> _Points;
    std::vector<CPositionType*> _AllPoints; // replaced points included
};

#endif
