#ifndef MORVANE_GUI_FIXED_H
#define MORVANE_GUI_FIXED_H

// Exact slider arithmetic: CFixed, a decimal with two places held in
// hundredths; CDiscreteRange, the values from a minimum to a maximum in
// equal steps; CDiscreteValue, a value with its range; and CConstraints,
// values kept at a common total, one step at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

class CFixed
{
public:
    CFixed() = default;
    CFixed( int n ) : _nValue( int32_t( uint32_t( n ) * 100u ) ) {}
    CFixed( float f ) : _nValue( int32_t( f * 100.0f + 0.5f ) ) {}
    static CFixed FromHundredths( int32_t nValue )
    {
        CFixed Value;
        Value._nValue = nValue;
        return Value;
    }

    int32_t GetValue() const { return _nValue; }
    float ToFloat() const { return float( _nValue ) * 0.01f; }
    int ToInt() const { return _nValue / 100; }
    CFixed Abs() const { return FromHundredths( _nValue < 0 ? -_nValue : _nValue ); }

    CFixed operator+( CFixed b ) const { return FromHundredths( int32_t( uint32_t( _nValue ) + uint32_t( b._nValue ) ) ); }
    CFixed operator-( CFixed b ) const { return FromHundredths( int32_t( uint32_t( _nValue ) - uint32_t( b._nValue ) ) ); }
    CFixed operator-() const { return FromHundredths( int32_t( 0u - uint32_t( _nValue ) ) ); }
    CFixed operator*( CFixed b ) const;
    // A zero divisor is reported and gives 0.
    CFixed operator/( CFixed b ) const;
    bool operator==( const CFixed& b ) const = default;
    auto operator<=>( const CFixed& b ) const = default;

private:
    int32_t _nValue = 0;
};

class CDiscreteRange
{
public:
    // The most values a range lists; a wider range keeps its first ones.
    static constexpr int MAX_VALUES = 100000;

    CDiscreteRange() : CDiscreteRange( CFixed( 0 ), CFixed( 1 ), CFixed( 1 ) ) {}
    // A step that is not above 0 is reported and the range lists the
    // minimum alone.
    CDiscreteRange( CFixed Minimum, CFixed Maximum, CFixed Step );
    // The range of the one value, with no step.
    static CDiscreteRange Single( CFixed Value );

    CFixed GetMinimum() const { return _Minimum; }
    CFixed GetMaximum() const { return _Maximum; }
    CFixed GetStep() const { return _Step; }
    int GetCount() const { return int( _Values.size() ); }
    CFixed GetAt( int nIndex ) const { return _Values[std::size_t( nIndex )]; }
    const std::vector<CFixed>& GetValues() const { return _Values; }
    // x modulo the step, with the sign of x.
    CFixed Remainder( CFixed x ) const;

private:
    CFixed _Minimum, _Maximum, _Step;
    std::vector<CFixed> _Values;
};

class CDiscreteValue
{
public:
    CDiscreteValue( float fInitial, const CDiscreteRange& Range ) : _Value( fInitial ), _Range( Range ) {}
    CFixed GetValue() const { return _Value; }
    CDiscreteRange GetRange() const { return _Range; }
    const CDiscreteRange& AccessRange() const { return _Range; }
    void SetValue( CFixed Value );

private:
    CFixed _Value;
    CDiscreteRange _Range;
};

class CConstraints
{
public:
    virtual ~CConstraints() = default;
    void AddValue( const CDiscreteValue& Value );
    virtual void Normalize();
    virtual void SetTotal( CFixed Total );
    virtual CFixed SetValue( int nWhich, CFixed Value );
    virtual CFixed Increase( int nWhich, CFixed Value );
    virtual CFixed Decrease( int nWhich, CFixed Value );

    int GetSize() const { return int( _Values.size() ); }
    const CDiscreteValue& GetAt( int nWhich ) const { return _Values[std::size_t( nWhich )]; }
    int GetLastPartner() const { return _nLastPartner; }

private:
    CFixed Move( int nWhich, CFixed Value, bool bIncrease );

    std::vector<CDiscreteValue> _Values;
    CFixed _Total;
    int _nLastPartner = -1;
};

#endif
