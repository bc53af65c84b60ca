#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_events/juce_events.h>

/** The process-wide store of audio thumbnails: a format manager with the basic formats and
    a framework thumbnail cache of 128 thumbnails. Created on the first get and deleted when
    the framework shuts down.

    Message thread only.
*/
class ThumbnailCache final : private juce::DeletedAtShutdown
{
public:
    /** The one instance, created on first use. */
    static ThumbnailCache& get();

    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }
    juce::AudioThumbnailCache& getThumbnailCache() noexcept { return thumbnailCache; }

    /** Source samples per thumbnail sample for thumbnails made with this cache. */
    static constexpr int getSamplesPerThumbSample() noexcept { return 10; }

    /** Thumbnails the cache holds. */
    static constexpr int maxThumbnails = 128;

    ~ThumbnailCache() override;

    JUCE_DECLARE_SINGLETON (ThumbnailCache, false)

private:
    ThumbnailCache();

    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache {maxThumbnails};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailCache)
};
