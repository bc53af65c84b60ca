/*
 * Exercises the list that ties plugin parameters to the inserts they belong to, on a real Edit
 * with one audio track and two inserts. Parameters are registered through the Edit, or straight in
 * the registry when no lane is wanted, and refreshBindings() then builds the list from
 * registrations, lanes and the inserts now on tracks. The removal handlers work the other way and
 * clear lane, definition and registration of an instance. The registry, the parameter store and
 * the automation manager all belong to the same Edit, so each test checks the effect of one call
 * across them.
 */
#include "Automation/PluginAutomationLifecycle.h"
#include "Automation/AutomationManager.h"
#include "Automation/ParameterStore.h"
#include "Automation/PluginParameterRegistry.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackLifecycleService.h"

#include <gtest/gtest.h>

namespace
{
// The key doubles as the display name, so a test tells parameters apart by key alone; the default
// of 0.25 lies inside the range 0 to 1.
ParameterDefinition pluginDefinition (const juce::String& key)
{
    ParameterDefinition d;
    d.key = key;
    d.displayName = key;
    d.range = juce::NormalisableRange<float> (0.0f, 1.0f);
    d.defaultValue = 0.25f;
    return d;
}

// Keeps the order of getBindings(), so comparing the result checks the sorting as well as the
// content.
std::vector<juce::String> boundIds (const PluginAutomationLifecycle& lifecycle)
{
    std::vector<juce::String> ids;
    for (const auto& binding : lifecycle.getBindings())
        ids.push_back (binding.parameterId.toString());
    return ids;
}

/** One audio track with two inserts, P1 and P2. */
class PluginAutomationLifecycleTest : public ::testing::Test
{
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests may use track, p1 and
    // p2 without checking them again.
    void SetUp() override
    {
        auto& service = edit.getTrackLifecycleService();
        const auto dir = service.ensureGroupFolderExists ("DIR");
        ASSERT_NE (dir, nullptr);
        track = service.createTrack ({TrackType::Audio, "A", dir->getId(), {}});
        ASSERT_NE (track, nullptr);

        // The same catalogue entry goes in twice: the two inserts differ only in their instance
        // ids, which is what the bindings have to tell apart.
        const PluginCatalogEntry entry {"VST3:/p", "P", "M", "/p"};
        ASSERT_TRUE (track->getPlugins().append (entry, ChannelsFormat::Mono));
        ASSERT_TRUE (track->getPlugins().append (entry, ChannelsFormat::Mono));
        p1 = track->getPlugins().getInstances()[0].getInstanceId();
        p2 = track->getPlugins().getInstances()[1].getInstanceId();
    }

    PluginAutomationLifecycle& lifecycle() { return edit.getPluginAutomationLifecycle(); }

    Edit edit;
    std::shared_ptr<Track> track;
    juce::String p1, p2;
};

//==============================================================================
TEST_F (PluginAutomationLifecycleTest, AddingRefusesInvalidAndRepeatedBindings)
{
    const auto id = ParameterId::fromPluginId (p1, "gain");

    EXPECT_TRUE (lifecycle().addBinding ({id, p1}));
    EXPECT_FALSE (lifecycle().addBinding ({id, p1}));
    EXPECT_FALSE (lifecycle().addBinding ({id, p2})); // same parameter id, other instance
    // The next three each leave out one part in turn: the owning instance, the parameter key, and
    // the instance inside the parameter id.
    EXPECT_FALSE (lifecycle().addBinding ({ParameterId::fromPluginId (p1, "other"), {}}));
    EXPECT_FALSE (lifecycle().addBinding ({ParameterId::fromPluginId (p1, {}), p1}));
    EXPECT_FALSE (lifecycle().addBinding ({ParameterId::fromPluginId ({}, "gain"), p1}));

    // Five refusals leave no trace; the one accepted binding is still the whole list.
    EXPECT_EQ (boundIds (lifecycle()), (std::vector<juce::String> {id.toString()}));
}

TEST_F (PluginAutomationLifecycleTest, RefreshBindsRegisteredParametersWithLanesOfInsertsOnTracks)
{
    edit.registerPluginParameter (p2, pluginDefinition ("mix"));
    edit.registerPluginParameter (p1, pluginDefinition ("gain"));
    edit.registerPluginParameter (p1, pluginDefinition ("drive"));
    edit.registerPluginParameter ("abcdef", pluginDefinition ("gain"));                    // an instance on no track
    edit.getPluginParameterRegistry().registerParameter (p2, pluginDefinition ("nolane")); // registered, no lane

    // Five registrations go in and three bindings come out: "abcdef" has a lane but no insert,
    // "nolane" has an insert but no lane.
    lifecycle().refreshBindings();

    auto expected = std::vector<juce::String> {ParameterId::fromPluginId (p1, "drive").toString(),
                                               ParameterId::fromPluginId (p1, "gain").toString(),
                                               ParameterId::fromPluginId (p2, "mix").toString()};
    // The order of the two instance ids is not fixed, and bindings are sorted by id. If p2 sorts
    // first, moving the first two entries to the back turns {p1 drive, p1 gain, p2 mix} into {p2
    // mix, p1 drive, p1 gain}.
    if (p2 < p1)
        std::rotate (expected.begin(), expected.begin() + 2, expected.end());
    EXPECT_EQ (boundIds (lifecycle()), expected);
    EXPECT_EQ (lifecycle().getBindings().front().pluginInstanceId, p1 < p2 ? p1 : p2);
}

TEST_F (PluginAutomationLifecycleTest, AnInsertTakenOffItsTrackLosesItsBindingsButKeepsItsRegistrations)
{
    edit.registerPluginParameter (p1, pluginDefinition ("gain"));
    edit.registerPluginParameter (p2, pluginDefinition ("mix"));
    lifecycle().refreshBindings();
    ASSERT_EQ (lifecycle().getBindings().size(), 2u);

    // Takes the insert off the track without calling the removal handler, so only the refresh can
    // notice that it has gone.
    ASSERT_TRUE (track->getPlugins().remove (p1));
    lifecycle().refreshBindings();

    EXPECT_EQ (boundIds (lifecycle()), (std::vector<juce::String> {ParameterId::fromPluginId (p2, "mix").toString()}));
    EXPECT_FALSE (edit.getPluginParameterRegistry().getRegisteredParameterIds (p1).empty());
}

TEST_F (PluginAutomationLifecycleTest, RemovingAnInstanceDropsItsAutomationDefinitionsAndRegistrations)
{
    edit.registerPluginParameter (p1, pluginDefinition ("gain"));
    edit.registerPluginParameter (p2, pluginDefinition ("mix"));
    const auto gain = ParameterId::fromPluginId (p1, "gain");
    const auto mix = ParameterId::fromPluginId (p2, "mix");

    // The result tells whether anything was registered for the instance: an empty id and an
    // unknown one both give false.
    EXPECT_FALSE (lifecycle().handlePluginWillBeRemoved ({}));
    EXPECT_FALSE (lifecycle().handlePluginWillBeRemoved ("abcdef"));
    EXPECT_TRUE (lifecycle().handlePluginWillBeRemoved (p1));

    EXPECT_FALSE (edit.getAutomationManager().hasAutomationLane (gain));
    EXPECT_FALSE (edit.getParameterStore().findParameter (gain).has_value());
    EXPECT_TRUE (edit.getPluginParameterRegistry().getRegisteredParameterIds (p1).empty());
    EXPECT_TRUE (edit.getAutomationManager().hasAutomationLane (mix));
    EXPECT_TRUE (edit.getParameterStore().findParameter (mix).has_value());
    // A second call for the same instance finds nothing left to remove and reports false.
    EXPECT_FALSE (lifecycle().handlePluginWillBeRemoved (p1));
}

TEST_F (PluginAutomationLifecycleTest, RemovingSeveralRefreshesOnlyWhenSomethingWasRegistered)
{
    edit.registerPluginParameter (p1, pluginDefinition ("gain"));
    const auto stale = ParameterId::fromPluginId ("abcdef", "gain");
    // addBinding() accepts an instance that is on no track, which a refresh would drop. That makes
    // this entry a marker: as long as it is there, no refresh has run.
    ASSERT_TRUE (lifecycle().addBinding ({stale, "abcdef"}));

    // Nothing registered for these: the list is not refreshed, so the stale entry stays.
    lifecycle().handlePluginsWillBeRemoved ({"abcdef", {}, p2});
    EXPECT_EQ (boundIds (lifecycle()), (std::vector<juce::String> {stale.toString()}));

    // p2 has no registrations, but "gain" of p1 is enough to trigger the refresh, which also
    // clears the stale marker.
    lifecycle().handlePluginsWillBeRemoved ({p2, p1});
    EXPECT_TRUE (lifecycle().getBindings().empty());
    EXPECT_TRUE (edit.getPluginParameterRegistry().getAllRegistrations().empty());
}

} // namespace
