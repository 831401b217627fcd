// Random numbers of the system: its own 15-bit generator, started from the tick count.
#pragma once

// Restarts the calling thread's generator from the millisecond tick count (start-up).
void RandomizeSeed();

// A random integer in 0..n-1 (n at least 1) from two draws of the generator.
int RandomInt(int n);

// trunc((first * 32767 + second) * n / 32767^2) in double precision, at most n - 1; first
// and second are draws in 0..32767.
int RandomIntFromDraws(int first, int second, int n);
