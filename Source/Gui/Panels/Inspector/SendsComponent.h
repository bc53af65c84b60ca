#pragma once

#include "Gui/Components/Common/tools/RotaryFader.h"
#include "Gui/Components/Common/ui/SecondaryContainer.h"

#include <functional>
#include <memory>
#include <vector>

/** The inspector's "Sends" section: one knob per send row in a grid of up to three
    columns, as many as leave each knob its whole cell (so that its name and its level in
    dB stay readable in a narrow side panel). It knows nothing of tracks: a binder presents
    the rows and pushes their values. While a row's knob is held (setRowHeld), a new
    presentation leaves its configuration and value alone until the release. Message
    thread only. */
class SendsComponent : public SecondaryContainer
{
public:
    struct RowPresentation
    {
        juce::String label;
        RotaryFader::Config knobConfig;
        float value = 0.0f;
        bool isMixed = false;
        std::function<void (float)> onGestureBegin;
        std::function<void (float)> onGestureUpdate;
        std::function<void()> onGestureEnd;
    };

    struct Presentation
    {
        std::vector<RowPresentation> rows;
    };

    class SendKnob : public juce::Component
    {
    public:
        SendKnob();
        void applyPresentation (const RowPresentation& row);
        void resized() override;
        void paint (juce::Graphics& g) override;

        RotaryFader knob;
        juce::String label;
        bool isMixed = false;
        bool held = false;
        bool pending = false; ///< a configuration and value wait for the release
        RowPresentation pendingRow;
    };

    SendsComponent();
    ~SendsComponent() override;

    void setPresentation (Presentation presentation);
    void clearPresentation();
    void setRowValue (int row, float value);

    /** A gesture runs (or stopped) on the row's knob; releasing applies what was deferred. */
    void setRowHeld (int row, bool held);

    /** The width of a knob's cell: the knob with its level above and its name below. */
    static constexpr int knobCellWidth = 64;

    /** The grid's columns in a section of this width: as many whole knob cells, 8 px
        apart, as fit inside the margins (24 px in all); one to three. */
    static int getColumnCountForWidth (int width);

    /** 44 without rows; else max(1, ceil(rows / columns)) x 84 + 36, with the columns of
        that width. */
    int getPreferredHeightForWidth (int width) const;
    /** getPreferredHeightForWidth of the current width. */
    int getPreferredHeight() const { return getPreferredHeightForWidth (getWidth()); }

    int getNumKnobs() const noexcept { return (int) knobs.size(); }
    SendKnob& getKnob (int index) { return *knobs[(size_t) index]; }

    void resized() override;

private:
    //==============================================================================
    void refreshRows();

    Presentation presentation;
    std::vector<std::unique_ptr<SendKnob>> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SendsComponent)
};
