#pragma once

#include "KolmarBaseExport.h"

#include <cstdint>
#include <memory>

// The process's one source of randomness. It is seeded once per process from std::random_device; tests and
// benchmarks replace it (or reseed it) to get the same draws on every run.
class TkoRandomSource
{
public:
    virtual ~TkoRandomSource() = default;
    // A uniformly drawn integer with aFrom <= value < aTo; aFrom when the range is empty.
    virtual int32_t Next(int32_t aFrom, int32_t aTo) = 0;
};

// The source in use.
KOLMARBASE_EXPORT TkoRandomSource &koRandomSource();
// Shorthand for koRandomSource().Next(aFrom, aTo).
KOLMARBASE_EXPORT int32_t koRandom(int32_t aFrom, int32_t aTo);
// Puts a fresh source seeded with aSeed in place of the current one.
KOLMARBASE_EXPORT void koRandomSeed(uint64_t aSeed);
// Puts aSource in place of the current one and returns the one it replaces; nullptr restores a fresh
// source seeded from std::random_device.
KOLMARBASE_EXPORT std::unique_ptr<TkoRandomSource> koReplaceRandomSource(std::unique_ptr<TkoRandomSource> aSource);
