#include "App/ModalPanelsManager.h"
#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Panels/PluginChain/PluginChainTestSupport.h"
#include "Gui/Panels/PluginChain/TrackPluginChainListController.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// What a plug-in chain says goes through its host's posted messages, in the main window as
// in a tool window: it waits for the message before it, and one that a call-out covered
// comes back.

namespace
{
/** A chain of one track whose only insert does not run, so that a click on its row says
    why; the main window's call-out host and a tool window's layer to say it in. */
class ChainMessagesTest : public chaintest::ChainFixture
{
protected:
    void SetUp() override
    {
        auto track = trackWith ("Effects", {"Comp"});
        graph.unavailableReasons[idAt (*track, 0)] = reason;
        controller.attachTracks ({track});
        ASSERT_EQ (controller.getRows().size(), 1u);
        mainWindow.setBounds (0, 0, 900, 600);
        toolWindow.setBounds (0, 0, 900, 600);
    }

    struct Host
    {
        const char* name;
        juce::Component& component;
        IModalPanelHost& host;
    };

    std::vector<Host> hosts()
    {
        return {{"main window", mainWindow, mainWindow}, {"tool window", toolWindow, toolWindow}};
    }

    /** The click on the row, which posts why its insert does not run. */
    void clickTheRow() { controller.requestOpenPlugin (controller.getRows()[0].rowId); }

    static MessageCallOut* shownMessage (juce::Component& host)
    {
        return guitest::firstChildOfType<MessageCallOut> (host);
    }

    /** The chain's message is the one shown; answered, it leaves the host idle. */
    void answerTheChainsMessage (const Host& h) const
    {
        auto* shown = shownMessage (h.component);
        ASSERT_NE (shown, nullptr) << "the chain's message shows";
        EXPECT_EQ (shown->getTitle(), "Plug-in unavailable");
        EXPECT_EQ (shown->getMessage(), reason);
        shown->triggerPrimaryAction();
        test::runPostedMessages();
        EXPECT_FALSE (h.host.hasActivePanel()) << "nothing else waits";
    }

    const juce::String reason {"Plug-in does not support this track's channel format: Comp (Stereo)"};
    // Before the controller: the hosts outlive it.
    ModalPanelsManager mainWindow {{}, {}, {}};
    LocalModalLayer toolWindow;
    TrackPluginChainListController controller {edit, graph, windows};
};

// Posted while another message shows, the chain's message waits for that one to be answered
// and shows after it.
TEST_F (ChainMessagesTest, AMessagePostedWhileAnotherShowsWaitsItsTurn)
{
    for (const auto& h : hosts())
    {
        SCOPED_TRACE (h.name);
        controller.setMessageHost (&h.host);
        MessageCallOut::Config saveFailed;
        saveFailed.title = "Could not save project";
        saveFailed.message = "The project's folder cannot be written";
        h.host.postMessage (saveFailed);
        test::runPostedMessages();
        ASSERT_NE (shownMessage (h.component), nullptr);

        clickTheRow();
        test::runPostedMessages();
        auto* first = shownMessage (h.component);
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first->getTitle(), "Could not save project") << "the chain's message waits";

        first->triggerPrimaryAction();
        test::runPostedMessages();
        answerTheChainsMessage (h);
    }
}

// A call-out the user opens over the chain's message covers it; closed, it gives the message
// back.
TEST_F (ChainMessagesTest, AMessageACallOutCoveredComesBack)
{
    for (const auto& h : hosts())
    {
        SCOPED_TRACE (h.name);
        controller.setMessageHost (&h.host);
        clickTheRow();
        test::runPostedMessages();
        ASSERT_NE (shownMessage (h.component), nullptr);

        h.host.showModalPanel (std::make_unique<MessageCallOut> (MessageConfigs::makeDeleteTracksClip ([] {})));
        auto* covering = shownMessage (h.component);
        ASSERT_NE (covering, nullptr);
        ASSERT_EQ (covering->getTitle(), "Delete tracks");
        covering->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        test::runPostedMessages();
        answerTheChainsMessage (h);
    }
}
} // namespace
