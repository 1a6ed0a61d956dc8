#ifndef MORVANE_GUI_RADIOSCROLLBARGROUP_H
#define MORVANE_GUI_RADIOSCROLLBARGROUP_H

// A radio scrollbar group links scroll bars so that their values always add
// up to one total: when the user moves one slider, the difference is taken
// from the others, or given to them, in whole steps and in turn, and every
// slider is then set to its new value.

#include <memory>
#include <vector>

#include "gui/fixed.h"
#include "gui/namedwidgets.h"
#include "gui/scrollbar.h"

class CRadioScrollbarGroup;

// What screens use of a group.
class CRadioScrollbarGroupInterface
{
public:
    virtual ~CRadioScrollbarGroupInterface() {}
    // The bar of the name, or null.
    virtual CScrollBar* GetScrollBar( const CString& Name ) = 0;
    // The bar's value; 0 for a name that is none of the group's bars.
    virtual float GetValue( const CString& Name ) = 0;
};

class CRadioScrollbarGroupType : public CGuiType
{
public:
    CRadioScrollbarGroupType( CGraphics* pGraphics, CGui* pGui ) : _pGraphics( pGraphics ), _pGui( pGui ) {}
    ~CRadioScrollbarGroupType() override;

    void ReadToken( CParser& Parser, int nKey ) override;
    // Resolves the inline scroll bar types, then takes an unset priority
    // from the direct parent.
    void Resolve( const TGuiTypeRegistry& Registry ) override;
    CString GetParentName() const override { return CString(); }

    // A new group; the manager keeps it, the caller gets its interface.
    CRadioScrollbarGroup* CreateInstance( CGraphics* pGraphics, CGui* pGui );
    // A bar of an inline scroll bar type of this type or of its parent,
    // handed to the manager; null (reported) when there is none.
    CScrollBar* CreateScrollBar( const CString& Name );

    const std::vector<CString>& GetBarNames() const { return _Bars; }
    const TGuiTypeRegistry& GetNestedTypes() const { return _Nested; }
    uint16_t GetPriority() const { return _nPriority; }

private:
    CGraphics* _pGraphics;
    CGui* _pGui;
    CString _Parent;
    uint16_t _nPriority = 0;
    std::vector<CString> _Bars;
    TGuiTypeRegistry _Nested;
    std::vector<std::unique_ptr<CGuiType>> _OwnedTypes;
};

class CRadioScrollbarGroup : public CGuiObject, public CRadioScrollbarGroupInterface, public CScrollBarListener
{
public:
    CRadioScrollbarGroup( CGraphics* pGraphics, CGui* pOwner, CRadioScrollbarGroupType* pType );
    // Stops hearing the bars that still live.
    ~CRadioScrollbarGroup() override;

    void Update( CInputDevice& Mouse ) override { _pMouse = &Mouse; }
    void Show() override {}
    void Hide() override {}
    // Closes the group and the bars it made.
    void Close() override;

    CScrollBar* GetScrollBar( const CString& Name ) override { return _Bars.Find( Name ); }
    float GetValue( const CString& Name ) override;

    void OnValueSet( CScrollBar* pBar, CFixed Value ) override;
    void OnIncrease( CScrollBar* pBar, CFixed Amount ) override;
    void OnDecrease( CScrollBar* pBar, CFixed Amount ) override;
    void OnScrollBarDeleted( CScrollBar* pBar ) override;

private:
    // Every bar gets its value from the constraints; what the bars tell
    // meanwhile is the group's own doing and is not heard.
    void WriteBack();
    // The bar's index in the constraints, or -1.
    int IndexOf( CScrollBar* pBar ) const;

    CNamedWidgets<CScrollBar> _Bars;
    CGraphics* _pGraphics;
    CRadioScrollbarGroupType* _pType;
    CInputDevice* _pMouse = nullptr;
    CConstraints _Constraints;
    bool _bWritingBack = false;
};

#endif
