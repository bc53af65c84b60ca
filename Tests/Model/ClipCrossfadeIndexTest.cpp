#include "Model/ClipCrossfadeIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
/** Ids that share their first 16 bytes and more, so that the hashed lookup sees collisions. */
juce::String pooledId (int i)
{
    return juce::String ("clip-with-a-long-shared-prefix-") + juce::String (i);
}

/** The same text in a string of its own, so that no lookup can succeed by sharing. */
juce::String freshCopy (const juce::String& id)
{
    return juce::String (id.toStdString());
}
} // namespace

TEST (ClipCrossfadeIndex, FindsWhatTheLinearSearchFinds)
{
    std::mt19937 random (7);

    // Short lists (searched linearly), hashed ones, and one too long for the table.
    for (const size_t count : {0, 1, 4, 5, 17, 300, 1536, 1537, 2100})
    {
        SCOPED_TRACE (count);
        const auto poolSize = std::max (2, (int) count / 3); // plenty of repeats on both sides
        std::uniform_int_distribution<int> pick (0, poolSize - 1);

        std::vector<TrackCrossfade> crossfades;
        for (size_t i = 0; i < count; ++i)
        {
            const auto left = pick (random);
            const auto right = random() % 8 == 0 ? left : pick (random); // sometimes both sides
            crossfades.emplace_back (pooledId (left), pooledId (right), 1000, 10, FadeCurveType::Linear, 2.0f);
        }

        const ClipCrossfadeIndex index (crossfades);

        for (int id = -1; id <= poolSize; ++id)
        {
            const auto clipId = freshCopy (pooledId (id));
            const auto expected = ClipCrossfadeContext::find (crossfades, clipId);
            const auto actual = index.find (clipId);
            ASSERT_EQ (actual.incoming, expected.incoming) << "id " << id;
            ASSERT_EQ (actual.outgoing, expected.outgoing) << "id " << id;
        }
    }
}

TEST (ClipCrossfadeIndex, LaterCrossfadesWinOnEachSide)
{
    // "b" is the right clip of the second and fourth crossfade and the left clip of the third.
    std::vector<TrackCrossfade> crossfades;
    for (const auto& [left, right] : std::vector<std::pair<const char*, const char*>> {
             {"x", "y"}, {"a", "b"}, {"b", "c"}, {"z", "b"}, {"u", "v"}, {"p", "q"}})
        crossfades.emplace_back (left, right, 1000, 10, FadeCurveType::Linear, 2.0f);

    const ClipCrossfadeIndex index (crossfades);
    const auto context = index.find ("b");
    EXPECT_EQ (context.incoming, &crossfades[3]);
    EXPECT_EQ (context.outgoing, &crossfades[2]);

    EXPECT_EQ (index.find ("").incoming, nullptr);
    EXPECT_EQ (index.find ("w").outgoing, nullptr);
}
