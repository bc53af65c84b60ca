/*
 * Turns the transport position, or the selected frame while stopped, into one timeline frame per
 * tick and makes the renderer show it. The frame picks the video; a change of video or file
 * reloads renderer and cache and asks for an initial still. From then on playback draws on the
 * renderer's backend, and standing still draws on the cache, whose answers arrive in callbacks.
 * These callbacks check the active file before showing anything, as the state may have moved on
 * since the request.
 */
#include "Video/Views/VideoSyncController.h"

#include "Audio/Transport.h"
#include "Editing/SelectionManager.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Video.h"
#include "Model/VideoTrackState.h"
#include "Video/VideoEngineCache.h"
#include "Video/Views/VideoRenderer.h"

#include <cmath>

VideoSyncController::VideoSyncController (Edit& editToUse, SelectionManager& selection, VideoRenderer& rendererToUse,
                                          VideoEngineCache& cacheToUse)
    : edit (editToUse), selectionManager (selection), renderer (rendererToUse), cache (cacheToUse)
{
}

VideoSyncController::~VideoSyncController()
{
    // Weak references held by queued callbacks turn null here, before the members they would touch
    // are destroyed.
    masterReference.clear();
}

void VideoSyncController::detachPendingResults()
{
    masterReference.clear();
}

void VideoSyncController::onActiveVideoChanged (std::function<void (const juce::String&)> callback)
{
    activeVideoChanged = std::move (callback);
}

Video* VideoSyncController::resolveVideoForFrame (int64_t timelineFrame) const
{
    return edit.getVideoTrackState().findVideoForTimelineFrame (timelineFrame);
}

std::optional<int64_t> VideoSyncController::resolveSourceFrame (int64_t timelineFrame) const
{
    if (activeVideo == nullptr || ! activeVideo->containsTimelineFrame (timelineFrame))
        return std::nullopt;
    return activeVideo->mountedToSourceFrame (activeVideo->timelineToMountedFrame (timelineFrame));
}

void VideoSyncController::Retry::failed (int64_t failedFrame, int64_t tickNow)
{
    // Failures add up just for the same frame; another frame starts again at 1.
    failures = failedFrame == frame ? failures + 1 : 1;
    frame = failedFrame;
    // The wait is 2 ticks after the first failure, then 4, 8, 16, 32 and 64. Capping the shift at
    // 6 keeps it from overflowing however long the failures go on.
    notBeforeTick = tickNow + std::min (maxRetryTicks, 1 << std::min (failures, 6));
}

void VideoSyncController::goIdle (bool playing)
{
    stopPlayback();
    renderer.clearFrame();
    // With no active video, coming back to the same one counts as a change, so it is announced and
    // gets its initial still again.
    activeVideo = nullptr;
    activeFile = juce::File();
    pendingInitialFrame = false;
    previewRequestInFlight = false;
    lastPreviewFrame = none;
    cache.cancelPending();
    wasPlaying = playing;
}

void VideoSyncController::update()
{
    ++tick;
    const auto transport = edit.getTransport();
    if (transport == nullptr)
        return;
    const double fps = edit.getEditState().getFrameRate();
    if (! (fps > 0.0))
        return;
    renderer.setFrameRate (fps);

    const double transportRate = transport->frameRate.load();
    const int sampleRate = transport->sampleRate.load();
    int64_t frame = 0;
    // Samples to frames: position 96000 at 48000 Hz and 25 fps is frame 50. Without a valid rate
    // the frame stays 0.
    if (transportRate > 0.0 && sampleRate > 0)
        frame = (int64_t) std::floor (transportRate * (double) transport->position.load() / sampleRate);
    const bool playing = transport->playing.load();
    // While stopped, the selection's frame replaces the transport's, and so also decides which
    // video is looked up below.
    if (! playing)
        if (const auto selected = selectionManager.getVideoThumbnailFrameFromSelection())
            frame = *selected;

    auto* video = edit.getVideoTrackState().findVideoForTimelineFrame (frame);
    if (video == nullptr)
    {
        goIdle (playing);
        return;
    }

    // The file is compared as well as the video, so that a video given another file is loaded
    // again.
    if (video != activeVideo || video->getFile() == nullptr || video->getFile()->getFile() != activeFile)
    {
        activeVideo = video;
        if (const auto& file = video->getFile())
        {
            renderer.setVideoFile (*file);
            cache.setVideoFile (*file);
            activeFile = file->getFile();
        }
        else
        {
            activeFile = juce::File();
        }
        pendingInitialFrame = true;
        // Failures of the previous file must not delay the first still of this one.
        initialRetry = {};
        if (activeVideoChanged)
            activeVideoChanged (video->getName());
    }

    // A video without a file (a damaged project) shows nothing rather than the last file's.
    if (activeFile == juce::File() || ! renderer.isReady())
    {
        if (activeFile == juce::File())
        {
            stopPlayback();
            renderer.clearFrame();
        }
        wasPlaying = playing;
        return;
    }

    if (pendingInitialFrame)
        updatePendingInitialFrame (fps);

    // The dereference relies on the video lookup and containsTimelineFrame agreeing about this
    // frame; resolveSourceFrame gives none otherwise.
    const int64_t source = *resolveSourceFrame (frame);

    if (playing)
    {
        // At the start of playback the pending stills are given up, and the in-flight mark is
        // cleared with them so that it cannot block requests after the stop.
        if (! wasPlaying)
        {
            cache.cancelPending();
            previewRequestInFlight = false;
            lastPreviewFrame = none;
        }
        if (! renderer.isPlaying())
        {
            // Positioned before play, so that the reader starts from this frame.
            renderer.setPositionFrame (source);
            renderer.play();
        }
        renderer.setPlayheadFrame (source);
        renderer.refreshFrame();
        wasPlaying = true;
        return;
    }

    // The picture on screen came from playback, so the still must be asked for even when the frame
    // equals the last one previewed.
    if (wasPlaying)
        lastPreviewFrame = none;
    stopPlayback();
    if (pendingInitialFrame)
        return;
    // One request runs at a time. While scrubbing, the frames passed meanwhile are skipped, and
    // the tick after the answer asks for the frame then current.
    if (frame == lastPreviewFrame || previewRequestInFlight || ! previewRetry.mayRequest (frame, tick))
    {
        wasPlaying = false;
        return;
    }
    requestPreview (frame, source, fps);
    wasPlaying = false;
}

void VideoSyncController::stopPlayback()
{
    // Only a playing reader is stopped: stopping ends the reader's thread, and after a load
    // that thread readies the file for the first play while the transport stands still.
    if (renderer.isPlaying())
        renderer.stop();
}

void VideoSyncController::requestPreview (int64_t frame, int64_t sourceFrame, double fps)
{
    // Set before the request, so that a callback run at once can clear it again.
    previewRequestInFlight = true;
    juce::WeakReference<VideoSyncController> weak (this);
    cache.requestFrameIndex (sourceFrame, fps, [weak, file = activeFile, frame] (const juce::Image& image) {
        auto* self = weak.get();
        if (self == nullptr)
            return;
        self->previewRequestInFlight = false;
        if (image.isNull())
        {
            self->previewRetry.failed (frame, self->tick);
            return;
        }
        // An image for a file no longer active is discarded. lastPreviewFrame is set just when the
        // image is shown, so a discarded frame can be asked for again.
        if (self->activeVideo != nullptr && self->activeFile == file && ! self->pendingInitialFrame)
        {
            self->renderer.setPreviewFrame (image);
            self->lastPreviewFrame = frame;
        }
    });
}

void VideoSyncController::updatePendingInitialFrame (double fps)
{
    // The retry key is always 0 because each video has one initial still; the wait thus depends on
    // the failures and the tick alone.
    if (! cache.isReady() || ! initialRetry.mayRequest (0, tick))
        return;
    // Cleared before the request, as the callback sets it again on failure; meanwhile update can
    // go on to previews of the current frame.
    pendingInitialFrame = false;
    juce::WeakReference<VideoSyncController> weak (this);
    // Mounted frame 0 is translated to the source, so the still shows where the mounted video
    // begins, not necessarily where the file does.
    cache.requestFrameIndex (activeVideo->mountedToSourceFrame (0), fps, [weak, file = activeFile] (const juce::Image& image) {
        auto* self = weak.get();
        if (self == nullptr)
            return;
        if (image.isNull())
        {
            self->pendingInitialFrame = true;
            self->initialRetry.failed (0, self->tick);
            return;
        }
        if (self->activeVideo != nullptr && self->activeFile == file)
            self->renderer.setPreviewFrame (image);
    });
}
