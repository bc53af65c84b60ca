#pragma once

#include "Model/EditState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class DebugTimerBinding;

/** The "Debug Watch" window: the watches of DebugWatchRegistry, one line each ("name:
    value"), redrawn ten times a second (also while hidden). Created hidden in every run;
    the command "Toggle Debug Watch" shows and hides it; closing hides it.

    The view formats every watch on each tick: whoever set a watch clears it before its
    object goes (DebugWatchRegistry::clearWatch).

    Message thread only. */
class DebugWatchWindow : public juce::DocumentWindow
{
public:
    explicit DebugWatchWindow (EditState& editState);
    ~DebugWatchWindow() override;

    /** Hides the window. */
    void closeButtonPressed() override;
    /** Shows the window where it was hidden, its frame on the screen, above the other windows. */
    void setVisible (bool shouldBeVisible) override;

    //==============================================================================
    /** The list of watches; its 10 Hz timer goes through the "DebugWatchWindow" binding. */
    class DebugWatchView : public juce::Component, private juce::Timer
    {
    public:
        explicit DebugWatchView (EditState& editState);
        ~DebugWatchView() override;

        void paint (juce::Graphics& g) override;

        /** Takes a snapshot of the registry, resizes through the content-height callback
            when the height changes, and repaints. */
        void timerCallback() override;

        /** Called when contentHeight changes. */
        std::function<void()> onContentHeightChanged;

        int getContentHeight() const noexcept { return contentHeight; }
        const std::vector<std::pair<juce::String, juce::String>>& getLines() const noexcept { return lines; }

        static constexpr int lineHeight = 16;

    private:
        std::vector<std::pair<juce::String, juce::String>> lines;
        int contentHeight = 220;
        std::unique_ptr<DebugTimerBinding> timerBinding;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugWatchView)
    };

    /** The window's content: a viewport (vertical scroll bar only) on the view. */
    class DebugWatchContent : public juce::Component
    {
    public:
        explicit DebugWatchContent (EditState& editState);
        ~DebugWatchContent() override;

        void resized() override;

        DebugWatchView& getView() noexcept { return view; }
        juce::Viewport& getViewport() noexcept { return viewport; }

    private:
        DebugWatchView view; // outlives the viewport that shows it
        juce::Viewport viewport;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugWatchContent)
    };

    DebugWatchContent& getContent() noexcept { return *content; }

private:
    DebugWatchContent* content = nullptr; // owned by the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugWatchWindow)
};
