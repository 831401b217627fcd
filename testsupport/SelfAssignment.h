// Self-assignment for the tests that check it is harmless.
#pragma once

// Assigns value to itself through its own assignment operator.
template <typename T>
void AssignToItself(T& value)
{
#if defined(__clang__)
#pragma clang diagnostic push
// clang takes an object assigned to itself for a slip; here it is the case under test.
#pragma clang diagnostic ignored "-Wself-assign-overloaded"
#endif
    value = value;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
}
