#pragma once

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/PlaybackUiRefreshController.h"
#include "Gui/Components/Track/PlayheadCursorComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class Edit;
class PlayheadLineComponent;

/** The transparent strip over the ruler: shows the playhead as a glyph in the ruler row and,
    while the transport plays, as the 1 px line the owner lends it; turns presses, drags and
    releases in the ruler row into samples for three callbacks (the owner wires them to the
    edit cursor). It follows the transport on every refresh tick.

    Message thread only; the transport's position and playing flag are read atomically. */
class CursorTimeline : public juce::Component, private PlaybackUiRefreshController::Listener
{
public:
    /** What a pointer gesture in the ruler row reports; empty ones are skipped. */
    struct Callbacks
    {
        /** The transport position at the press (the clicked sample without a transport)
            and the clicked sample. */
        std::function<void (int64_t positionAtPress, int64_t sample)> press;
        std::function<void (int64_t sample)> drag;
        /** dragged: a drag came between press and release. */
        std::function<void (int64_t positionAtPress, int64_t sample, bool dragged)> release;
    };

    CursorTimeline (const Edit& edit, PlaybackUiRefreshController& refreshController, int rulerHeight);
    ~CursorTimeline() override;

    void setCallbacks (Callbacks callbacks);
    /** The glyph and line colour (alpha forced to 1). */
    void setColour (juce::Colour colour);
    void setRulerHeight (int height);
    /** The line to drive; not owned, may be null. */
    void setLineComponent (PlayheadLineComponent* line);

    /** The view mapped onto the strip's width. */
    ViewRangeMapper getMapper() const;

    /** Places the glyph and the line at the transport position, or hides both when it is
        outside the view or there is nothing to draw. Also run on every tick. */
    void updateVisual();

    /** The glyph, for owners and tests that read where it stands. */
    const PlayheadCursorComponent& getGlyphComponent() const noexcept { return glyphComponent; }

    /** Only the ruler row (0 <= y <= ruler height) takes the mouse. */
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    //==============================================================================
    void playbackUiRefreshTick (float deltaSeconds) override;
    void reloadGlyph();
    void hideVisual();

    const Edit& edit;
    PlaybackUiRefreshController& refreshController;
    std::unique_ptr<juce::Drawable> glyphDrawable;
    PlayheadCursorComponent glyphComponent;
    PlayheadLineComponent* line = nullptr;
    juce::Colour colour {0xffd7a256};
    Callbacks callbacks;
    bool dragging = false;
    int64_t positionAtPress = 0;
    int rulerHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CursorTimeline)
};
