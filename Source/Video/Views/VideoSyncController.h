#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

class Edit;
class SelectionManager;
class Video;
class VideoEngineCache;
class VideoRenderer;

/** Decides on every tick which mounted video is active, which frame the picture shows and
    whether the backend decodes continuously: while the transport plays the picture comes
    from the backend, while it is stopped from stills made for the frame under the playhead
    (or the selection's edge), requested once per frame change. A still that fails is asked
    again after a growing number of ticks, and at once when the frame changes.

    Message thread only. */
class VideoSyncController
{
public:
    VideoSyncController (Edit& edit, SelectionManager& selectionManager, VideoRenderer& renderer, VideoEngineCache& cache);
    ~VideoSyncController();

    /** The tick. */
    void update();
    /** Called with the name of each video that becomes active. */
    void onActiveVideoChanged (std::function<void (const juce::String&)> callback);
    /** The source frame of the timeline frame in the active video; none without one or
        outside it. */
    std::optional<int64_t> resolveSourceFrame (int64_t timelineFrame) const;
    /** The mounted video under the timeline frame, or null. */
    Video* resolveVideoForFrame (int64_t timelineFrame) const;
    /** Results still queued find no controller after this. */
    void detachPendingResults();

    /** Ticks before a failed still is asked again: doubles per failure up to this. */
    static constexpr int maxRetryTicks = 64;

private:
    //==============================================================================
    void updatePendingInitialFrame (double fps);
    void requestPreview (int64_t frame, int64_t sourceFrame, double fps);
    void goIdle (bool playing);
    /** Stops the reader when it plays; leaves it alone otherwise (it may be readying a file). */
    void stopPlayback();

    /** The growing wait after failures of one frame's still. */
    struct Retry
    {
        int64_t frame = std::numeric_limits<int64_t>::min();
        int failures = 0;
        int64_t notBeforeTick = 0;

        bool mayRequest (int64_t frameNow, int64_t tick) const { return frameNow != frame || tick >= notBeforeTick; }
        void failed (int64_t failedFrame, int64_t tick);
    };

    Edit& edit;
    SelectionManager& selectionManager;
    VideoRenderer& renderer;
    VideoEngineCache& cache;
    Video* activeVideo = nullptr;
    std::function<void (const juce::String&)> activeVideoChanged;
    bool pendingInitialFrame = false;
    juce::File activeFile;
    static constexpr int64_t none = std::numeric_limits<int64_t>::min();
    int64_t lastPreviewFrame = none;
    bool previewRequestInFlight = false;
    bool wasPlaying = false;
    int64_t tick = 0;
    Retry previewRetry;
    Retry initialRetry;

    juce::WeakReference<VideoSyncController>::Master masterReference;
    friend class juce::WeakReference<VideoSyncController>;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoSyncController)
};
