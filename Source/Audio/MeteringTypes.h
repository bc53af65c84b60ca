#pragma once

#include <array>
#include <cstdint>

// Values exchanged between the processing nodes that measure levels and the meters that
// show them. Plain data; any thread.

/** Where in a track's channel strip a meter listens. */
enum class MeteringTapPoint : uint8_t
{
    Pre = 0, ///< the strip's input, after invalid samples are scrubbed
    Post = 1 ///< the main output, after volume, pan and sends
};

/** Peak levels of one rendered block. */
struct MeteringLevelSnapshot
{
    /** The most channels a meter carries. */
    static constexpr int maxChannels = 8;

    int channelCount = 0;                   ///< 0 to maxChannels
    std::array<float, maxChannels> peak {}; ///< linear peak magnitudes; 0 beyond channelCount
};
