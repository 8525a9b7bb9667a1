#ifndef QUARROW_MST_MST_RANDOMSOURCE_H
#define QUARROW_MST_MST_RANDOMSOURCE_H

#include <cstdlib>

/// A source of random numbers from 0 to 2147483647 with the interface of the
/// standard library's rand, which every step uses by default (never seeded,
/// so runs repeat). Tests pass their own source.
typedef int (*RANDOM_SOURCE)();

#endif
