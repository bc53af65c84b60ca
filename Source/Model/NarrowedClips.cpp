/*
 * Collects the clips whose source files have more channels than a given count, compares two such
 * collections and words one for a message. find and notWithin fill found and the channel count,
 * then call nameClips, which derives the ids, names and name count from found; code that changes
 * found must call it again.
 */
#include "Model/NarrowedClips.h"

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/NamedList.h"

#include <algorithm>
#include <map>
#include <set>

namespace narrowedclips
{
// A call-out holds eight lines: each of the three names gets a share of them.
constexpr int longestName = 40;
} // namespace narrowedclips

NarrowedClips NarrowedClips::find (const AudioTrack& track, int channels, int64_t start, int64_t end)
{
    NarrowedClips narrowed;
    narrowed.channelCount = channels;

    for (const auto& clip : track.getClips())
    {
        if (clip == nullptr)
            continue;
        const auto& file = clip->getAudioFile();
        if (file == nullptr || (int) file->getChannelCount() <= channels)
            continue;
        // A clip that ends exactly at start or begins exactly at end lies outside the range.
        if (clip->getSessionEndSample() <= start || clip->getSessionStartSample() >= end)
            continue;

        const auto name =
            clip->getName().isNotEmpty() ? clip->getName() : juce::File (file->getFilePath()).getFileName();
        narrowed.found.push_back ({clip->getId(), name, (int) file->getChannelCount()});
    }

    narrowed.nameClips();
    return narrowed;
}

void NarrowedClips::nameClips()
{
    clipIds.clear();
    named.clear();
    std::set<juce::String> names;
    for (const auto& clip : found)
    {
        clipIds.push_back (clip.id);
        // The insert comes first so that names beyond the limit are still counted: clips a, a, b,
        // c, d give five ids, the names a, b, c and a name count of 4.
        if (names.insert (clip.name).second && named.size() < namedClips)
            named.push_back ({clip.name, clip.channels});
    }
    nameCount = (int) names.size();
}

bool NarrowedClips::isWithin (const NarrowedClips& other) const
{
    return notWithin (other).isEmpty();
}

NarrowedClips NarrowedClips::notWithin (const NarrowedClips& other) const
{
    NarrowedClips outside;
    outside.channelCount = channelCount;

    // Log-linear in the clips of both: the other's are looked up by id.
    std::map<juce::String, int> agreed;
    if (other.channelCount == channelCount)
        for (const auto& clip : other.found)
            agreed.emplace (clip.id, clip.channels);

    // The id alone is not enough: a clip agreed to at 2 channels and found here with 6 counts as
    // outside.
    for (const auto& clip : found)
        if (const auto match = agreed.find (clip.id); match == agreed.end() || match->second != clip.channels)
            outside.found.push_back (clip);

    outside.nameClips();
    return outside;
}

juce::String NarrowedClips::describeClips() const
{
    juce::StringArray names;
    for (const auto& clip : named)
        names.add ("\"" + namedlist::shortenedInTheMiddle (clip.name, narrowedclips::longestName) + "\" (" +
                   juce::String (clip.channels) + " channels)");
    // The count is of distinct names, not clips, so four names end in "and 1 more" however many
    // clips share them.
    return namedlist::join (names, nameCount);
}

juce::String NarrowedClips::describeFirstChannels (int channels)
{
    return channels == 1 ? juce::String ("first channel") : "first " + juce::String (channels) + " channels";
}
