/*
 * Provides numbers held as whole hundredths, ranges that list their values step by step, and a
 * group of such values sharing one total. Normalize scales the whole group to the total, rounds to
 * steps and deals out the difference. Move changes one value and takes the opposite amount from
 * its partners, which keeps the sum as it was. Both work in whole steps of each range, and a range
 * with step zero takes no part in the dealing.
 */
#include "gui/fixed.h"

#include <algorithm>

#include "foundation/exception.h"

CFixed CFixed::operator*( CFixed b ) const
{
    // Both factors carry a scale of 100, so one is divided out and the rest is cut off: 1.50 times
    // 2.25 is 150 * 225 = 33750, giving 3.37. The raw product must fit in 32 signed bits for the
    // result to hold; multiplying unsigned makes a larger one wrap instead of being undefined.
    return FromHundredths( int32_t( uint32_t( _nValue ) * uint32_t( b._nValue ) ) / 100 );
}

CFixed CFixed::operator/( CFixed b ) const
{
    MORVANE_ASSERT( b._nValue != 0 );
    if ( b._nValue == 0 )
        return CFixed();
    const double fQuotient = double( _nValue ) / double( b._nValue ) * 100.0;
    // The clamp keeps the conversion to 32 bits defined for huge quotients. Fractions are cut off,
    // so 1.00 / 3.00 gives 0.33.
    return FromHundredths( int32_t( std::clamp( fQuotient, -2147483648.0, 2147483647.0 ) ) );
}

CDiscreteRange::CDiscreteRange( CFixed Minimum, CFixed Maximum, CFixed Step )
    : _Minimum( Minimum ), _Maximum( Maximum ), _Step( Step )
{
    MORVANE_ASSERT( Minimum < Maximum );
    MORVANE_ASSERT( Step > CFixed() );
    // The minimum goes in before the check, so the list has a value even for a bad step or
    // reversed limits.
    _Values.push_back( Minimum );
    if ( !( Step > CFixed() ) || Maximum < Minimum )
        return;
    // Counted in whole numbers, so a narrow step over a wide range neither
    // overflows nor lists more than the cap.
    const int64_t nSteps = ( int64_t( Maximum.GetValue() ) - Minimum.GetValue() ) / Step.GetValue();
    const int64_t nLast = std::min<int64_t>( nSteps, MAX_VALUES - 1 );
    _Values.reserve( size_t( nLast + 1 ) );
    for ( int64_t i = 1; i <= nLast; ++i )
        _Values.push_back( CFixed::FromHundredths( int32_t( Minimum.GetValue() + i * Step.GetValue() ) ) );
}

// Fills the fields directly, because the other constructor asserts a positive step and a minimum
// below the maximum.
CDiscreteRange CDiscreteRange::Single( CFixed Value )
{
    CDiscreteRange Range;
    Range._Minimum = Range._Maximum = Value;
    Range._Step = CFixed();
    Range._Values.assign( 1, Value );
    return Range;
}

CFixed CDiscreteRange::Remainder( CFixed x ) const
{
    // A single-value range has step zero, which would otherwise be a division by zero. The
    // remainder is counted from zero, not from the minimum: 0.40 with step 0.25 leaves 0.15.
    if ( _Step.GetValue() == 0 )
        return CFixed();
    return CFixed::FromHundredths( x.GetValue() % _Step.GetValue() );
}

void CDiscreteValue::SetValue( CFixed Value )
{
    MORVANE_ASSERT( Value.GetValue() >= 0 );
    _Value = Value;
}

void CConstraints::AddValue( const CDiscreteValue& Value )
{
    // Comparing with the first value is enough, since each one before it was held to the same
    // step.
    if ( !_Values.empty() )
        MORVANE_ASSERT( _Values.front().GetRange().GetStep() == Value.GetRange().GetStep() );
    _Values.push_back( Value );
}

void CConstraints::SetTotal( CFixed Total )
{
    _Total = Total;
    Normalize();
}

// Three equal values with range 0 to 1.00, step 0.25 and total 1.00 each get a target of 0.33. The
// remainder 0.08 is not above the half step 0.12, so each becomes 0.25. The sum is then 0.75, and
// the missing 0.25 goes to the first value: 0.50, 0.25, 0.25.
void CConstraints::Normalize()
{
    CFixed S;
    for ( const CDiscreteValue& Value : _Values )
        S = S + Value.GetValue();
    for ( CDiscreteValue& Value : _Values )
    {
        // With a sum of zero there are no proportions to keep and nothing to divide by. The values
        // stay at zero, and the loop below deals the total out from the first value on.
        if ( S == CFixed() )
        {
            Value.SetValue( CFixed() );
            continue;
        }
        const CDiscreteRange& Range = Value.AccessRange();
        const CFixed Step = Range.GetStep();
        const CFixed Target = _Total * ( Value.GetValue() / S );
        const CFixed r = Range.Remainder( Target );
        const CFixed Half = CFixed::FromHundredths( Step.GetValue() / 2 );
        Value.SetValue( r > Half ? Target - r + Step : Target - r );
    }
    S = CFixed();
    CFixed RoomDown, RoomUp;
    for ( const CDiscreteValue& Value : _Values )
    {
        S = S + Value.GetValue();
        RoomDown = RoomDown + ( Value.GetValue() - Value.AccessRange().GetMinimum() );
        RoomUp = RoomUp + ( Value.AccessRange().GetMaximum() - Value.GetValue() );
    }
    const bool bTrim = S > _Total;
    if ( S == _Total )
        return;
    // Limiting the difference to the room inside the ranges gives up whatever part of the total
    // they cannot hold.
    CFixed Left = bTrim ? std::min( S - _Total, RoomDown ) : std::min( _Total - S, RoomUp );
    // One step per value per pass; a pass in which nothing can move ends it.
    while ( Left > CFixed() )
    {
        bool bMoved = false;
        for ( CDiscreteValue& Value : _Values )
        {
            if ( !( Left > CFixed() ) )
                break;
            const CDiscreteRange& Range = Value.AccessRange();
            const CFixed Step = Range.GetStep();
            if ( !( Step > CFixed() ) )
                continue;
            if ( bTrim && Value.GetValue() >= Range.GetMinimum() + Step )
                Value.SetValue( Value.GetValue() - Step );
            else if ( !bTrim && Value.GetValue() <= Range.GetMaximum() - Step )
                Value.SetValue( Value.GetValue() + Step );
            else
                continue;
            Left = Left - Step;
            bMoved = true;
        }
        if ( !bMoved )
            break;
    }
}

// Returns the value actually reached, which can fall short of the one asked for when the partners
// cannot make up the change.
CFixed CConstraints::SetValue( int nWhich, CFixed Value )
{
    if ( nWhich < 0 || nWhich >= GetSize() )
    {
        MORVANE_ASSERT( !( nWhich >= GetSize() ) && nWhich >= 0 );
        return CFixed();
    }
    const CFixed Diff = Value - _Values[size_t( nWhich )].GetValue();
    if ( Diff > CFixed() )
        return Increase( nWhich, Diff );
    if ( Diff < CFixed() )
        return Decrease( nWhich, -Diff );
    return _Values[size_t( nWhich )].GetValue();
}

CFixed CConstraints::Increase( int nWhich, CFixed Value )
{
    return Move( nWhich, Value, true );
}

CFixed CConstraints::Decrease( int nWhich, CFixed Value )
{
    return Move( nWhich, Value, false );
}

CFixed CConstraints::Move( int nWhich, CFixed Value, bool bIncrease )
{
    MORVANE_ASSERT( !( Value < CFixed() ) );
    if ( nWhich < 0 || nWhich >= GetSize() )
    {
        MORVANE_ASSERT( !( nWhich >= GetSize() ) && nWhich >= 0 );
        return CFixed();
    }
    CDiscreteValue& Changed = _Values[size_t( nWhich )];
    int nRemaining = GetSize() - 1;
    const CDiscreteRange& Range = Changed.AccessRange();
    const CFixed s = Range.GetStep();
    if ( bIncrease && Value > _Total )
        Value = _Total;
    // Only whole steps are moved: with step 0.25 a request of 0.60 becomes 0.50, and one of 0.10
    // becomes nothing.
    Value = Value - Range.Remainder( Value );
    const CFixed Requested = Value;
    if ( !( s > CFixed() ) )
        return Changed.GetValue();
    const bool bRoom = bIncrease ? Changed.GetValue() + s <= Range.GetMaximum()
                                 : Changed.GetValue() - s >= Range.GetMinimum();
    if ( !bRoom )
        return Changed.GetValue();
    // Partners move in one direction during a call, so one that has reached its limit cannot
    // recover and is not tried again.
    std::vector<bool> Exhausted( _Values.size(), false );
    while ( Value > CFixed() && nRemaining > 0 )
    {
        for ( int i = 0; i < GetSize(); ++i )
        {
            if ( i == nWhich || Exhausted[size_t( i )] )
                continue;
            CDiscreteValue& Partner = _Values[size_t( i )];
            const CDiscreteRange& PartnerRange = Partner.AccessRange();
            const CFixed Step = PartnerRange.GetStep();
            const bool bCanTakePart = Step > CFixed() &&
                                      ( bIncrease ? Partner.GetValue() - Step >= PartnerRange.GetMinimum()
                                                  : Partner.GetValue() + Step <= PartnerRange.GetMaximum() );
            if ( !bCanTakePart )
            {
                Exhausted[size_t( i )] = true;
                --nRemaining;
                continue;
            }
            // The partner that moved last sits out one turn, also across calls. If one call took a
            // step from partner 1, the next skips it and takes from partner 2, so repeated small
            // changes spread out. Clearing the mark lets a lone partner move again on the next
            // pass.
            if ( i == _nLastPartner )
            {
                _nLastPartner = -1;
                continue;
            }
            const CFixed Amount = Value >= Step ? Step : Value;
            Partner.SetValue( bIncrease ? Partner.GetValue() - Amount : Partner.GetValue() + Amount );
            Value = Value - Amount;
            _nLastPartner = i;
            if ( Value == CFixed() )
                break;
        }
    }
    // The changed value moves by what the partners really covered. If 0.50 was asked for and they
    // could give 0.25, it moves by 0.25 and the sum stays the same.
    const CFixed Moved = Requested - Value;
    Changed.SetValue( bIncrease ? Changed.GetValue() + Moved : Changed.GetValue() - Moved );
    return Changed.GetValue();
}
