#ifndef MORVANE_APPLICATION_APPLICATIONSTATE_H
#define MORVANE_APPLICATION_APPLICATIONSTATE_H

// CApplicationState: a screen controller that gets the application's
// frames. When a state becomes current it is given the input devices,
// entered and told that it has been entered; it is updated once per frame,
// sees every key-down and character message, and is left before it is
// deleted (and once more when the main loop ends).

#include <chrono>
#include <cstdint>

class CMouse;
class CKeyboard;

class CApplicationState
{
public:
    virtual ~CApplicationState();
    // One frame of the screen.
    virtual void Update() = 0;
    virtual void SetInputDevices( CMouse* pMouse, CKeyboard* pKeyboard ) = 0;
    // Builds the screen.
    virtual void Enter() = 0;
    // Tears the screen down.
    virtual void Leave() = 0;
    virtual void OnEntered();
    virtual void OnRequest( int nRequest );
    // A key-down (0x100) or character (0x102) message and its key code or
    // character.
    virtual void OnKeyMessage( uint32_t nMessage, uintptr_t wParam );
    // While nobody touches the window: how long the screen may go without
    // a frame (see framepacing.h). Zero, framepacing::UNKNOWN (the default),
    // when it cannot tell, and the program's loop waits only once the
    // pictures shown stop changing; framepacing::ANIMATING while anything
    // moves or is about to, and the loop never waits; a screen whose only
    // changes are its own slow animations answers the time between frames
    // they need.
    virtual std::chrono::milliseconds GetIdleFrameInterval() const { return std::chrono::milliseconds( 0 ); }
};

// Does nothing; stands in while no real screen is current.
class CNullApplicationState : public CApplicationState
{
public:
    void Update() override;
    void SetInputDevices( CMouse* pMouse, CKeyboard* pKeyboard ) override;
    void Enter() override;
    void Leave() override;
};

// Told once when the main loop has ended.
class CApplicationListener
{
public:
    virtual ~CApplicationListener();
    virtual void OnApplicationEnd() = 0;
};

// An owning pointer that knows whether it owns: assigning another object
// deletes the old one only when it was owned and is a different object.
template <class T>
class TOwnedPtr
{
public:
    TOwnedPtr() = default;
    TOwnedPtr( T* p, bool bOwned ) : _p( p ), _bOwned( bOwned ) {}
    ~TOwnedPtr() { Reset(); }
    TOwnedPtr( const TOwnedPtr& ) = delete;
    TOwnedPtr& operator=( const TOwnedPtr& ) = delete;

    void Set( T* p, bool bOwned )
    {
        if ( p == _p )
        {
            _bOwned = _bOwned || bOwned;
            return;
        }
        Reset();
        _p = p;
        _bOwned = bOwned;
    }
    void Reset()
    {
        if ( _bOwned )
            delete _p;
        _p = nullptr;
        _bOwned = false;
    }
    // Hands the object over without deleting it.
    T* Release( bool& bOwned )
    {
        T* p = _p;
        bOwned = _bOwned;
        _p = nullptr;
        _bOwned = false;
        return p;
    }
    T* Get() const { return _p; }
    T* operator->() const { return _p; }
    bool IsOwned() const { return _bOwned; }

private:
    T* _p = nullptr;
    bool _bOwned = false;
};

#endif
