#include "Model/NarrowedClips.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

// Which clips of a track have more channels than a count, and how a message names them.

namespace
{
class NarrowedClipsTest : public ::testing::Test
{
protected:
    /** A silent file of that many channels, 1 s long. */
    std::shared_ptr<AudioFile> file (const juce::String& name, int channels)
    {
        const auto path = folder.getChildFile (name);
        EXPECT_TRUE (test::writeFloatWavFile (path, channels, 48000, 48000.0, [] (int, juce::int64) { return 0.0f; }));
        return AudioFile::get (path);
    }

    /** A clip of the file over [start, end), named after it. */
    static std::shared_ptr<AudioClip> clipOf (const std::shared_ptr<AudioFile>& source, int64_t start, int64_t end)
    {
        auto clip = AudioClip::create (source, 0, start, end);
        clip->setName (juce::File (source->getFilePath()).getFileName());
        return clip;
    }

    test::TemporaryFolder folder;
    AudioTrack track {"Music"};
};

TEST_F (NarrowedClipsTest, FindsTheWiderClipsInTheRangeAndNamesTheFirstThreeOnce)
{
    const auto mono = file ("mono.wav", 1);
    const auto stereo = file ("stereo.wav", 2);
    const auto quad = file ("quad.wav", 4);
    const auto longName = file (juce::String::repeatedString ("x", 60) + ".wav", 2);
    const auto unresolved = AudioClip::createUnresolved ("0123456789abcdef0123456789abcdef", 0, 4000, 5000);

    // The stereo clip in two pieces, as a split leaves it.
    track.replaceClips ({clipOf (mono, 0, 1000), clipOf (stereo, 1000, 2000), clipOf (stereo, 2000, 3000),
                         clipOf (quad, 3000, 4000), unresolved, clipOf (longName, 5000, 6000)});
    const auto ids = [this] (std::initializer_list<int> indices)
    {
        std::vector<juce::String> chosen;
        for (const auto i : indices)
            chosen.push_back (track.getClips()[(size_t) i]->getId());
        return chosen;
    };
    const auto shortened = "\"xxxxxxxxxxxxxxxxxxxx" + juce::String::charToString (0x2026) + "xxxxxxxxxxxxxxx.wav\"";

    const struct
    {
        const char* what;
        int channels;
        int64_t start, end;
        std::vector<juce::String> found;
        juce::String described;
    } cases[] = {
        {"wider than mono, the whole track", 1, std::numeric_limits<int64_t>::min(),
         std::numeric_limits<int64_t>::max(), ids ({1, 2, 3, 5}),
         "\"stereo.wav\" (2 channels), \"quad.wav\" (4 channels) and " + shortened + " (2 channels)"},
        {"wider than stereo", 2, 0, 10000, ids ({3}), "\"quad.wav\" (4 channels)"},
        {"wider than mono, one piece of the stereo clip", 1, 1500, 2000, ids ({1}), "\"stereo.wav\" (2 channels)"},
        {"a range that holds an unresolved clip and touches two others", 1, 4000, 5000, {}, ""},
        {"wider than quad", 4, 0, 10000, {}, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto narrowed = NarrowedClips::find (track, c.channels, c.start, c.end);
        EXPECT_EQ (narrowed.getClipIds(), c.found);
        EXPECT_EQ (narrowed.isEmpty(), c.found.empty());
        EXPECT_EQ (narrowed.getChannelCount(), c.channels);
        EXPECT_EQ (narrowed.describeClips(), c.described);
    }

    // Beyond three names the rest are counted.
    track.replaceClips ({clipOf (stereo, 0, 1000), clipOf (quad, 1000, 2000), clipOf (file ("a.wav", 2), 2000, 3000),
                         clipOf (file ("b.wav", 3), 3000, 4000), clipOf (file ("c.wav", 2), 4000, 5000)});
    const auto many = NarrowedClips::find (track, 1);
    EXPECT_EQ (many.getNameCount(), 5);
    EXPECT_EQ (many.describeClips(), "\"stereo.wav\" (2 channels), \"quad.wav\" (4 channels), \"a.wav\" (2 channels) "
                                     "and 2 more");

    // What a user agreed to covers the clips found later only when it holds every one of them.
    const auto fewer = NarrowedClips::find (track, 1, 0, 2000);
    EXPECT_TRUE (fewer.isWithin (many));
    EXPECT_FALSE (many.isWithin (fewer));
    EXPECT_TRUE (NarrowedClips().isWithin (fewer));

    // ... with the same channel count each, found for the same count compared with.
    EXPECT_EQ (many.notWithin (fewer).describeClips(), "\"a.wav\" (2 channels), \"b.wav\" (3 channels) and "
                                                       "\"c.wav\" (2 channels)");
    EXPECT_FALSE (NarrowedClips::find (track, 2, 0, 2000).isWithin (many)) << "found for another count";
    ASSERT_TRUE (track.replaceClipAudioFile (track.getClips()[0]->getId(), quad, {}, 0)); // the same clip, wider
    EXPECT_FALSE (NarrowedClips::find (track, 1, 0, 2000).isWithin (fewer));
}
} // namespace
