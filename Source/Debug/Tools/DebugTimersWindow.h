#pragma once

#include "Model/EditState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The "Debug Timers" window: one toggle per bound timer of the edit state's
    "DEBUG_TIMERS" tree, sorted by name ignoring case, and "Enable all timers" /
    "Disable all timers". Created at start-up only when DEBUG_TIMER is on; closing hides
    it (it keeps listening), its owner deletes it.

    Message thread only. */
class DebugTimersWindow : public juce::DocumentWindow
{
public:
    explicit DebugTimersWindow (EditState& editState);
    ~DebugTimersWindow() override;

    /** Hides the window. */
    void closeButtonPressed() override;

    //==============================================================================
    /** The window's content: the two buttons above a scrolling list of toggles. */
    class DebugTimersContent : public juce::Component, private juce::ValueTree::Listener
    {
    public:
        explicit DebugTimersContent (EditState& editState);
        ~DebugTimersContent() override;

        /** Rebuilds one toggle per "DEBUG_TIMER" name, sorted ignoring case. */
        void refreshRows();
        void resized() override;

        /** The named timer's "enabled" (true when missing or when no timer has the name). */
        bool resolveEnabledState (const juce::String& name) const;
        /** The first "DEBUG_TIMER" child named exactly so, else an invalid tree. */
        juce::ValueTree findTimerState (const juce::String& name) const;

        //==============================================================================
        // For tests: the buttons and rows as they are now.
        juce::TextButton& getEnableAllButton() noexcept { return enableAllButton; }
        juce::TextButton& getDisableAllButton() noexcept { return disableAllButton; }
        const std::vector<std::unique_ptr<juce::ToggleButton>>& getRows() const noexcept { return rows; }
        juce::Viewport& getViewport() noexcept { return viewport; }

        static constexpr int rowHeight = 26;

    private:
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

        juce::ValueTree timers;
        juce::TextButton enableAllButton {"Enable all timers"};
        juce::TextButton disableAllButton {"Disable all timers"};
        std::vector<std::unique_ptr<juce::ToggleButton>> rows;
        juce::Component rowsContainer; // outlives the viewport that shows it
        juce::Viewport viewport;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugTimersContent)
    };

    DebugTimersContent& getContent() noexcept { return *content; }

private:
    DebugTimersContent* content = nullptr; // owned by the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugTimersWindow)
};
