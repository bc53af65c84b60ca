#pragma once

#include "Gui/Components/Common/ui/SvgButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class Edit;

/** The transport buttons of the header bar, left to right: rewind, play, stop, record,
    move left, move right. Only play acts: it invokes the play/pause command (0x2000) on
    the command manager, asynchronously. The other five show that they were pressed and do
    nothing else. Play wears the accent tint while the transport plays.

    Message thread only. The command manager outlives the panel.
*/
class ControlsPanel : public juce::Component
{
public:
    /** An icon button that dims while the mouse holds it down, so that every button
        answers a press, the inert ones included. */
    class SvgButton : public ::SvgButton
    {
    public:
        using ::SvgButton::SvgButton;

        bool isHeldDown() const noexcept { return heldDown; }

        void mouseDown (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;

    private:
        bool heldDown = false;
    };

    enum ButtonIndex : int
    {
        rewind = 0,
        play = 1,
        stop = 2,
        record = 3,
        moveLeft = 4,
        moveRight = 5
    };

    ControlsPanel (Edit& edit, juce::ApplicationCommandManager& commandManager);
    ~ControlsPanel() override;

    /** Switches play between its tint and its active tint; repaints only on a change. */
    void setPlayActive (bool active);

    /** The button at the index, in layout order. */
    SvgButton& getButton (ButtonIndex index) noexcept { return *buttons[(size_t) index]; }

    /** The panel's fixed size, which the header gives it. */
    static constexpr int preferredWidth = 216;
    static constexpr int preferredHeight = 56;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::ApplicationCommandManager& commandManager;
    std::array<std::unique_ptr<SvgButton>, 6> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlsPanel)
};
