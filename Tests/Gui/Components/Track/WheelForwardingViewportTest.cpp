/*
 * Checks that the viewport offers wheel events to an optional handler before scrolling, and that
 * it leaves the up and down keys to others. ViewportScene supplies a scrolled viewport,
 * RecordingHandler notes what it is offered and answers with a fixed verdict, and the tests
 * compare the scroll position before and after.
 */
#include "Gui/Components/Track/WheelForwardingViewport.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace wheelviewporttest
{
// The return value decides what follows: true keeps the viewport still, false lets it scroll as if
// there were no handler.
class RecordingHandler : public WheelForwardingViewport::Handler
{
public:
    explicit RecordingHandler (bool consumes) : consumes (consumes) {}
    bool handleWheel (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        deltas.push_back (wheel.deltaY);
        return consumes;
    }

    bool consumes;
    std::vector<float> deltas;
};

/** A 300 x 200 viewport over content 1000 px tall, scrolled to y 400. */
struct ViewportScene
{
    ViewportScene()
    {
        content.setSize (280, 1000);
        viewport.setScrollBarsShown (true, false);
        viewport.setViewedComponent (&content, false);
        viewport.setBounds (0, 0, 300, 200);
        // The position is set last because the viewport limits it by the sizes of content and
        // view. At 400 of at most 800 there is room to scroll both ways.
        viewport.setViewPosition (0, 400);
    }

    void wheel (float deltaY)
    {
        // Value initialisation zeroes the fields, so deltaY is the only movement in the event.
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        viewport.mouseWheelMove (guitest::mouseEvent (viewport, {100.0f, 100.0f}, guitest::none), details);
    }

    // Declared before the viewport, which does not own it, so it outlives the viewport that shows
    // it.
    juce::Component content;
    WheelForwardingViewport viewport;
};

TEST (WheelForwardingViewport, OffersEveryWheelEventToTheHandlerFirst)
{
    struct Case
    {
        const char* what;
        int handler; ///< 0 none, 1 consuming, 2 declining
        bool scrolls;
    };
    for (const auto& c : std::vector<Case> {
             {"no handler", 0, true}, {"a handler that consumes", 1, false}, {"a handler that declines", 2, true}})
    {
        ViewportScene scene;
        // Built in the case without a handler too, but not registered there; its empty list then
        // shows that nothing reached it.
        RecordingHandler handler (c.handler == 1);
        if (c.handler != 0)
            scene.viewport.setWheelHandler (&handler);
        scene.wheel (-0.5f);
        EXPECT_EQ (handler.deltas, c.handler != 0 ? std::vector<float> {-0.5f} : std::vector<float> {}) << c.what;
        EXPECT_EQ (scene.viewport.getViewPositionY() != 400, c.scrolls) << c.what;
    }

    // The handler given at construction is used the same way.
    RecordingHandler consuming (true);
    juce::Component content;
    content.setSize (280, 1000);
    WheelForwardingViewport viewport (&consuming);
    viewport.setViewedComponent (&content, false);
    viewport.setBounds (0, 0, 300, 200);
    juce::MouseWheelDetails details {};
    details.deltaY = -0.5f;
    viewport.mouseWheelMove (guitest::mouseEvent (viewport, {10.0f, 10.0f}, guitest::none), details);
    EXPECT_EQ (consuming.deltas.size(), 1u);
    // A negative delta would scroll down, and there is content below, so staying at 0 shows that
    // the handler's answer was respected.
    EXPECT_EQ (viewport.getViewPositionY(), 0);
}

TEST (WheelForwardingViewport, UpAndDownAreLeftForTheKeyMappings)
{
    ViewportScene scene;
    for (const auto key : {juce::KeyPress::upKey, juce::KeyPress::downKey})
    {
        // False means the key was not used and can travel on to the key mappings. Shift must not
        // change that.
        EXPECT_FALSE (scene.viewport.keyPressed (juce::KeyPress (key)));
        EXPECT_FALSE (scene.viewport.keyPressed (juce::KeyPress (key, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_EQ (scene.viewport.getViewPositionY(), 400);
    }
    // Other scrolling keys still scroll (the scroll bar tells the viewport on the next turn
    // of the message loop).
    EXPECT_TRUE (scene.viewport.keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey)));
    EXPECT_TRUE (test::pumpMessagesUntil ([&scene] { return scene.viewport.getViewPositionY() > 400; }));
}
} // namespace wheelviewporttest
