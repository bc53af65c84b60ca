#pragma once

#include "Gui/Windows/FileManager/ClipViewRangeMapper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ImportClipMarkerController;

/** Paints the clip extractor's split markers as flags along the bottom of the waveform (the
    selected one with an accent rim) and turns presses, drags and the keys Tab, Delete,
    Backspace and M into calls on its controller. The extractor's interaction layer offers it
    every event first; what it declines goes on to the cursor.

    Message thread only. */
class ImportClipMarkerOverlay : public juce::Component
{
public:
    explicit ImportClipMarkerOverlay (ImportClipMarkerController& controller);
    ~ImportClipMarkerOverlay() override;

    /** Called with the marker's position after Tab selected it. */
    std::function<void (int64_t)> onMarkerSelected;
    /** Called after any change of the markers or of which one is selected. */
    std::function<void()> onMarkersChanged;

    /** Ignored when end < start; otherwise stored, handed to the controller with the width,
        and repainted. */
    void setViewRange (uint64_t start, uint64_t end);
    /** Where M drops a marker; a marker needs a value of 0 or more. */
    void setCursorSampleProvider (std::function<std::optional<int64_t>()> provider);
    /** Hands the stored range and the current width to the controller. */
    void syncControllerViewRange() const;

    bool handleMouseDown (const juce::MouseEvent& event);
    bool handleMouseDrag (const juce::MouseEvent& event);
    bool handleMouseUp (const juce::MouseEvent& event);
    bool handleKeyPressed (const juce::KeyPress& key);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;

private:
    void changed();

    ImportClipMarkerController& controller;
    ClipViewRangeMapper mapper;
    uint64_t viewStart = 0;
    uint64_t viewEnd = 0;
    std::function<std::optional<int64_t>()> cursorSampleProvider;
    std::unique_ptr<juce::Drawable> markerIcon;
    std::unique_ptr<juce::Drawable> selectedMarkerIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportClipMarkerOverlay)
};
