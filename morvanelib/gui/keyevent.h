#ifndef MORVANE_GUI_KEYEVENT_H
#define MORVANE_GUI_KEYEVENT_H

// CKeyEvent: one keyboard message as the window procedure saw it, carried by
// value from the screen to the widgets. Key is the virtual-key code of a
// key-down message or the UTF-16 unit of a character message.
//
// The navigation and clipboard tests answer true for key-down messages only:
// a character message whose code happens to equal a key code ("(" is 40,
// the code of the down arrow; "." is 46, the code of Delete) is text, never
// a command.

#include <cstdint>

#include "foundation/string.h"

class CKeyEvent
{
public:
    static constexpr uint32_t MESSAGE_KEYDOWN = 256;
    // The virtual-key codes of the keys every screen answers the same way.
    static constexpr uint32_t KEY_RETURN = 13;
    static constexpr uint32_t KEY_ESCAPE = 27;
    static constexpr uint32_t MESSAGE_CHAR = 258;

    enum EModifier
    {
        MODIFIER_SHIFT,
        MODIFIER_CONTROL
    };
    // Answers whether a modifier is held at the moment of the call.
    typedef bool ( *TModifierQuery )( EModifier Modifier );

    CKeyEvent() = default;
    CKeyEvent( uint32_t nKey, uint32_t nMessage ) : _nKey( nKey ), _nMessage( nMessage ) {}

    static CKeyEvent KeyDown( uint32_t nKey ) { return CKeyEvent( nKey, MESSAGE_KEYDOWN ); }
    static CKeyEvent Character( uint32_t nUnit ) { return CKeyEvent( nUnit, MESSAGE_CHAR ); }

    // Where the modifier state comes from (the application hands in its
    // keyboard); without a source no modifier is held.
    static void SetModifierQuery( TModifierQuery pQuery );

    void Clear()
    {
        _nKey = 0;
        _nMessage = 0;
    }
    uint32_t GetKey() const { return _nKey; }
    uint32_t GetMessage() const { return _nMessage; }

    bool IsEmpty() const { return _nKey == 0 && _nMessage == 0; }
    bool IsCharacter() const { return _nMessage == MESSAGE_CHAR; }
    bool IsKeyDown() const { return _nMessage == MESSAGE_KEYDOWN; }
    // The character of a character message as a one-unit text, else empty.
    CString GetCharacter() const;

    bool IsDown() const { return IsKey( 40 ); }
    bool IsUp() const { return IsKey( 38 ); }
    bool IsPause() const { return IsKey( 19 ); }
    bool IsLeft() const { return IsKey( 37 ) && !IsHeld( MODIFIER_CONTROL ) && !IsHeld( MODIFIER_SHIFT ); }
    bool IsRight() const { return IsKey( 39 ) && !IsHeld( MODIFIER_CONTROL ) && !IsHeld( MODIFIER_SHIFT ); }
    bool IsWordLeft() const { return IsKey( 37 ) && IsHeld( MODIFIER_CONTROL ); }
    bool IsWordRight() const { return IsKey( 39 ) && IsHeld( MODIFIER_CONTROL ); }
    bool IsSelectLeft() const { return IsKey( 37 ) && IsHeld( MODIFIER_SHIFT ); }
    bool IsSelectRight() const { return IsKey( 39 ) && IsHeld( MODIFIER_SHIFT ); }
    bool IsCopy() const { return IsKey( 45 ) && IsHeld( MODIFIER_CONTROL ); }
    bool IsPaste() const { return IsKey( 45 ) && IsHeld( MODIFIER_SHIFT ); }
    bool IsDelete() const { return IsKey( 46 ) && !IsHeld( MODIFIER_SHIFT ); }

    bool operator==( const CKeyEvent& Other ) const = default;

private:
    bool IsKey( uint32_t nCode ) const { return _nMessage == MESSAGE_KEYDOWN && _nKey == nCode; }
    static bool IsHeld( EModifier Modifier );

    uint32_t _nKey = 0;
    uint32_t _nMessage = 0;
};

#endif
