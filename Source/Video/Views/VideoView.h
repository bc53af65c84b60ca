#pragma once

#include "Debug/DebugTimerBinding.h"
#include "Video/VideoEngineCache.h"
#include "Video/Views/VideoRenderer.h"
#include "Video/Views/VideoSyncController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class Edit;
class SelectionManager;

/** The picture of the video mounted under the playhead, in step with the transport; black
    where no video is mounted. The main component places it in its "Video" tool window.
    A 60 Hz timer, switched by the debug timer binding "VideoView", drives the controller.

    Message thread only. */
class VideoView : public juce::Component, private juce::Timer
{
public:
    VideoView (Edit& edit, SelectionManager& selectionManager);
    ~VideoView() override;

    /** Called with the name of each video that becomes active. */
    void onActiveVideoChanged (std::function<void (const juce::String&)> callback);

    //==============================================================================
    void resized() override;

    /** The tick, as the timer runs it (tests drive it directly). */
    void tick() { controller.update(); }
    VideoRenderer& getRenderer() noexcept { return renderer; }
    VideoEngineCache& getCache() noexcept { return cache; }

private:
    //==============================================================================
    void timerCallback() override { controller.update(); }

    Edit& edit;
    VideoRenderer renderer;
    VideoEngineCache cache;
    VideoSyncController controller;
    std::unique_ptr<DebugTimerBinding> timerBinding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoView)
};
