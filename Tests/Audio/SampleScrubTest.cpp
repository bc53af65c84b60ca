#include "Audio/SampleScrub.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float largest = std::numeric_limits<float>::max();
constexpr float denormal = 1.0e-40f;
constexpr int kindsOfSample = 13;

/** Compares bits, so that -0 and NaN are told apart from 0. */
void expectSameSample (float actual, float expected, const char* what, int index)
{
    EXPECT_EQ (std::bit_cast<uint32_t> (actual), std::bit_cast<uint32_t> (expected))
        << what << " sample " << index << ": " << actual << " instead of " << expected;
}
} // namespace

TEST (SampleScrub, EachRuleMapsEveryKindOfSampleOnEveryChannel)
{
    // Long enough for the four-at-a-time check and its tail; every kind in both.
    const float in[] = {0.25f, notANumber, inf, -inf, denormal, -denormal, 3.4e38f, -0.5f, 0.0f,
                        0.125f, -notANumber, inf, denormal};
    constexpr int n = kindsOfSample;
    struct Row
    {
        const char* name;
        float expected[kindsOfSample];
    };
    const Row toZero {"input rule", {0.25f, 0.0f, 0.0f, 0.0f, denormal, -denormal, 3.4e38f, -0.5f, 0.0f,
                                     0.125f, 0.0f, 0.0f, denormal}};
    const Row output {"output rule", {0.25f, 0.0f, largest, -largest, 0.0f, 0.0f, 3.4e38f, -0.5f, 0.0f,
                                      0.125f, 0.0f, largest, 0.0f}};

    for (const auto* row : {&toZero, &output})
    {
        juce::AudioBuffer<float> buffer (3, n);
        for (int c = 0; c < 3; ++c)
            buffer.copyFrom (c, 0, in, n);

        if (row == &toZero)
            samplescrub::scrubInvalid (buffer, 3, samplescrub::Infinities::toZero);
        else
            samplescrub::scrubForOutput (buffer);

        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i)
                expectSameSample (buffer.getSample (c, i), row->expected[i], row->name, i);
    }
}

// The check reads several samples at a time (sixteen, then eight where the processor has
// no wider registers, then one): an outside sample alone in any position, in any of the
// three parts, is found.
TEST (SampleScrub, AnOutsideSampleAloneIsFoundInEveryPosition)
{
    constexpr int n = 29;
    const float smallestNormal = std::numeric_limits<float>::min();
    // Around the edges of each range: the largest denormal and the largest finite sample stay
    // or go as the rule says, their neighbours inside the valid range always stay.
    const struct
    {
        float in, input, output;
    } cases[] {{notANumber, 0.0f, 0.0f},         {-inf, 0.0f, -largest},
               {largest, largest, largest},      {smallestNormal * 0.5f, smallestNormal * 0.5f, 0.0f},
               {-denormal, -denormal, 0.0f},     {std::nextafter (smallestNormal, 0.0f), std::nextafter (smallestNormal, 0.0f), 0.0f},
               {smallestNormal, smallestNormal, smallestNormal}, {-0.0f, -0.0f, -0.0f}};

    for (const auto& c : cases)
        for (int position = 0; position < n; ++position)
        {
            juce::AudioBuffer<float> input (1, n), output (1, n);
            for (auto* buffer : {&input, &output})
            {
                juce::FloatVectorOperations::fill (buffer->getWritePointer (0), 0.5f, n);
                buffer->setSample (0, position, c.in);
            }
            samplescrub::scrubInvalid (input, 1, samplescrub::Infinities::toZero);
            samplescrub::scrubForOutput (output);
            expectSameSample (input.getSample (0, position), c.input, "input rule", position);
            expectSameSample (output.getSample (0, position), c.output, "output rule", position);
        }
}

TEST (SampleScrub, OnlyTheNamedChannelsAndNoValidBlockAreTouched)
{
    juce::AudioBuffer<float> buffer (2, 5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5; ++i)
            buffer.setSample (c, i, i == 2 ? notANumber : 0.5f);

    samplescrub::scrubInvalid (buffer, 1, samplescrub::Infinities::clamp);
    EXPECT_EQ (buffer.getSample (0, 2), 0.0f);
    EXPECT_TRUE (std::isnan (buffer.getSample (1, 2)));

    // A block marked clear is left alone, and stays marked.
    juce::AudioBuffer<float> cleared (2, 8);
    cleared.clear();
    samplescrub::scrubForOutput (cleared);
    EXPECT_TRUE (cleared.hasBeenCleared());
}

// A strip meters with the scrub's own read of the block: each peak is what getMagnitude
// gives after the scrub, wherever the loudest sample lies (vector part or tail), whether the
// channel needed a scrub or not; channels past the peaks asked for are not measured.
TEST (SampleScrub, PeaksAreThoseOfTheScrubbedBlockOnEveryChannel)
{
    constexpr float sentinel = -7.0f;
    for (const bool output : {false, true})
        for (int n = 0; n <= 29; ++n)
            for (int loudest = 0; loudest < std::max (n, 1); ++loudest)
            {
                // Channel 0 valid, 1 with an infinity, 2 with a NaN, 3 with a denormal; 4 not measured.
                juce::AudioBuffer<float> buffer (5, n);
                for (int c = 0; c < 5; ++c)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (c, i, (i % 2 == 0 ? 0.25f : -0.125f) * (float) (c + 1));
                if (n > 0)
                {
                    buffer.setSample (0, loudest, -0.875f);
                    buffer.setSample (1, loudest, -inf);
                    buffer.setSample (2, (loudest + 1) % n, notANumber);
                    buffer.setSample (3, loudest, denormal);
                }

                std::array<float, 4> peaks;
                peaks.fill (sentinel);
                if (output)
                    samplescrub::scrubForOutput (buffer, peaks);
                else
                    samplescrub::scrubInvalid (buffer, 5, samplescrub::Infinities::toZero, peaks);

                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ (peaks[(size_t) c], buffer.getMagnitude (c, 0, n))
                        << (output ? "output" : "input") << " rule, channel " << c << ", " << n << " samples, loudest at "
                        << loudest;
            }

    // A block marked clear has peaks of zero, and only as many channels as it holds are written.
    juce::AudioBuffer<float> cleared (2, 8);
    cleared.clear();
    std::array<float, 3> peaks {sentinel, sentinel, sentinel};
    samplescrub::scrubForOutput (cleared, peaks);
    EXPECT_EQ (peaks[0], 0.0f);
    EXPECT_EQ (peaks[1], 0.0f);
    EXPECT_EQ (peaks[2], sentinel);
}
