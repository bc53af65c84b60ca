/*
 * Checks how levels travel from a metering provider to the header meters: while the transport
 * plays, a tick asks the provider for one snapshot per registered header, and the tests read the
 * displayed level back from the header. No audio runs; the tests set the playing flag and mostly
 * call the tick themselves. The base set-up builds its panel without a provider, so a test that
 * expects levels first rebuilds it through makePanel.
 */
#include "TrackHeaderFixture.h"

namespace trackheadertest
{
namespace
{
class TrackHeaderMeteringTest : public TrackHeaderFixture
{
protected:
    void SetUp() override
    {
        // The base call creates the tracks, so their ids exist only after it. Tracks given no
        // entry here read as a default snapshot, which shows as level 0.
        TrackHeaderFixture::SetUp();
        provider.levels[a->getId()] = stereoPeak (0.5f, 0.25f);
        provider.levels[b->getId()] = stereoPeak (1.0f, 0.125f);
    }

    void setPlaying (bool playing) { edit.getTransport()->playing.store (playing); }
    void tick (float dt = 1.0f / 30.0f) { panel->getMeterController().playbackUiRefreshTick (dt); }
    float level (const std::shared_ptr<Track>& t, int channel) { return headerOf (t).getLevelMeter().getDisplayedLevel (channel); }

    // Destroyed before the base class's members, among them the panel that is handed its address;
    // TearDown has reset the panel by then.
    FakeMeteringProvider provider;
};

TEST_F (TrackHeaderMeteringTest, PlayingFeedsEveryRegisteredHeaderOnEveryChannel)
{
    makePanel (&provider);
    setPlaying (true);
    refresh.timerCallback(); // the real clock reaches the controller
    EXPECT_EQ (provider.calls, (int) panel->getHeaders().size());
    EXPECT_FLOAT_EQ (level (a, 0), 0.5f);
    EXPECT_FLOAT_EQ (level (a, 1), 0.25f);
    EXPECT_FLOAT_EQ (level (b, 0), 1.0f);
    EXPECT_FLOAT_EQ (level (b, 1), 0.125f);
    EXPECT_FLOAT_EQ (level (m, 0), 0.0f);

    // Stopped: the meters get silence and fall; the provider is not asked.
    setPlaying (false);
    const auto calls = provider.calls;
    tick (0.5f);
    EXPECT_EQ (provider.calls, calls);
    EXPECT_LT (level (a, 0), 0.5f);
    // 60 ticks of 0.5 s give the fall 30 s more, enough to end at zero.
    for (int i = 0; i < 60; ++i)
        tick (0.5f);
    EXPECT_FLOAT_EQ (level (a, 0), 0.0f);
    EXPECT_FLOAT_EQ (level (a, 1), 0.0f);
}

TEST_F (TrackHeaderMeteringTest, WithoutAProviderEveryTickFlushesAlsoWhilePlaying)
{
    makePanel (&provider);
    setPlaying (true);
    tick();
    ASSERT_FLOAT_EQ (level (a, 0), 0.5f);
    panel->getMeterController().setMeteringProvider (nullptr);
    // The playing flag stays set, so the missing provider alone makes the levels fall, over 100 s
    // of ticks.
    for (int i = 0; i < 200; ++i)
        tick (0.5f);
    EXPECT_FLOAT_EQ (level (a, 0), 0.0f);
    EXPECT_FLOAT_EQ (level (b, 1), 0.0f);
}

TEST_F (TrackHeaderMeteringTest, ARemovedHeaderGetsNothingAndANegativeDeltaDoesNotAdvance)
{
    makePanel (&provider);
    setPlaying (true);
    provider.levels[n->getId()] = stereoPeak (0.5f, 0.5f);
    edit.getTrackHierarchyController().toggleFolderCollapsed (g->getId());
    const auto ids = panel->getMeteringRegistry().getRegisteredTrackIds();
    EXPECT_EQ (std::count (ids.begin(), ids.end(), n->getId()), 0);
    // Cleared after the collapse, so that only the next tick counts: one call for each of the
    // seven headers left once N is hidden.
    provider.calls = 0;
    tick();
    EXPECT_EQ (provider.calls, (int) ids.size());

    // A negative delta pushes the snapshot but leaves the displayed level where it was.
    const auto shown = level (a, 0);
    provider.levels[a->getId()] = stereoPeak (0.0f, 0.0f);
    panel->getMeterController().playbackUiRefreshTick (-1.0f);
    EXPECT_FLOAT_EQ (level (a, 0), shown);
    tick (0.1f);
    EXPECT_LT (level (a, 0), shown);
}

TEST_F (TrackHeaderMeteringTest, RegistryIgnoresEmptyAndUnknownIds)
{
    TrackHeaderMeteringRegistry registry;
    auto& header = headerOf (a);
    registry.registerTrackHeader ("", header);
    EXPECT_TRUE (registry.getRegisteredTrackIds().empty());
    registry.registerTrackHeader ("z", header);
    registry.registerTrackHeader ("y", header);
    // The ids come back sorted, not in the order they were registered. One header may stand under
    // two ids.
    EXPECT_EQ (registry.getRegisteredTrackIds(), (std::vector<juce::String> {"y", "z"}));
    registry.pushSnapshot ("unknown", stereoPeak (1.0f, 1.0f));
    registry.pushSnapshot ("", stereoPeak (1.0f, 1.0f));
    registry.tickAll (0.1f);
    EXPECT_FLOAT_EQ (header.getLevelMeter().getDisplayedLevel (0), 0.0f);
    registry.pushSnapshot ("z", stereoPeak (0.75f, 0.0f));
    registry.tickAll (0.1f);
    EXPECT_FLOAT_EQ (header.getLevelMeter().getDisplayedLevel (0), 0.75f);
    registry.unregisterTrackHeader ("");
    registry.unregisterTrackHeader ("z");
    EXPECT_EQ (registry.getRegisteredTrackIds(), (std::vector<juce::String> {"y"}));
}

TEST_F (TrackHeaderMeteringTest, NoEditMeansNoWork)
{
    TrackHeaderMeteringRegistry registry;
    registry.registerTrackHeader (a->getId(), headerOf (a));
    TrackHeaderLevelMeterController controller (nullptr, &provider, registry, refresh);
    // With the transport playing and a provider present, the null edit is the one reason left for
    // asking nothing.
    setPlaying (true);
    controller.playbackUiRefreshTick (0.1f);
    EXPECT_EQ (provider.calls, 0);
}
} // namespace
} // namespace trackheadertest
