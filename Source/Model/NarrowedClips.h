#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>
#include <vector>

class AudioTrack;

/** The clips of an audio track whose source files have more channels than a channel count:
    a track's, whose playback hears only their first channels, or an offline render's, whose
    files would keep only their first channels. Every such clip is kept by id with its
    channel count (to compare what a user agreed to with what is there later); the first few
    of them by name, with their channel counts, for a message.

    A plain value. find reads the track's clips without their lock: message thread only,
    where they are changed. */
class NarrowedClips
{
public:
    /** How many clips a message names; the others are counted ("and 2 more"). */
    static constexpr size_t namedClips = 3;

    /** One clip as a message names it. */
    struct Named
    {
        juce::String name; ///< the clip's name, or its file's when it has none
        int channels = 0;  ///< its source file's channel count
    };

    /** The clips that overlap [start, end) (the whole track by default) and whose source
        file has more than channelCount channels, in clip order. Clips without a source file
        (unresolved) are left out: nothing is known of their channels. Clips of the same name
        (the pieces of a split clip) are named once. Linear in the track's clips (log-linear
        in the distinct names among those found). */
    static NarrowedClips find (const AudioTrack& track, int channelCount,
                               int64_t start = std::numeric_limits<int64_t>::min(),
                               int64_t end = std::numeric_limits<int64_t>::max());

    bool isEmpty() const noexcept { return clipIds.empty(); }
    /** The count the clips were compared with. */
    int getChannelCount() const noexcept { return channelCount; }
    /** Every clip found, by id, in clip order. */
    const std::vector<juce::String>& getClipIds() const noexcept { return clipIds; }
    /** The first namedClips distinct names, in clip order. */
    const std::vector<Named>& getNamed() const noexcept { return named; }
    /** The distinct names among the clips found. */
    int getNameCount() const noexcept { return nameCount; }

    /** True when every clip found here was found in the other too, with the same channel
        count, for the same count compared with (nothing found is within anything). */
    bool isWithin (const NarrowedClips& other) const;

    /** The clips found here that the other does not hold with the same channel count (all of
        them when the other was found for another count compared with), named afresh.
        Log-linear in the clips of both. */
    NarrowedClips notWithin (const NarrowedClips& other) const;

    /** The clips for a sentence: "\"a.wav\" (2 channels)", "\"a.wav\" (2 channels) and
        \"b.wav\" (4 channels)", up to three names and "and N more"; long names shortened in
        the middle. Empty when none was found. */
    juce::String describeClips() const;

    /** What a clip keeps of its channels: "first channel" or "first 2 channels". */
    static juce::String describeFirstChannels (int channelCount);

private:
    /** One clip found. */
    struct Found
    {
        juce::String id;
        juce::String name;
        int channels = 0;
    };

    /** The ids and names of the clips found, in their order. */
    void nameClips();

    int channelCount = 0;
    std::vector<Found> found;
    std::vector<juce::String> clipIds;
    std::vector<Named> named;
    int nameCount = 0;
};
