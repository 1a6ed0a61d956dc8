#ifndef MORVANE_GUI_RADIOBUTTONGROUP_H
#define MORVANE_GUI_RADIOBUTTONGROUP_H

// A radio button group ties check boxes together so that at most one of
// them is checked: clicking one unchecks the others, and the group
// remembers the selected one and tells its own listeners. A group made
// from a `radioButtonGroupType` builds its check boxes from the button
// types defined inside it; a screen may build a group and add its own.

#include <memory>
#include <vector>

#include "foundation/list.h"
#include "gui/checkbox.h"
#include "gui/namedwidgets.h"

class CRadioButtonGroup;

class CRadioButtonGroupListener
{
public:
    virtual ~CRadioButtonGroupListener() {}
    virtual void OnSelect() = 0;
};

class CRadioButtonGroupType : public CGuiType
{
public:
    CRadioButtonGroupType( CGraphics* pGraphics, CGui* pGui ) : _pGraphics( pGraphics ), _pGui( pGui ) {}
    ~CRadioButtonGroupType() override;

    void ReadToken( CParser& Parser, int nKey ) override;
    // Resolves the button types defined inside, then takes an unset
    // priority from the direct parent.
    void Resolve( const TGuiTypeRegistry& Registry ) override;
    // A group type gives no parent to the walks of other types.
    CString GetParentName() const override { return CString(); }

    CRadioButtonGroup* CreateInstance( CGraphics* pGraphics, CGui* pGui );

    const std::vector<CString>& GetMemberNames() const { return _Members; }
    const TGuiTypeRegistry& GetNestedTypes() const { return _Nested; }
    uint16_t GetPriority() const { return _nPriority; }

private:
    CGraphics* _pGraphics;
    CGui* _pGui;
    CString _Parent;
    uint16_t _nPriority = 0;
    std::vector<CString> _Members;
    TGuiTypeRegistry _Nested;
    std::vector<std::unique_ptr<CGuiType>> _OwnedTypes;
};

class CRadioButtonGroup : public CGuiObject,
                          public CCheckBoxListener,
                          public CSubject<CRadioButtonGroupListener>
{
public:
    // Built from a type: its members are made, handed to the manager and
    // added, every one unchecked.
    CRadioButtonGroup( CGraphics* pGraphics, CGui* pOwner, CRadioButtonGroupType* pType );
    // Built by a screen, without members.
    CRadioButtonGroup( CGraphics* pGraphics, CGui* pOwner );
    // Leaves the members' listener lists.
    ~CRadioButtonGroup() override;

    // The members take their own input.
    void Update( CInputDevice& ) override {}
    void Show() override {}
    void Hide() override {}
    // Closes the group, and the members it made from its type.
    void Close() override;
    // Unchecks the box (telling its listeners), makes it a member and
    // listens to it. A name already present is reported and the new box
    // replaces the old one, which the group stops hearing.
    virtual void AddButton( CCheckBox* pBox, const CString& Name );
    CCheckBoxBase* GetButton( const CString& Name ) const;
    // Checks the member of the name and unchecks the others, telling no
    // one; no member of the name leaves every one unchecked.
    void Select( const CString& Name );
    CCheckBoxBase* GetSelected() const { return _pSelection; }

    void OnClick() override;
    void OnSelect( CCheckBoxBase* pBox ) override;
    void OnCheckBoxDeleted( CCheckBoxBase* pBox ) override;

private:
    CNamedWidgets<CCheckBox> _Members;
    std::vector<CWidgetRef<CCheckBox>> _Made; // the members made from the type
    CGraphics* _pGraphics;
    CRadioButtonGroupType* _pType = nullptr;
    CCheckBoxBase* _pSelection = nullptr;
};

#endif
