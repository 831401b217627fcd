// The three white-balance sliders over the project's two stored components: red and blue are
// kept, green is what makes the three sum to 0.
#pragma once

#include <wx/string.h>

class TbqLockableObservable;

// userValue: 0 red, 1 green, 2 blue; object: the project.
void GetWhiteBalanceComponent(void* userData, int userValue, TbqLockableObservable* object, double& value);
// Moves the chosen component to value and shares the difference between the other two; always
// succeeds.
bool SetWhiteBalanceComponent(void* userData, int userValue, TbqLockableObservable* object, double value,
                              wxString& error);
