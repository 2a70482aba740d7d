#pragma once
// What every fuzz target shares: a check that stops the run with a message when a promise of
// the code under test is broken (libFuzzer keeps the input that did it).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

// A name buffer of `size` bytes holds a terminator within it.
inline bool terminated_within(const char* s, size_t size) {
    return s && std::memchr(s, '\0', size) != nullptr;
}
