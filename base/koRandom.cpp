/*
 * Implements the process-wide random source as a 64-bit Mersenne Twister that is created lazily,
 * the first time it is used, with a seed from std::random_device.
 */
#include "koRandom.h"

#include <random>

namespace {

class TkoMersenneSource final : public TkoRandomSource
{
public:
    explicit TkoMersenneSource(uint64_t aSeed) : m_engine(aSeed) {}

    int32_t Next(int32_t aFrom, int32_t aTo) override
    {
        // A reversed range returns aFrom as well, so Next(5, 3) gives 5.
        if (aTo <= aFrom)
            return aFrom;
        // The distribution bounds are inclusive, hence aTo - 1: Next(1, 7) draws one of 1 to 6.
        return std::uniform_int_distribution<int32_t>(aFrom, aTo - 1)(m_engine);
    }

private:
    std::mt19937_64 m_engine;
};

uint64_t deviceSeed()
{
    std::random_device device;
    // Combines two 32-bit draws into one 64-bit seed.
    return (uint64_t(device()) << 32) ^ device();
}

std::unique_ptr<TkoRandomSource> &currentSource()
{
    static std::unique_ptr<TkoRandomSource> source = std::make_unique<TkoMersenneSource>(deviceSeed());
    return source;
}

} // namespace

TkoRandomSource &koRandomSource()
{
    return *currentSource();
}

int32_t koRandom(int32_t aFrom, int32_t aTo)
{
    return currentSource()->Next(aFrom, aTo);
}

void koRandomSeed(uint64_t aSeed)
{
    currentSource() = std::make_unique<TkoMersenneSource>(aSeed);
}

std::unique_ptr<TkoRandomSource> koReplaceRandomSource(std::unique_ptr<TkoRandomSource> aSource)
{
    if (!aSource)
        aSource = std::make_unique<TkoMersenneSource>(deviceSeed());
    // After the swap, aSource holds the previous source, which passes to the caller.
    std::swap(currentSource(), aSource);
    return aSource;
}
