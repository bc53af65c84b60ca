#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Edit;
class SelectionManager;

/** The picture of the video mounted under the playhead, in step with the transport; black
    where no video is mounted. The main component places it in its "Video" tool window.

    Message thread only. */
class VideoView : public juce::Component
{
public:
    VideoView (Edit& edit, SelectionManager& selectionManager);
    ~VideoView() override;

    /** Called with the name of each video that becomes active. */
    void onActiveVideoChanged (std::function<void (const juce::String&)> callback);

    //==============================================================================
    void paint (juce::Graphics& g) override;

private:
    //==============================================================================
    Edit& edit;
    SelectionManager& selectionManager;
    std::function<void (const juce::String&)> activeVideoChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoView)
};
