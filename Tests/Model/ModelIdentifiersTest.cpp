/*
 * Pins down the small value types that stored projects and messages depend on: generated ids, enum
 * numbers and their tokens, timecode arithmetic, stem labels with their colours, and the standard
 * folder table. Most tests walk a local table of rows and compare both directions of a conversion,
 * so a changed number, token or order shows up as one named row. Out-of-range input gets as much
 * attention as valid input, because the conversions answer it with a fallback value or an empty
 * optional. The tests share no state, and the folder colours checked at the end are the stem
 * colours checked before them.
 */
#include "Model/ChannelsFormat.h"
#include "Model/GroupFolder.h"
#include "Model/StemType.h"
#include "Model/Timecode.h"
#include "Model/TrackStates.h"
#include "Model/TrackType.h"
#include "Model/Uuid.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace
{
/** 36 characters, dashes at 9, 14, 19 and 24 (1-based), "4" at 15, one of "89ab" at 20,
    lower-case hexadecimal everywhere else. */
::testing::AssertionResult isVersion4Id (const juce::String& id)
{
    // The length is checked first, so the loop below can index all 36 positions without running
    // off a short id.
    if (id.length() != 36)
        return ::testing::AssertionFailure() << id << " has " << id.length() << " characters";

    for (int i = 0; i < 36; ++i)
    {
        // The index is 0-based, one less than the positions in the comment above: the dash at
        // position 9 is i == 8.
        const auto c = id[i];
        const bool ok = (i == 8 || i == 13 || i == 18 || i == 23) ? c == '-'
                        : i == 14                                 ? c == '4'
                        : i == 19                                 ? juce::String ("89ab").containsChar (c)
                                                                  : juce::String ("0123456789abcdef").containsChar (c);
        if (! ok)
            return ::testing::AssertionFailure() << id << " has an unexpected character at position " << (i + 1);
    }
    return ::testing::AssertionSuccess();
}
} // namespace

//==============================================================================
TEST (Uuid, EveryIdHasTheVersion4Form)
{
    // Collecting the ids in a set makes a repeat visible: a duplicate is not inserted again, so
    // the final size would fall below 5000.
    std::unordered_set<juce::String> seen;
    for (int i = 0; i < 5000; ++i)
    {
        const auto id = uuid::generate_uuid_v4();
        ASSERT_TRUE (isVersion4Id (id));
        seen.insert (id);
    }
    EXPECT_EQ (seen.size(), 5000u);
}

TEST (Uuid, VariantDigitTakesAllFourValues)
{
    // Index 19 is the digit limited to 8, 9, a or b. If the four are equally likely, the chance
    // that 500 ids miss one of them is about 4 * 0.75^500, below 1e-60, so a failure points at the
    // generator and not at bad luck.
    std::unordered_set<juce::juce_wchar> variants;
    for (int i = 0; i < 500; ++i)
        variants.insert (uuid::generate_uuid_v4()[19]);
    EXPECT_EQ (variants.size(), 4u);
}

TEST (Uuid, IdsFromEightThreadsAreDistinctAndWellFormed)
{
    constexpr int numThreads = 8;
    constexpr int idsPerThread = 4000;
    // Sized before any thread starts and not resized afterwards, so the reference each thread
    // takes to its own element stays valid and no two threads write to the same vector.
    std::vector<std::vector<juce::String>> perThread (numThreads);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [&ids = perThread[(size_t) t]]
            {
                ids.reserve (idsPerThread);
                for (int i = 0; i < idsPerThread; ++i)
                    ids.push_back (uuid::generate_uuid_v4());
            });
    // The vectors are read only after every thread has joined. That makes the plain reads below
    // free of data races, and it keeps the fatal assertions on the main thread.
    for (auto& thread : threads)
        thread.join();

    std::unordered_set<juce::String> all;
    for (const auto& ids : perThread)
        for (const auto& id : ids)
        {
            ASSERT_TRUE (isVersion4Id (id));
            all.insert (id);
        }
    // 8 * 4000 = 32000 ids must remain. Two threads that started from the same generator state
    // would produce repeats and a smaller set.
    EXPECT_EQ (all.size(), (size_t) numThreads * idsPerThread);
}

//==============================================================================
TEST (ChannelsFormat, TokensAndChannelCounts)
{
    // The value is a plain int and not the enumerator, so reordering the enum fails here even if
    // tokens and counts move along with it.
    const struct
    {
        int value;
        const char* token;
        int channels;
    } rows[] = {{0, "Mono", 1},     {1, "Stereo", 2},  {2, "LCR", 3},       {3, "Quad", 4},
                {4, "FiveZero", 5}, {5, "FiveOne", 6}, {6, "SevenZero", 7}, {7, "SevenOne", 8}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.token);
        const auto format = (ChannelsFormat) row.value;
        EXPECT_EQ (ChannelsFormatToToken (format), row.token);
        EXPECT_EQ (getChannelCount (format), row.channels);
        // Comparing the optional with a plain value also fails when the optional is empty, so no
        // separate has_value check is needed.
        EXPECT_EQ (ChannelsFormatFromToken (row.token), format);
    }
}

TEST (ChannelsFormat, OutOfRangeValuesAndUnknownTokens)
{
    EXPECT_EQ (sizeof (ChannelsFormat), 1u);
    // The two fallbacks differ: a value past the last format yields the token \"Mono\" but a
    // channel count of 0, so a caller cannot derive one from the other.
    EXPECT_EQ (ChannelsFormatToToken ((ChannelsFormat) 8), "Mono");
    EXPECT_EQ (ChannelsFormatToToken ((ChannelsFormat) 255), "Mono");
    EXPECT_EQ (getChannelCount ((ChannelsFormat) 8), 0);

    // Token matching is exact. A different case or a trailing space gives no value instead of a
    // near match.
    EXPECT_FALSE (ChannelsFormatFromToken ("stereo").has_value());
    EXPECT_FALSE (ChannelsFormatFromToken ("").has_value());
    EXPECT_FALSE (ChannelsFormatFromToken ("Stereo ").has_value());
    EXPECT_EQ (ChannelsFormatFromToken ("SevenOne"), ChannelsFormat::SevenOne);
}

TEST (TrackType, TokensRoundTripAndUnknownAboveFive)
{
    // The index in this array is the enum value, so the order of the strings is part of what is
    // checked. \"Unknown\" is a real value, 6, and converts back like the others.
    const char* tokens[] = {"Audio", "Record", "Aux", "AuxBus", "Folder", "GroupFolder", "Unknown"};
    for (int value = 0; value < 7; ++value)
    {
        SCOPED_TRACE (tokens[value]);
        EXPECT_EQ (TrackTypeToToken ((TrackType) value), tokens[value]);
        EXPECT_EQ (TrackTypeFromToken (tokens[value]), (TrackType) value);
    }

    EXPECT_EQ (sizeof (TrackType), 4u);
    // 42 shares its token with the real value 6, so going through the token turns an out-of-range
    // number into 6.
    EXPECT_EQ (TrackTypeToToken ((TrackType) 42), "Unknown");
    EXPECT_FALSE (TrackTypeFromToken ("audio").has_value());
}

TEST (TrackStates, KeepTheirStoredNumbers)
{
    // Checked at compile time: a changed underlying type stops the build before any test runs.
    static_assert (sizeof (TrackArmState) == 4 && sizeof (TrackInputMonitoringState) == 4);
    static_assert (sizeof (TrackSoloState) == 4 && sizeof (TrackMuteState) == 4);

    EXPECT_EQ ((int) TrackArmState::Armed, 1);
    EXPECT_EQ ((int) TrackInputMonitoringState::On, 1);
    EXPECT_EQ ((int) TrackSoloState::Soloed, 1);
    EXPECT_EQ ((int) TrackSoloState::SoloSafe, 2);
    EXPECT_EQ ((int) TrackMuteState::MutedBySolo, 1);
    EXPECT_EQ ((int) TrackMuteState::MutedByUser, 2);
}

//==============================================================================
TEST (Timecode, ParsesDigitsAsHoursMinutesSecondsFrames)
{
    // At 48000 Hz and 25 fps a frame is 1920 samples. \"1:2:3:4\" leaves the digits 1234, padded
    // to 00001234, which reads as 12 s and 34 frames. \"123456789\" keeps 23456789: 23 h, 45 min,
    // 67 s, 89 frames. At 29.97 fps a single frame is 1601.6 samples and rounds to 1602.
    const struct
    {
        const char* text;
        double sampleRate;
        double frameRate;
        int64_t expected;
    } rows[] = {
        {"01:00:00:00", 48000.0, 25.0, 3600LL * 48000},
        {"00:00:00:12", 48000.0, 24.0, 24000},
        // Separators are not interpreted: the digits are padded on the left.
        {"1:2:3:4", 48000.0, 25.0, 12 * 48000 + 34 * 1920},
        {"00:00:12:34", 48000.0, 25.0, 12 * 48000 + 34 * 1920},
        // Only the last eight digits count; no field is validated (67 s, 89 frames).
        {"123456789", 48000.0, 25.0, (23LL * 3600 + 45 * 60 + 67) * 48000 + 89 * 1920},
        {"tc 00-00-01-00 end", 44100.0, 30.0, 44100},
        {"5", 48000.0, 25.0, 5 * 1920},
        // Halves round away from zero: 1 frame at 4 fps and 2 Hz is 0.5 samples.
        {"00:00:00:01", 2.0, 4.0, 1},
        {"00:00:00:03", 2.0, 4.0, 2},
        {"00:00:01:00", 48000.0, 29.97, 48000},
        {"00:00:00:01", 48000.0, 29.97, 1602},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        const auto samples = Timecode::parseTimecodeToSamples (row.text, row.sampleRate, row.frameRate);
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE (samples.has_value());
        EXPECT_EQ (*samples, row.expected);
    }

    EXPECT_EQ (Timecode::parseTimecodeToSamples ("01:00:00:00", 48000.0, 25.0), 172800000);
}

TEST (Timecode, EmptyWithoutDigitsOrWithoutPositiveRates)
{
    // Text without digits gives an empty result and not sample 0, which would be a valid position.
    EXPECT_FALSE (Timecode::parseTimecodeToSamples ("", 48000.0, 25.0).has_value());
    EXPECT_FALSE (Timecode::parseTimecodeToSamples ("::", 48000.0, 25.0).has_value());
    EXPECT_FALSE (Timecode::parseTimecodeToSamples ("one hour", 48000.0, 25.0).has_value());
    // Both rates must be above zero. The text is valid in these four calls, so the rate alone
    // causes the empty result.
    EXPECT_FALSE (Timecode::parseTimecodeToSamples ("01:00:00:00", 48000.0, 0.0).has_value());
    EXPECT_FALSE (Timecode::parseTimecodeToSamples ("01:00:00:00", 48000.0, -25.0).has_value());
    EXPECT_FALSE (Timecode::parseTimecodeToSamples ("01:00:00:00", 0.0, 25.0).has_value());
    EXPECT_FALSE (Timecode::parseTimecodeToSamples ("01:00:00:00", -48000.0, 25.0).has_value());
}

TEST (Timecode, ConvertsBetweenSamplesAndFramesAtTheGivenRates)
{
    using R = Timecode::FrameRounding;
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // The frame is samples * frameRate / sampleRate. 1999 * 24 / 48000 = 0.9995, so down gives 0
    // and nearest gives 1. For -1 the result is -0.0005, which floors to -1 but rounds to 0; -1000
    // is exactly -0.5 and gives -1 both ways. The last row would need about 9.2e21 frames, far
    // beyond int64_t.
    const struct
    {
        int64_t samples;
        Timecode::Rates rates;
        std::optional<int64_t> down, nearest;
    } rows[] = {
        {0, {48000.0, 24.0}, 0, 0},
        {1999, {48000.0, 24.0}, 0, 1},
        {2000, {48000.0, 24.0}, 1, 1},
        {44099, {44100.0, 24.0}, 23, 24},
        // Before the timeline start frames are floored, and halves round away from zero.
        {-1, {48000.0, 24.0}, -1, 0},
        {-1000, {48000.0, 24.0}, -1, -1},
        // No rate, or a frame that does not fit in 64 bits.
        {48000, {0.0, 24.0}, {}, {}},
        {48000, {48000.0, -24.0}, {}, {}},
        {48000, {nan, 24.0}, {}, {}},
        {std::numeric_limits<int64_t>::max(), {1.0, 1000.0}, {}, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.samples);
        // Two empty optionals compare equal, so the rows without a result go through the same two
        // checks.
        EXPECT_EQ (Timecode::samplesToFrames (row.samples, row.rates, R::down), row.down);
        EXPECT_EQ (Timecode::samplesToFrames (row.samples, row.rates, R::nearest), row.nearest);
    }

    EXPECT_EQ (Timecode::framesToSamples (1, {44100.0, 24.0}), 1838); // 1837.5, half away
    EXPECT_EQ (Timecode::framesToSamples (-1, {44100.0, 24.0}), -1838);
    EXPECT_EQ (Timecode::framesToSamples (1, {48000.0, 29.97}), 1602);
    EXPECT_EQ (Timecode::framesToSamples (25, {96000.0, 25.0}), 96000);
    EXPECT_FALSE (Timecode::framesToSamples (1, {48000.0, 0.0}).has_value());
    // 48000 / 1.0e-30 is 4.8e34 samples. The rate is positive, yet the result does not fit in 64
    // bits and comes back empty.
    EXPECT_FALSE (Timecode::framesToSamples (1, {48000.0, 1.0e-30}).has_value());
}

//==============================================================================
TEST (StemType, LabelsIdentifiersAndDefaultColours)
{
    // Row order is the expected order of kAllStemTypes. The identifier cannot be derived from the
    // label: \"Voice-over\" goes with \"workspace\".
    const struct
    {
        StemType stem;
        const char* label;
        const char* identifier;
        juce::uint32 argb;
    } rows[] = {
        {StemType::Dial, "Dial", "dial", 0xff00cc66},
        {StemType::ADR, "ADR", "adr", 0xffd89b00},
        {StemType::VoiceOver, "Voice-over", "workspace", 0xffff6e52},
        {StemType::Foley, "Foley", "foley", 0xff00bfff},
        {StemType::Ambience, "Ambience", "ambience", 0xffd16bff},
        {StemType::Effects, "Effects", "effects", 0xffff6382},
        {StemType::Music, "Music", "music", 0xff4c8cff},
    };

    // Fatal, because the loop uses one index for both arrays and a longer kAllStemTypes would read
    // past the rows.
    ASSERT_EQ (kAllStemTypes.size(), std::size (rows));
    for (size_t i = 0; i < kAllStemTypes.size(); ++i)
        EXPECT_EQ (kAllStemTypes[i], rows[i].stem);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);
        EXPECT_EQ (stemTypeLabel (row.stem), row.label);
        EXPECT_EQ (stemTypeIdentifier (row.stem), juce::Identifier (row.identifier));
        EXPECT_EQ (defaultStemColor (row.stem).getARGB(), row.argb);
    }
    EXPECT_EQ (sizeof (StemType), 4u);
}

TEST (StemType, OutOfRangeIsUnknownAndRed)
{
    // 7 is the first number past the seven types, and -1 covers a negative value that an upper
    // bound alone would let through.
    for (const auto value : {7, -1, 1000})
    {
        SCOPED_TRACE (value);
        const auto stem = (StemType) value;
        EXPECT_TRUE (stemTypeLabel (stem).isEmpty());
        EXPECT_EQ (stemTypeIdentifier (stem), juce::Identifier ("unknown"));
        EXPECT_EQ (defaultStemColor (stem).getARGB(), 0xffff0000u);
    }
}

//==============================================================================
TEST (GroupFolder, StandardTableInOrder)
{
    // The stem decides the folder's colour and does not follow from the name: \"FX\" is named
    // Effects but uses the Foley stem, while \"SD\" uses Effects.
    const struct
    {
        const char* key;
        const char* name;
        const char* description;
        StemType stem;
    } rows[] = {
        {"DIR", "Direct", "On-screen dialogue and narration", StemType::Dial},
        {"BRT", "Backgrounds", "Background and walla recordings", StemType::ADR},
        {"AMB", "Ambience", "Environmental atmosphere and tone", StemType::Ambience},
        {"FX", "Effects", "Sound effects and foley", StemType::Foley},
        {"SD", "Sound Design", "Designed and processed sounds", StemType::Effects},
        {"MUS", "Music", "Score and licensed music", StemType::Music},
        {"WORK", "Work", "Work-in-progress and scratch tracks", StemType::VoiceOver},
    };

    const auto& folders = getStandardGroupFolders();
    ASSERT_EQ (folders.size(), std::size (rows));
    for (size_t i = 0; i < folders.size(); ++i)
    {
        SCOPED_TRACE (rows[i].key);
        EXPECT_EQ (folders[i].key, rows[i].key);
        EXPECT_EQ (folders[i].code, rows[i].key);
        EXPECT_EQ (folders[i].name, rows[i].name);
        EXPECT_EQ (folders[i].description, rows[i].description);
        EXPECT_EQ (folders[i].stem, rows[i].stem);
        // Compares addresses, not contents: the lookup must return a pointer into the shared table
        // and not to a copy.
        EXPECT_EQ (findGroupFolderByKey (rows[i].key), &folders[i]);
    }

    // A second call returns the same object, which keeps pointers from the lookup comparable with
    // entries of the table.
    EXPECT_EQ (&getStandardGroupFolders(), &folders);
}

TEST (GroupFolder, LookupIsExactAndColourFallsBackToDial)
{
    EXPECT_EQ (findGroupFolderByKey ("dir"), nullptr);
    EXPECT_EQ (findGroupFolderByKey (""), nullptr);
    EXPECT_EQ (findGroupFolderByKey ("FX "), nullptr);

    // The colour goes from key to folder to stem: \"FX\" has the Foley stem and so 0xff00bfff. The
    // key \"fx\" finds no folder, since case counts, and gets the Dial colour 0xff00cc66.
    EXPECT_EQ (getGroupFolderColour ("FX").getARGB(), 0xff00bfffu);
    EXPECT_EQ (getGroupFolderColour ("WORK").getARGB(), 0xffff6e52u);
    EXPECT_EQ (getGroupFolderColour ("").getARGB(), 0xff00cc66u);
    EXPECT_EQ (getGroupFolderColour ("fx").getARGB(), 0xff00cc66u);
}
