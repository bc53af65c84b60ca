#pragma once

#include "Video/VideoBackend.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VideoFile;

/** Draws the picture of the active video and owns the backend that decodes it. The
    picture is stretched to the whole component.

    Message thread only. */
class VideoRenderer : public juce::Component
{
public:
    VideoRenderer();
    ~VideoRenderer() override;

    /** Loads the file when it differs from the current one; the picture stays. */
    void setVideoFile (const VideoFile& videoFile);
    /** Moves the backend to the source frame and shows its frame when it has one. */
    void setPositionFrame (int64_t sourceFrame);
    /** Shows the backend's frame of the requested position (or its previous one); repaints
        only when the picture changes. */
    void refreshFrame();

    void setPlayheadFrame (int64_t sourceFrame);
    void setPlayheadSeconds (double seconds);
    void setFrameRate (double framesPerSecond);
    void play();
    void stop();
    bool isReady() const;
    bool isPlaying() const;
    int64_t getLastFrameIndex() const;
    double getNominalFrameRate() const;
    double getPlayPositionSeconds() const;

    /** A still becomes the picture (a null one is ignored). */
    void setPreviewFrame (const juce::Image& image);
    /** Back to black. */
    void clearFrame();
    const juce::Image& getPicture() const noexcept { return image; }
    /** The decoder (tests and benchmarks look into it); null without one. */
    const VideoBackend* getBackend() const noexcept { return backend.get(); }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void show (const juce::Image& picture);

    std::unique_ptr<VideoBackend> backend;
    juce::File currentFile;
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoRenderer)
};
