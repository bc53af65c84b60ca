#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The vertically scrolling viewport of the track area. Every mouse-wheel event is offered
    to a handler first (the main window's wheel commands); only what the handler leaves is
    scrolled here. The Up and Down keys are not used for scrolling, so that they travel on to
    the parents and the command key mappings.

    Message thread only. */
class WheelForwardingViewport : public juce::Viewport
{
public:
    /** Gets the first chance at each wheel event. */
    class Handler
    {
    public:
        virtual ~Handler() = default;
        /** True when the event was consumed. */
        virtual bool handleWheel (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) = 0;
    };

    /** The handler is not owned and may be null; it must outlive the viewport or be
        replaced first. */
    explicit WheelForwardingViewport (Handler* handler = nullptr);

    void setWheelHandler (Handler* handler) noexcept { wheelHandler = handler; }

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    /** False for Up and Down; any other key as the viewport handles it. */
    bool keyPressed (const juce::KeyPress& key) override;

private:
    Handler* wheelHandler = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WheelForwardingViewport)
};
