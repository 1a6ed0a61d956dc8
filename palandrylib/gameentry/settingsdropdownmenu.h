#ifndef PALANDRY_GAMEENTRY_SETTINGSDROPDOWNMENU_H
#define PALANDRY_GAMEENTRY_SETTINGSDROPDOWNMENU_H

// CDropDownMenu<T>: a single-choice list whose rows fold away under a
// heading. The heading shows the text of the selected row; the check box
// right of it opens and closes the list. Choosing a row folds the list
// again. The heading, the box and the rows' widgets belong to the GUI
// manager; the menu owns its rows.

#include <algorithm>

#include "foundation/exception.h"
#include "gameentry/delegates.h"
#include "gui/checkbox.h"
#include "gui/dropdownmenutype.h"
#include "gui/gui.h"
#include "gui/listbox.h"
#include "gui/textbox.h"

template <class T>
class CDropDownMenu : public CListBoxBase<T>, private CChoiceListener<T>
{
public:
    CDropDownMenu( CGui* pGui, const CDropDownMenuType& Type, int nScreenWidth, int nScreenHeight )
        : CListBoxBase<T>( pGui ), _OpenDelegate( this, &CDropDownMenu::Open, &CDropDownMenu::Close ),
          _nScreenWidth( nScreenWidth ), _nScreenHeight( nScreenHeight ), _nOrientation( Type.GetOrientation() )
    {
        _pHeading = pGui->CreateTextBox( Type.GetHeading() );
        this->_Choice.SetSingleChoice( true );
        _pToggle = pGui->CreateCheckBox( Type.GetDropDown() );
        MORVANE_ASSERT( _pToggle != nullptr );
        _Hookups.Hook<CCheckBoxListener>( _pToggle, &_OpenDelegate );
        this->_Choice.AddListener( this );
        SetPosition( Type.GetPosition() );
        // Esc folds an open list and leaves the screen alone.
        _pEscapeGui = pGui;
        pGui->AddEscapeHandler( this, [this] {
            if ( _bCollapsed )
                return false;
            Fold();
            return true;
        } );
    }
    ~CDropDownMenu() override
    {
        if ( _pEscapeGui )
            _pEscapeGui->RemoveEscapeHandlers( this );
        this->_Choice.RemoveListener( this );
        _Hookups.Unhook();
    }
    CDropDownMenu( const CDropDownMenu& ) = delete;
    CDropDownMenu& operator=( const CDropDownMenu& ) = delete;

    bool IsCollapsed() const { return _bCollapsed; }
    CTextBox* GetHeading() const { return _pHeading; }
    CCheckBox* GetToggle() const { return _pToggle; }
    const CString& GetHeadingText() const { return _HeadingText; }
    T* GetFirstSelected() const
    {
        const std::vector<T*> Selected = this->GetSelected();
        return Selected.empty() ? nullptr : Selected.front();
    }

    void Open()
    {
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->Show();
        _bCollapsed = false;
    }
    void Close()
    {
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->Hide();
        _bCollapsed = true;
    }

    void SetPosition( CPoint16 Position ) override
    {
        // The folded menu's box, the heading with the toggle at its right,
        // stands by the orientation; the rows unfold under it.
        const CShortPair Heading = HeadingSize();
        const CShortPair Toggle = _pToggle ? _pToggle->GetSize() : CShortPair();
        const CPoint16 Box( int16_t( Heading.GetFirst() + Toggle.GetFirst() ),
                            int16_t( std::max( Heading.GetSecond(), Toggle.GetSecond() ) ) );
        const CPoint16 Anchor = AnchorListBoxPosition( Position, Box, _nOrientation, _nScreenWidth, _nScreenHeight );
        for ( CListOptionInterface* pRow : this->_Rows )
        {
            const CPoint16 Old = pRow->GetPosition();
            pRow->SetPosition( CPoint16( int16_t( Old.x + Anchor.x - _Position.x ), int16_t( Old.y + Anchor.y - _Position.y ) ) );
        }
        _Position = Anchor;
        if ( _pHeading )
            _pHeading->SetPosition( CShortPair( _Position.x, _Position.y ) );
        if ( _pToggle )
        {
            const CShortPair At( int16_t( _Position.x + HeadingSize().GetFirst() ), _Position.y );
            _pToggle->SetPosition( At );
            _pToggle->SetBasePosition( At );
        }
        Layout();
    }
    void Layout() override
    {
        int nY = _Position.y + HeadingSize().GetSecond();
        for ( CListOptionInterface* pRow : this->_Rows )
        {
            pRow->SetPosition( CPoint16( _Position.x, int16_t( nY ) ) );
            nY += pRow->GetSize().y;
            if ( _bCollapsed )
                pRow->Hide();
            else
                pRow->Show();
        }
        if ( this->_Rows.empty() )
            return;
        if ( this->GetSelected().empty() )
            this->GetItems().front()->Select();
        T* pSelected = GetFirstSelected();
        if ( pSelected && !( pSelected->GetText() == _HeadingText ) )
        {
            _HeadingText = pSelected->GetText();
            if ( _pHeading )
                _pHeading->SetText( _HeadingText );
        }
    }
    void Show() override
    {
        if ( !_bCollapsed )
            for ( CListOptionInterface* pRow : this->_Rows )
                pRow->Show();
        if ( _pHeading )
            _pHeading->Show();
        if ( _pToggle )
            _pToggle->Show();
    }
    // Puts the heading, the box and the open rows back over what was
    // raised since they were made (the window they stand on, say).
    void Raise()
    {
        if ( _pHeading )
            _pHeading->AttachToLayer();
        if ( _pToggle )
            _pToggle->AttachToLayer();
        if ( !_bCollapsed )
            for ( CListOptionInterface* pRow : this->_Rows )
                pRow->Show();
    }
    void Hide() override
    {
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->Hide();
        if ( _pHeading )
            _pHeading->Hide();
        if ( _pToggle )
            _pToggle->Hide();
    }
    void SetPriority( float fPriority ) override
    {
        _fPriority = fPriority;
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->SetPriority( fPriority + 0.1f );
    }
    void Update( CInputDevice& ) override {}
    // Closes the heading, the box and the rows' widgets.
    void CloseWidgets()
    {
        _Hookups.Unhook();
        if ( _pToggle )
            _pToggle->Close();
        if ( _pHeading )
            _pHeading->Close();
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->Close();
        _pToggle = nullptr;
        _pHeading = nullptr;
    }

private:
    void OnChoiceChanged( CChoiceInterface<T>* ) override
    {
        Fold();
        Layout();
    }
    // Hides the rows and turns the toggle's arrow down again.
    void Fold()
    {
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->Hide();
        _bCollapsed = true;
        if ( _pToggle )
            _pToggle->SetUnchecked();
    }
    CShortPair HeadingSize() const { return _pHeading ? _pHeading->GetSize() : CShortPair( 0, 0 ); }

    CMemberCheckBoxDelegate<CDropDownMenu> _OpenDelegate;
    CHookups _Hookups;
    bool _bCollapsed = true;
    CPoint16 _Position;
    CTextBox* _pHeading = nullptr;
    CCheckBox* _pToggle = nullptr;
    CGui* _pEscapeGui = nullptr;
    CString _HeadingText;
    int _nScreenWidth, _nScreenHeight, _nOrientation;
    float _fPriority = 0;
};

#endif
