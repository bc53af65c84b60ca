/*
 * Checks how a parameter index becomes a string key and how a key leads back to its parameter,
 * both by a direct search and through a key table read from a processor. A hand-made processor
 * supplies the awkward cases: a parameter that is not hosted, a repeated ID and an empty one. A
 * real VST3 instance made by the runtime store then shows that the round trip holds for hosted
 * parameters. The direct search and the table are held to the same expected pointers, so the two
 * cannot drift apart.
 */
#include "Audio/PluginParameterKeyResolver.h"
#include "Audio/ParameterOnlyProcessor.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Audio/PluginSearchLocations.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
/** A hosted parameter whose ID is computed on every call, as a hosted VST3 parameter's is. */
class ComputedIdParameter final : public juce::HostedAudioProcessorParameter
{
public:
    explicit ComputedIdParameter (juce::String idIn) : id (std::move (idIn)) {}

    float getValue() const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return "Computed"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
    juce::String getParameterID() const override { return id; }

private:
    float value = 0.0f;
    juce::String id;
};

/** A parameter that is not a hosted parameter at all. */
class PlainParameter final : public juce::AudioProcessorParameter
{
public:
    float getValue() const override { return 0.0f; }
    void setValue (float) override {}
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return "Plain"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
};

/** Parameters: 0 "gain" (stored ID), 1 not hosted, 2 and 3 computed "twin", 4 computed "". */
class ParameterProcessor final : public ParameterOnlyProcessor
{
public:
    ParameterProcessor()
    {
        // addParameter appends and takes ownership, so the order of these calls fixes the indices
        // the tests use. Inserting one in the middle would shift the expectations below.
        addParameter (new juce::AudioParameterFloat (juce::ParameterID {"gain", 1}, "Gain", 0.0f, 1.0f, 0.5f));
        addParameter (new PlainParameter());
        addParameter (new ComputedIdParameter ("twin"));
        addParameter (new ComputedIdParameter ("twin"));
        addParameter (new ComputedIdParameter (""));
    }

    const juce::String getName() const override { return "ParameterProcessor"; }
};

juce::AudioProcessorParameter* at (juce::AudioProcessor& processor, int index)
{
    // Array's operator[] gives a null pointer for an index out of range, so a wrong index shows as
    // a mismatch rather than a crash.
    return processor.getParameters()[index];
}
} // namespace

TEST (PluginParameterKeyResolverTest, ResolvesTheIdsOfHostedParametersOnly)
{
    ParameterProcessor processor;
    EXPECT_EQ (PluginParameterKeyResolver::resolveKey (processor, 0), juce::String ("gain"));
    EXPECT_EQ (PluginParameterKeyResolver::resolveKey (processor, 1), std::nullopt) << "not hosted";
    EXPECT_EQ (PluginParameterKeyResolver::resolveKey (processor, 2), juce::String ("twin"));
    EXPECT_EQ (PluginParameterKeyResolver::resolveKey (processor, 4), std::nullopt) << "empty ID";
    // With five parameters, 5 is one past the last and -1 lies before the first: both give no key.
    EXPECT_EQ (PluginParameterKeyResolver::resolveKey (processor, 5), std::nullopt);
    EXPECT_EQ (PluginParameterKeyResolver::resolveKey (processor, -1), std::nullopt);
}

TEST (PluginParameterKeyResolverTest, FindsTheFirstHostedParameterWithTheKeyDirectlyAndThroughAKeyTable)
{
    ParameterProcessor processor;
    const PluginParameterKeyResolver::KeyTable table (processor);

    struct Case
    {
        const char* key;
        juce::AudioProcessorParameter* expected;
    };
    // "twin" belongs to indices 2 and 3 and must give 2. "Plain" is the name of parameter 1, not
    // an ID, and the empty key finds nothing although parameter 4 returns an empty ID.
    const Case cases[] = {
        {"gain", at (processor, 0)}, {"twin", at (processor, 2)}, {"", nullptr},
        {"Plain", nullptr},          {"missing", nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        EXPECT_EQ (PluginParameterKeyResolver::findParameter (processor, c.key), c.expected);
        EXPECT_EQ (table.find (c.key), c.expected);
    }
}

TEST (PluginParameterKeyResolverTest, AKeyTableDescribesOnlyTheProcessorItRead)
{
    ParameterProcessor processor;
    // Holds the same five IDs in the same order as the first, so the table has to tell processors
    // apart by identity and not by content.
    ParameterProcessor other;
    const PluginParameterKeyResolver::KeyTable table (processor);
    EXPECT_TRUE (table.describes (processor));
    EXPECT_FALSE (table.describes (other));

    // The count goes from five to six, which makes the table stale even for the processor it was
    // built from.
    processor.addParameter (new ComputedIdParameter ("late"));
    EXPECT_FALSE (table.describes (processor)) << "its parameters changed";
}

TEST (PluginParameterKeyResolverTest, HostedVst3ParametersAreFoundByTheirIds)
{
    // Must come before getOrCreate, because a bundle outside the registered locations is refused.
    PluginSearchLocations::addSearchLocation (test::getTestPluginFolder());
    const auto bundle = test::getTestPluginBundle();
    const auto path = bundle.getFullPathName();
    PluginRuntimeInstanceStore store;
    auto* instance =
        store.getOrCreate ("track",
                           TrackPluginInstance ("fx", PluginCatalogEntry {"VST3:" + path, "Test", "Maker", path},
                                                ChannelsFormat::Stereo, ChannelsFormat::Stereo),
                           48000.0, 512);
    ASSERT_NE (instance, nullptr);
    auto& processor = *instance->processor;
    const PluginParameterKeyResolver::KeyTable table (processor);

    ASSERT_GE (processor.getParameters().size(), 3);
    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        const auto key = PluginParameterKeyResolver::resolveKey (processor, i);
        ASSERT_TRUE (key.has_value()) << i;
        // Leads back to index i only while the plug-in's IDs are unique: a repeated ID would give
        // the first parameter that has it.
        EXPECT_EQ (PluginParameterKeyResolver::findParameter (processor, *key), at (processor, i));
        EXPECT_EQ (table.find (*key), at (processor, i));
    }

    // The store hands its processors back here, and they are destroyed with this local at the end
    // of the test.
    auto retired = store.clear();
}
