#include "Model/NarrowedClips.h"

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/NamedList.h"

#include <algorithm>
#include <set>

namespace narrowedclips
{
// A call-out holds eight lines: each of the three names gets a share of them.
constexpr int longestName = 40;
} // namespace narrowedclips

NarrowedClips NarrowedClips::find (const AudioTrack& track, int channels, int64_t start, int64_t end)
{
    NarrowedClips found;
    found.channelCount = channels;
    std::set<juce::String> names;

    for (const auto& clip : track.getClips())
    {
        if (clip == nullptr)
            continue;
        const auto& file = clip->getAudioFile();
        if (file == nullptr || (int) file->getChannelCount() <= channels)
            continue;
        if (clip->getSessionEndSample() <= start || clip->getSessionStartSample() >= end)
            continue;

        found.clipIds.push_back (clip->getId());
        const auto name =
            clip->getName().isNotEmpty() ? clip->getName() : juce::File (file->getFilePath()).getFileName();
        if (! names.insert (name).second)
            continue;
        if (found.named.size() < namedClips)
            found.named.push_back ({name, (int) file->getChannelCount()});
    }

    found.nameCount = (int) names.size();
    return found;
}

bool NarrowedClips::isWithin (const NarrowedClips& other) const
{
    auto mine = clipIds;
    auto theirs = other.clipIds;
    std::sort (mine.begin(), mine.end());
    std::sort (theirs.begin(), theirs.end());
    return std::includes (theirs.begin(), theirs.end(), mine.begin(), mine.end());
}

juce::String NarrowedClips::describeClips() const
{
    juce::StringArray names;
    for (const auto& clip : named)
        names.add ("\"" + namedlist::shortenedInTheMiddle (clip.name, narrowedclips::longestName) + "\" (" +
                   juce::String (clip.channels) + " channels)");
    return namedlist::join (names, nameCount);
}

juce::String NarrowedClips::describeFirstChannels (int channels)
{
    return channels == 1 ? juce::String ("first channel") : "first " + juce::String (channels) + " channels";
}
