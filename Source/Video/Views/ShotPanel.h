#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Edit;
class SelectionManager;

namespace VideoComponents
{
/** The shot strip above the ruler: one band per visible shot of the mounted videos, with
    a left title column as wide as the track header column.

    Message thread only. */
class ShotPanel : public juce::Component
{
public:
    /** The callbacks may be empty: add a video, remove the video at the cursor, edit the
        start timecode of the video at the cursor in a call-out at these screen bounds.
        A negative title column width counts as 0. */
    ShotPanel (Edit& edit, SelectionManager& selectionManager, int titleColumnWidth,
               std::function<void()> onAddVideo, std::function<void()> onRemoveVideo,
               std::function<void (const juce::Rectangle<int>&)> onSetVideoStartTimecode);
    ~ShotPanel() override;

    /** Width of the left title column; negative values count as 0. */
    void setTitleColumnWidth (int width);

    //==============================================================================
    void paint (juce::Graphics& g) override;

private:
    //==============================================================================
    Edit& edit;
    SelectionManager& selectionManager;
    std::function<void()> onAddVideo;
    std::function<void()> onRemoveVideo;
    std::function<void (const juce::Rectangle<int>&)> onSetVideoStartTimecode;
    int titleColumnWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShotPanel)
};
} // namespace VideoComponents
