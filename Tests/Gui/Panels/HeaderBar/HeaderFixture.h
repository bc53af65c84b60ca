#pragma once

#include "../../../Model/EditTestSupport.h"
#include "../../Components/Track/TrackHeader/TrackHeaderFixture.h"

#include "Audio/Transport.h"
#include "Gui/Components/Track/PlaybackUiRefreshController.h"
#include "Model/Edit.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// An edit at 25 fps and 48 kHz, a command manager whose only target records what it is
// asked to perform (as the main component forwards to the command center), and a refresh
// clock the tests tick by hand. Message thread (the test thread).

namespace headertest
{
/** Records every command invoked on it, in order. */
class RecordingCommandTarget : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        commands.addArray ({0x2000, 0x2500, 0x2501, 0x2502, 0x2503, 0x2504, 0x2505});
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.shortName = juce::String::toHexString (id);
        info.flags = 0;
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (info.commandID);
        return true;
    }

    std::vector<int> performed;
};

class HeaderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state().setFrameRate (25.0f);
        state().setProjectSampleRate (48000.0);
        commands.registerAllCommandsForTarget (&target);
        commands.setFirstCommandTarget (&target);
    }

    void TearDown() override { commands.setFirstCommandTarget (nullptr); }

    EditState& state() { return edit.getEditState(); }
    Transport& transport() { return *edit.getTransport(); }

    /** What the asynchronous invocations delivered once the queue ran. */
    std::vector<int> performedAfterQueue()
    {
        test::runPostedMessages();
        return target.performed;
    }

    Edit edit;
    RecordingCommandTarget target;
    juce::ApplicationCommandManager commands;
    PlaybackUiRefreshController clock {edit.getEditState(), 30};
};
} // namespace headertest
