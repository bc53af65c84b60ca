#pragma once

#include "Gui/Components/Track/PlaybackUiRefreshController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class Edit;

/** The header bar's timecodes: on the left, "Timecode" over the playhead (while the
    transport plays) or the edit cursor; on the right, In, Out and Length: the time
    selection, or the view when there is none. Frames count from session sample 0 at the
    edit state's frame rate and sample rate, rounded to the nearest frame; every text reads
    "00:00:00:00" while either rate is not positive.

    It follows the UI refresh clock: a tick rebuilds only the texts whose frame changed
    (the position on every tick while playing) and repaints only after a change.

    Message thread only. The edit and the refresh controller outlive the display.
*/
class TimecodesDisplay : public juce::Component, private PlaybackUiRefreshController::Listener
{
public:
    /** Registers with the refresh clock and shows the state of this moment. */
    TimecodesDisplay (Edit& edit, PlaybackUiRefreshController& refreshController);
    ~TimecodesDisplay() override;

    /** Refreshes the frames and texts from the edit; rebuilds the Length text and repaints
        after a change, or always when forced. Returns whether anything changed. */
    bool updateTimecodes (bool force);

    void setTimecode (const juce::String& text);
    void setInTimecode (const juce::String& text);
    void setOutTimecode (const juce::String& text);
    void setLengthTimecode (const juce::String& text);

    const juce::String& getTimecode() const noexcept { return positionText; }
    const juce::String& getInTimecode() const noexcept { return inText; }
    const juce::String& getOutTimecode() const noexcept { return outText; }
    const juce::String& getLengthTimecode() const noexcept { return lengthText; }

    /** The width and height the texts need in their fonts (see the layout metrics). */
    juce::Point<int> getPreferredSize() const;

    void paint (juce::Graphics& g) override;

private:
    //==============================================================================
    struct Metrics
    {
        int leftWidth = 0;  ///< the "Timecode" column
        int labelWidth = 0; ///< the widest of "In: ", "Out: ", "Length: "
        int rightWidth = 0;
        int height = 0;
    };

    static Metrics computeMetrics();
    void playbackUiRefreshTick (float deltaSeconds) override;

    Edit& edit;
    PlaybackUiRefreshController& refreshController;
    int64_t shownPositionFrame = 0;
    int64_t shownInFrame = 0;
    int64_t shownOutFrame = 0;
    juce::String positionText, inText, outText, lengthText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimecodesDisplay)
};
