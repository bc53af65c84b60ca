/*
 * Sends a few modifier and wheel pairs through one forwarder and checks its answer in two ways:
 * against the commands a recording target receives, and against what the manager behind it answers
 * to the same gesture. Which pair is bound to which command is not spelled out, so the default
 * table may change as long as at least one of these pairs still matches.
 */
#include "App/WheelCommandForwarder.h"
#include "Editing/WheelCommandManager.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

// The track area's wheel goes to the wheel command manager: a gesture that matches a wheel
// shortcut is handled (the viewport does not scroll), any other is left to the viewport.

namespace
{
struct RecordingTarget : WheelCommandManager::Target
{
    bool handleWheelCommand (int commandId, float) override
    {
        commands.push_back (commandId);
        return true;
    }
    std::vector<int> commands;
};

TEST (WheelCommandForwarder, AnswersAsTheWheelCommandManagerDoes)
{
    juce::ApplicationCommandManager commands;
    RecordingTarget target;
    WheelCommandManager manager (commands, &target);
    WheelCommandForwarder forwarder (&manager);
    juce::Component lanes;
    lanes.setSize (400, 200);

    const auto wheel = [] (float dx, float dy)
    {
        juce::MouseWheelDetails d {};
        d.deltaX = dx;
        d.deltaY = dy;
        return d;
    };
    const std::vector<std::pair<juce::ModifierKeys, juce::MouseWheelDetails>> cases {
        {{}, wheel (0.0f, 0.5f)},
        {{}, wheel (0.0f, -0.5f)},
        {juce::ModifierKeys::commandModifier, wheel (0.0f, 0.5f)},
        {juce::ModifierKeys::altModifier, wheel (0.0f, -0.5f)},
        {juce::ModifierKeys::shiftModifier, wheel (0.5f, 0.0f)},
        {{}, wheel (0.0f, 0.0f)},
    };
    int handled = 0;
    for (const auto& [mods, details] : cases)
    {
        const auto event = guitest::mouseEvent (lanes, {10.0f, 10.0f}, mods);
        // The target keeps the commands of earlier cases and of the direct manager call below, so
        // only growth during the forwarded call tells that this gesture ran something.
        const auto before = target.commands.size();
        const bool forwarded = forwarder.handleWheel (event, details);
        EXPECT_EQ (forwarded, target.commands.size() > before) << "handled exactly when a command ran";
        EXPECT_EQ (forwarded, manager.handleWheel (mods, details));
        handled += forwarded ? 1 : 0;
    }
    EXPECT_GT (handled, 0) << "the default table binds some of these";
    EXPECT_FALSE (forwarder.handleWheel (guitest::mouseEvent (lanes, {10.0f, 10.0f}, {}), wheel (0.0f, 0.0f)));

    // With a null manager the first case's gesture must be answered with false, which leaves the
    // wheel to the viewport.
    WheelCommandForwarder withoutManager (nullptr);
    EXPECT_FALSE (withoutManager.handleWheel (guitest::mouseEvent (lanes, {10.0f, 10.0f}, {}), wheel (0.0f, 0.5f)));
}
} // namespace
