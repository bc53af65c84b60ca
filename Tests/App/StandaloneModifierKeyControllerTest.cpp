#include "App/StandaloneModifierKeyController.h"
#include "Model/Edit.h"

#include <gtest/gtest.h>

#include <vector>

// The Command poller driven step by step through an injected key state: each step is a poll
// tick (with or without window focus), a key-state report of the owner, or a Command
// shortcut, and the calls counted after it.

namespace
{
enum class Step
{
    pollDown,      ///< a tick with focus, Command down
    pollUp,        ///< a tick with focus, Command up
    pollUnfocused, ///< a tick without focus (Command still down)
    keyDown,       ///< the owner's key-state handler: Command down
    keyUp,         ///< the owner's key-state handler: Command up
    shortcut       ///< a key press with Command
};

struct Case
{
    const char* what;
    bool commandDownAtStart;
    std::vector<std::pair<Step, int>> steps; ///< the step and the calls counted after it
};

TEST (StandaloneModifierKeyController, CallsTheToggleOnceAtEachEndOfACommandPress)
{
    const std::vector<Case> cases {
        {"Command pressed and released alone",
         false,
         {{Step::pollDown, 1}, {Step::pollDown, 1}, {Step::pollUp, 2}, {Step::pollUp, 2}}},
        {"Command held, then S", false, {{Step::pollDown, 1}, {Step::shortcut, 2}, {Step::pollUp, 2}}},
        {"Command and S within one poll interval",
         false,
         {{Step::shortcut, 0}, {Step::pollDown, 0}, {Step::pollUp, 0}}},
        {"a second shortcut in the same press",
         false,
         {{Step::pollDown, 1}, {Step::shortcut, 2}, {Step::shortcut, 2}, {Step::pollUp, 2}}},
        {"the window loses focus while Command is held",
         false,
         {{Step::pollDown, 1}, {Step::pollUnfocused, 2}, {Step::pollUnfocused, 2}}},
        {"focus back with Command still held is a new press",
         false,
         {{Step::pollDown, 1}, {Step::pollUnfocused, 2}, {Step::pollDown, 3}, {Step::pollUp, 4}}},
        {"the key-state handler drives the same transition",
         false,
         {{Step::keyDown, 1}, {Step::pollDown, 1}, {Step::keyUp, 2}, {Step::pollUp, 2}}},
        {"a press after a shortcut press counts again",
         false,
         {{Step::pollDown, 1}, {Step::shortcut, 2}, {Step::pollUp, 2}, {Step::pollDown, 3}, {Step::pollUp, 4}}},
        {"Command already held at construction is no press", true, {{Step::pollDown, 0}, {Step::pollUp, 0}}},
        {"a shortcut without Command held owes nothing", false, {{Step::shortcut, 0}, {Step::pollUp, 0}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Edit edit;
        juce::Component owner;
        bool commandDown = c.commandDownAtStart;
        bool focused = true;
        int calls = 0;
        StandaloneModifierKeyController controller (edit.getEditState(), owner, [&] { ++calls; },
                                                    {[&] { return commandDown; }, [&] { return focused; }});
        EXPECT_TRUE (controller.isPolling());

        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const auto [step, expected] = c.steps[i];
            switch (step)
            {
                case Step::pollDown:
                    commandDown = true;
                    focused = true;
                    controller.poll();
                    break;
                case Step::pollUp:
                    commandDown = false;
                    focused = true;
                    controller.poll();
                    break;
                case Step::pollUnfocused:
                    focused = false;
                    controller.poll();
                    break;
                case Step::keyDown:
                    controller.commandStateChanged (true);
                    break;
                case Step::keyUp:
                    controller.commandStateChanged (false);
                    break;
                case Step::shortcut:
                    controller.shortcutPressed();
                    break;
            }
            EXPECT_EQ (calls, expected) << "after step " << i;
        }
        EXPECT_EQ (calls % 2, 0) << "every press ends with an even count";
    }
}

TEST (StandaloneModifierKeyController, StopEndsThePollAndDestructionCallsNothing)
{
    Edit edit;
    juce::Component owner;
    int calls = 0;
    {
        StandaloneModifierKeyController controller (edit.getEditState(), owner, [&] { ++calls; },
                                                    {[] { return true; }, [] { return true; }});
        controller.stop();
        EXPECT_FALSE (controller.isPolling());
    }
    EXPECT_EQ (calls, 0);
    // The timer's switch lives in the edit state, where the debug timers window finds it.
    EXPECT_TRUE (edit.getEditState()
                     .getDebugTimersRoot()
                     .getChildWithProperty ("name", "StandaloneModifierKeyController")
                     .isValid());
}
} // namespace
