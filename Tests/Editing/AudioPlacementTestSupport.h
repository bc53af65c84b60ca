#pragma once

// For the tests of what puts audio onto tracks (clipboard, import, render results):
// stereo sources whose every sample tells which file and which position it came from, and
// a check of what a track plays, sample by sample on both channels.

#include "EditingTestSupport.h"

#include <cmath>
#include <vector>

namespace placementtest
{
/** The sample a stereo source made by makeStereoSource holds: channel 0 a ramp scaled by
    the file's tag, channel 1 the same at minus half. Exact in a float WAV. */
inline float sourceValue (int tag, int channel, int64_t filePosition)
{
    const auto ramp = (float) ((filePosition % 1000) + 1) / 1000.0f * (float) tag / 8.0f;
    return channel == 0 ? ramp : -0.5f * ramp;
}

inline bool writeStereoSource (const juce::File& file, int tag, int64_t length)
{
    return test::writeFloatWavFile (file, 2, length, 48000.0,
                                    [tag] (int c, juce::int64 i) { return sourceValue (tag, c, i); });
}

/** One clip as heard: session [start, end) plays file positions from fileStart of the
    source with the tag. */
struct Heard
{
    int64_t start = 0;
    int64_t end = 0;
    int64_t fileStart = 0;
    int tag = 0;
};

/** Renders [0, length) of the track without clip gain and compares every sample of both
    channels with the expected pieces (silence elsewhere). Clips must carry no fades. */
inline void expectTrackPlays (const AudioTrack& track, int64_t length, const std::vector<Heard>& pieces)
{
    juce::AudioBuffer<float> output (2, (int) length);
    track.renderInto (output, 0, false);

    int mismatches = 0;
    for (int64_t s = 0; s < length && mismatches < 5; ++s)
        for (int c = 0; c < 2; ++c)
        {
            float expected = 0.0f;
            for (const auto& piece : pieces)
                if (s >= piece.start && s < piece.end)
                    expected = sourceValue (piece.tag, c, piece.fileStart + (s - piece.start));

            const auto actual = output.getSample (c, (int) s);
            if (std::abs (actual - expected) > 1.0e-6f)
            {
                ADD_FAILURE() << "sample " << s << " channel " << c << ": " << actual << " instead of " << expected;
                ++mismatches;
            }
        }
}
} // namespace placementtest
