/*
 * Checks which built-in parameters a track is offered and how each one is described. String keys
 * tie the parts together: the policy turns a track type, a track format and a project format into
 * an ordered key list, a fixed table gives a key its name, range and default, and the provider's
 * definitions carry the table's values in the policy's order. Send volume keys are built and
 * recognised by their text and have no table row. The table is a single shared object, so some
 * tests compare addresses rather than values.
 */
#include "Automation/NativeParameterProvider.h"
#include "Automation/NativeParamDef.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/TrackParameterPolicy.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Keys = std::vector<juce::String>;

// Vector equality compares element by element, so these lists fix the order of the keys as well as
// their presence.
const Keys volumeMute {"native.volume", "native.mute"};
const Keys volumeMutePan {"native.volume", "native.mute", "native.pan"};
const Keys volumeMutePanWidth {"native.volume", "native.mute", "native.pan", "native.width"};

// The project format defaults to stereo, so a test that leaves it out varies the track alone.
TrackParameterContext context (TrackType type, ChannelsFormat format, ChannelsFormat project = ChannelsFormat::Stereo)
{
    return {type, format, project};
}
} // namespace

TEST (NativeParameterKeys, Constants)
{
    EXPECT_EQ (NativeParameterKeys::volume, "native.volume");
    EXPECT_EQ (NativeParameterKeys::pan, "native.pan");
    EXPECT_EQ (NativeParameterKeys::width, "native.width");
    EXPECT_EQ (NativeParameterKeys::mute, "native.mute");
}

TEST (NativeParameterKeys, SendVolumeKeysAreBuiltAndRecognisedByPrefixAndSuffix)
{
    EXPECT_EQ (NativeParameterKeys::sendVolume ("bus-7"), "native.send.bus-7.volume");
    EXPECT_TRUE (NativeParameterKeys::isSendVolume ("native.send.bus-7.volume"));
    EXPECT_FALSE (NativeParameterKeys::isSendVolume ("native.volume"));
    EXPECT_FALSE (NativeParameterKeys::isSendVolume ("native.send.bus-7.pan"));
    EXPECT_FALSE (NativeParameterKeys::isSendVolume ("send.bus-7.volume"));

    // Texts shorter than the prefix or the suffix, and one where they share the dot.
    EXPECT_FALSE (NativeParameterKeys::isSendVolume (""));
    EXPECT_FALSE (NativeParameterKeys::isSendVolume (".volume"));
    EXPECT_FALSE (NativeParameterKeys::isSendVolume ("native.send."));
    // The prefix "native.send." has 12 characters and the suffix ".volume" has 7, yet this text
    // has only 18 because one dot serves both. It must still be accepted, so a check that demands
    // at least 19 characters would break this case.
    EXPECT_TRUE (NativeParameterKeys::isSendVolume ("native.send.volume"));

    // The bytes c3 bc are one UTF-8 character, hence the explicit CharPointer_UTF8: a plain char
    // pointer given to juce::String is meant for ASCII. The hex escape ends before the "s", which
    // is not a hex digit.
    const auto unicodeId = juce::String (juce::CharPointer_UTF8 ("b\xc3\xbcs"));
    EXPECT_EQ (NativeParameterKeys::sendVolume (unicodeId), "native.send." + unicodeId + ".volume");
    EXPECT_TRUE (NativeParameterKeys::isSendVolume (NativeParameterKeys::sendVolume (unicodeId)));
}

TEST (NativeParamDef, TableRowsInOrder)
{
    const auto& defs = allNativeParamDefs();
    // Fatal on purpose: the loop below runs to defs.size() but also indexes expected, which has
    // four rows, so a longer table would read past its end.
    ASSERT_EQ (defs.size(), 4u);

    struct Row
    {
        const char* key;
        const char* name;
        float start, end, defaultValue;
    };
    const Row expected[] = {
        {"native.volume", "Volume", -144.0f, 12.0f, 0.0f},
        {"native.pan", "Pan", -1.0f, 1.0f, 0.0f},
        {"native.width", "Width", 0.0f, 1.0f, 1.0f},
        {"native.mute", "Mute", 0.0f, 1.0f, 1.0f},
    };
    for (size_t i = 0; i < defs.size(); ++i)
    {
        SCOPED_TRACE (expected[i].key);
        EXPECT_EQ (defs[i].key, expected[i].key);
        EXPECT_EQ (defs[i].displayName, expected[i].name);
        EXPECT_EQ (defs[i].rangeStart, expected[i].start);
        EXPECT_EQ (defs[i].rangeEnd, expected[i].end);
        EXPECT_EQ (defs[i].defaultValue, expected[i].defaultValue);
        // Compares addresses: the lookup must return the table's own element, not a copy, so the
        // pointer stays usable as long as the table does.
        EXPECT_EQ (findNativeParamDef (expected[i].key), &defs[i]);
    }
}

// Lookup needs the exact, case-sensitive key. A well-formed send volume key also gives null, so
// callers must handle null even for keys that isSendVolume accepts.
TEST (NativeParamDef, FindReturnsNullForOtherKeys)
{
    EXPECT_EQ (findNativeParamDef (NativeParameterKeys::sendVolume ("t2")), nullptr);
    EXPECT_EQ (findNativeParamDef ("Native.Volume"), nullptr);
    EXPECT_EQ (findNativeParamDef ("volume"), nullptr);
    EXPECT_EQ (findNativeParamDef (""), nullptr);
}

TEST (NativeParamDef, TableIsBuiltOnceAcrossThreads)
{
    // Each thread writes only its own slot, so the array needs no lock, and the joins finish
    // before any slot is read. Slots start as null, which could not match the table's address.
    const std::vector<NativeParamDef>* seen[4] {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &allNativeParamDefs(); });
    for (auto& thread : threads)
        thread.join();

    for (const auto* table : seen)
        EXPECT_EQ (table, &allNativeParamDefs());
}

TEST (TrackParameterPolicy, StereoProjectByTrackFormat)
{
    struct Case
    {
        ChannelsFormat format;
        // A reference is enough here because the lists are namespace constants that outlive the
        // cases.
        const Keys& expected;
    };
    const Case cases[] = {
        {ChannelsFormat::Stereo, volumeMutePanWidth},
        {ChannelsFormat::Mono, volumeMutePan},
        {ChannelsFormat::LCR, volumeMute},
        {ChannelsFormat::Quad, volumeMute},
        {ChannelsFormat::FiveZero, volumeMute},
        {ChannelsFormat::FiveOne, volumeMute},
        {ChannelsFormat::SevenZero, volumeMute},
        {ChannelsFormat::SevenOne, volumeMute},
    };
    for (const auto& c : cases)
        EXPECT_EQ (TrackParameterPolicy::getNativeParameterKeys (context (TrackType::Audio, c.format)), c.expected)
            << "format " << ChannelsFormatToToken (c.format);
}

TEST (TrackParameterPolicy, EverySetTrackTypeFollowsTheFormat)
{
    // With the project left at stereo, the track type makes no difference among these six: a
    // stereo track gets four keys and a mono track three, losing only width.
    for (auto type : {TrackType::Audio, TrackType::Record, TrackType::Aux, TrackType::AuxBus, TrackType::Folder,
                      TrackType::GroupFolder})
    {
        EXPECT_EQ (TrackParameterPolicy::getNativeParameterKeys (context (type, ChannelsFormat::Stereo)),
                   volumeMutePanWidth)
            << TrackTypeToToken (type);
        EXPECT_EQ (TrackParameterPolicy::getNativeParameterKeys (context (type, ChannelsFormat::Mono)), volumeMutePan)
            << TrackTypeToToken (type);
    }
}

TEST (TrackParameterPolicy, UnsetTrackTypeGetsVolumeAndMuteOnly)
{
    EXPECT_EQ (TrackParameterPolicy::getNativeParameterKeys (context (TrackType::Unknown, ChannelsFormat::Stereo)),
               volumeMute);
    // The cast makes a value outside the named types used above. It must fall back to the short
    // list even though a stereo track in a stereo project would otherwise get pan and width.
    EXPECT_EQ (TrackParameterPolicy::getNativeParameterKeys (context ((TrackType) 9, ChannelsFormat::Stereo)),
               volumeMute);
}

TEST (TrackParameterPolicy, NonStereoProjectGivesVolumeAndMuteOnly)
{
    // Four project formats times three track formats give 12 combinations. The project format
    // overrides the track's: even a mono track in a mono project gets no pan.
    for (auto project : {ChannelsFormat::Mono, ChannelsFormat::LCR, ChannelsFormat::FiveOne, ChannelsFormat::SevenOne})
        for (auto format : {ChannelsFormat::Mono, ChannelsFormat::Stereo, ChannelsFormat::FiveOne})
            EXPECT_EQ (TrackParameterPolicy::getNativeParameterKeys (context (TrackType::Audio, format, project)),
                       volumeMute)
                << "project " << ChannelsFormatToToken (project) << ", track " << ChannelsFormatToToken (format);
}

TEST (NativeParameterProvider, DefinitionsFollowTheTable)
{
    // An interval of 0 means no snapping and a skew of 1 means no curve, so the midpoint check
    // further down is plain arithmetic: (-66 + 144) / (12 + 144) = 78 / 156 = 0.5.
    const auto volume = NativeParameterProvider::makeDefinition ("native.volume");
    EXPECT_EQ (volume.key, "native.volume");
    EXPECT_EQ (volume.displayName, "Volume");
    EXPECT_EQ (volume.range.start, -144.0f);
    EXPECT_EQ (volume.range.end, 12.0f);
    EXPECT_EQ (volume.range.interval, 0.0f);
    EXPECT_EQ (volume.range.skew, 1.0f);
    EXPECT_FALSE (volume.range.symmetricSkew);
    EXPECT_EQ (volume.defaultValue, 0.0f);
    EXPECT_FALSE (volume.isDiscrete);

    // No conversion functions: the plain linear proportion.
    EXPECT_FLOAT_EQ (volume.range.convertTo0to1 (-66.0f), 0.5f);

    const auto pan = NativeParameterProvider::makeDefinition ("native.pan");
    EXPECT_EQ (pan.displayName, "Pan");
    EXPECT_EQ (pan.range.start, -1.0f);
    EXPECT_EQ (pan.range.end, 1.0f);
    // Centre pan sits halfway: (0 + 1) / 2 = 0.5, which is exact in floating point, so plain
    // equality is fine.
    EXPECT_EQ (pan.range.convertTo0to1 (0.0f), 0.5f);
    EXPECT_FALSE (pan.isDiscrete);

    const auto width = NativeParameterProvider::makeDefinition ("native.width");
    EXPECT_EQ (width.defaultValue, 1.0f);
    EXPECT_FALSE (width.isDiscrete);
}

TEST (NativeParameterProvider, OnlyMuteIsDiscrete)
{
    const auto mute = NativeParameterProvider::makeDefinition ("native.mute");
    EXPECT_EQ (mute.key, "native.mute");
    EXPECT_EQ (mute.displayName, "Mute");
    EXPECT_TRUE (mute.isDiscrete);
    EXPECT_EQ (mute.defaultValue, 1.0f);

    // Walks the real table instead of a fixed list, so a row added later must be continuous or
    // this expectation has to change with it.
    for (const auto& def : allNativeParamDefs())
        EXPECT_EQ (NativeParameterProvider::makeDefinition (def.key).isDiscrete, def.key == "native.mute") << def.key;
}

TEST (NativeParameterProvider, UnknownKeyGivesEmptyDefinition)
{
    // An unknown key yields a default definition rather than an error. The empty key is what tells
    // a caller that the lookup failed, since the 0 to 1 range alone looks like a real one.
    for (const auto& key : {juce::String ("native.send.t2.volume"), juce::String ("gain"), juce::String()})
    {
        const auto def = NativeParameterProvider::makeDefinition (key);
        EXPECT_TRUE (def.key.isEmpty()) << key;
        EXPECT_TRUE (def.displayName.isEmpty());
        EXPECT_EQ (def.range.start, 0.0f);
        EXPECT_EQ (def.range.end, 1.0f);
        EXPECT_EQ (def.range.interval, 0.0f);
        EXPECT_EQ (def.range.skew, 1.0f);
        EXPECT_EQ (def.defaultValue, 0.0f);
        EXPECT_FALSE (def.isDiscrete);
    }
}

TEST (NativeParameterProvider, TrackParametersInPolicyOrder)
{
    // The result follows the policy, not the table: the table's rows run volume, pan, width, mute,
    // while the list here runs volume, mute, pan, width.
    const auto stereo =
        NativeParameterProvider::getTrackParameters (context (TrackType::Audio, ChannelsFormat::Stereo));
    Keys keys;
    juce::StringArray names;
    for (const auto& def : stereo)
    {
        keys.push_back (def.key);
        names.add (def.displayName);
    }
    EXPECT_EQ (keys, volumeMutePanWidth);
    EXPECT_EQ (names.joinIntoString (","), "Volume,Mute,Pan,Width");

    const auto surround = NativeParameterProvider::getTrackParameters (
        context (TrackType::Aux, ChannelsFormat::Stereo, ChannelsFormat::FiveOne));
    // Stops the test before the indexing below if the list is shorter than two.
    ASSERT_EQ (surround.size(), 2u);
    EXPECT_EQ (surround[0].key, "native.volume");
    EXPECT_EQ (surround[1].key, "native.mute");
}

TEST (NativeParameterProvider, DefaultParameterIsVolumeForEveryTrack)
{
    // Runs 7 type values, 2 project formats and 3 track formats, 42 contexts in all. The default
    // key must not vary with any of them, including those where the policy drops pan and width.
    for (int type = 0; type <= 6; ++type)
        for (auto project : {ChannelsFormat::Stereo, ChannelsFormat::FiveOne})
            for (auto format : {ChannelsFormat::Mono, ChannelsFormat::Stereo, ChannelsFormat::SevenOne})
                EXPECT_EQ (
                    NativeParameterProvider::getDefaultTrackParameterKey (context ((TrackType) type, format, project)),
                    "native.volume");
}
