// The limits of a fuzz build. It holds every reader to a small picture and every memory block
// to a few times the largest input, so that no input costs more than a few MB and the fuzzer
// keeps its pace; every other build keeps the full limits. SPLASHWND_FUZZ_LIMITS is defined by
// the fuzz build alone.
#pragma once

#include <cstdint>

namespace bytes
{

#ifdef SPLASHWND_FUZZ_LIMITS
inline constexpr bool kFuzzLimits = true;
#else
inline constexpr bool kFuzzLimits = false;
#endif

// limit, or in a fuzz build the smaller of it and fuzzLimit.
constexpr std::uint64_t FuzzLimited(std::uint64_t limit, std::uint64_t fuzzLimit)
{
    return kFuzzLimits && limit > fuzzLimit ? fuzzLimit : limit;
}

// The pixels of the largest picture a fuzz build makes: 256 x 256, a few milliseconds' work
// under the sanitizers.
inline constexpr std::uint64_t kFuzzPicturePixels = std::uint64_t{1} << 16;

constexpr std::uint64_t PictureLimit(std::uint64_t limit)
{
    return FuzzLimited(limit, kFuzzPicturePixels);
}

} // namespace bytes
