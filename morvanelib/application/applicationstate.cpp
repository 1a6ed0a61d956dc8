/*
 * Gives the optional screen hooks empty bodies, so a derived state overrides just those it needs;
 * the null state meets the required ones by doing nothing.
 */
#include "application/applicationstate.h"

CApplicationState::~CApplicationState() = default;

void CApplicationState::OnEntered()
{
}

void CApplicationState::OnRequest( int )
{
}

void CApplicationState::OnKeyMessage( uint32_t, uintptr_t )
{
}

void CNullApplicationState::Update()
{
}

void CNullApplicationState::SetInputDevices( CMouse*, CKeyboard* )
{
}

void CNullApplicationState::Enter()
{
}

void CNullApplicationState::Leave()
{
}

CApplicationListener::~CApplicationListener() = default;
