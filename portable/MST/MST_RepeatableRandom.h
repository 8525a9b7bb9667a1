#ifndef QUARROW_MST_MST_REPEATABLERANDOM_H
#define QUARROW_MST_MST_REPEATABLERANDOM_H

/// A random source for builds that run inside another program (the Python
/// module): the numbers the command line draws from the C library's rand(),
/// which it never seeds, so the sequence that rand() gives after srand(1).
/// A build in memory must give the same result as the command line on every
/// call, also when several builds run at once on different threads, so each
/// thread has a generator of its own, restarted at the start of each build.
///
/// The generator is the C library's additive feedback generator: 31 words
/// seeded by r[0] = 1, r[i] = 16807 r[i - 1] mod (2^31 - 1) for i = 1 .. 30;
/// then every step adds the word three places back into the current one
/// (r[i] = r[i - 31] + r[i - 3] modulo 2^32) and yields its upper 31 bits;
/// the first 310 steps are discarded.

/// Restarts the calling thread's sequence from its first number.
void ResetRepeatableRandom();

/// The calling thread's next number, 0 to 2147483647; a RANDOM_SOURCE.
int RepeatableRandom();

#endif
