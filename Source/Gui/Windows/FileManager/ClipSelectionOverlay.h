#pragma once

#include "Gui/Windows/FileManager/ClipViewRangeMapper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class DebugTimerBinding;
class EditState;

/** The clip extractor's cursor, its in and out boundaries with the range between them, and
    the audition playhead, painted over the waveform; a click or a drag places the cursor,
    I and O set the boundaries from it, Space asks for audition. Samples are positions in the
    previewed file. The cursor blinks (300 ms) while idle and stays lit during audition.

    Message thread only. */
class ClipSelectionOverlay : public juce::Component, private juce::Timer
{
public:
    /** With an edit state, the blink runs through the debug timer binding
        "ClipSelectionOverlay"; without one it starts at once. */
    ClipSelectionOverlay (EditState* editState, double sampleRate, int64_t viewStart, int64_t viewEnd);
    ~ClipSelectionOverlay() override;

    /** Called by Space. */
    std::function<void()> onPlayRequest;
    /** Called after every change of cursor, boundaries or range (not for playback updates). */
    std::function<void()> onChange;

    /** Ignored when the rate is not above 0 or end < start; otherwise clears cursor,
        boundaries and selection (the playback position stays), reports and repaints. */
    void setRange (double sampleRate, int64_t start, int64_t end);
    /** Clears cursor, boundaries and selection and reports; does not repaint. */
    void clearSelection();
    /** The cursor at the sample clamped to the view; ignored for an empty view. */
    void setCursorSample (int64_t sample);
    /** With a value, the playhead and the cursor at it (clamped, lit); without, no playhead.
        Repaints; never reports. */
    void setPlaybackSample (std::optional<int64_t> sample);

    /** I and O without the key: false without a cursor. */
    bool setInBoundaryFromCursor();
    bool setOutBoundaryFromCursor();
    /** True when there was something to clear (then reported and repainted). */
    bool clearInBoundary();
    bool clearOutBoundary();
    bool clearInOutBoundaries();
    /** [in, out] when both are set and in < out, else none; no report, no repaint. */
    void rebuildSelectionFromCursorBoundaries();

    std::optional<int64_t> getCursorSample() const noexcept { return cursor; }
    std::optional<int64_t> getInBoundarySample() const noexcept { return inBoundary; }
    std::optional<int64_t> getOutBoundarySample() const noexcept { return outBoundary; }
    std::optional<int64_t> getPlaybackSample() const noexcept { return playback; }
    std::optional<std::pair<int64_t, int64_t>> getSampleSelection() const noexcept { return selection; }
    double getSampleRate() const noexcept { return sampleRate; }
    int64_t getViewStart() const noexcept { return viewStart; }
    int64_t getViewEnd() const noexcept { return viewEnd; }
    bool isCaretVisible() const noexcept { return caretVisible; }

    float sampleToX (int64_t sample) const;
    int64_t xToSample (float x) const;

    /** Cursor placement: false for an empty view. */
    bool handleMouseDown (const juce::MouseEvent& event);
    bool handleMouseDrag (const juce::MouseEvent& event);
    /** Space, I and O. */
    bool handleKeyPressed (const juce::KeyPress& key);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;

    /** A boundary's line and flag at the sample. */
    void drawCursorBoundary (juce::Graphics& g, int64_t sample) const;

private:
    void timerCallback() override;
    ClipViewRangeMapper makeMapper() const;
    bool setBoundaryFromCursor (bool in);
    /** Clears the chosen boundaries that are set, and the selection; false when none was. */
    bool clearBoundaries (bool in, bool out);
    void reportChange();

    double sampleRate = 48000.0;
    int64_t viewStart = 0;
    int64_t viewEnd = 0;
    std::optional<int64_t> cursor;
    std::optional<int64_t> inBoundary;
    std::optional<int64_t> outBoundary;
    std::optional<int64_t> playback;
    bool caretVisible = true;
    std::optional<std::pair<int64_t, int64_t>> selection;
    std::unique_ptr<DebugTimerBinding> timerBinding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipSelectionOverlay)
};
