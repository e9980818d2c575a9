#pragma once
// The one way a fuzz target reports a broken property: stop at once, in the fuzzer and in
// the replay alike, so that the input is kept as a crash.

#include <cstdio>
#include <cstdlib>

#define KESTREL_FUZZ_CHECK(condition)                                                             \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)
