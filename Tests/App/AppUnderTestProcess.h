#pragma once

#include "TestSupport.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace apptest
{
/** One showing component as the hook's "components" command lists it. */
struct ShownComponent
{
    juce::String type; ///< the class name
    juce::String text;
    juce::Rectangle<int> bounds; ///< on screen
    juce::String kind;           ///< "editor", "button" or "-"

    juce::Point<int> centre() const { return bounds.getCentre(); }
};

/** The application as a child process on the test run's display (BrindlemoorAppUnderTest:
    the application with a hook a test talks to through files; see its source). Its output
    goes to the test's. The destructor asks a child that is still running to end (the hook's
    "exit"), and kills it when it does not. Test thread. */
class AppUnderTestProcess
{
public:
    /** Starts the child with the arguments and, on top of this process's environment, the
        variables (an empty value removes one). With a file, the child's standard error (the
        framework's log) goes there instead of to the test's. */
    AppUnderTestProcess (const juce::StringArray& arguments, const std::map<juce::String, juce::String>& environment,
                         const juce::String& executable = BRINDLEMOOR_APP_UNDER_TEST,
                         const juce::File& standardError = {});
    ~AppUnderTestProcess();

    bool isStarted() const noexcept { return pid > 0; }
    /** The child's process id; -1 when it did not start. */
    pid_t getPid() const noexcept { return pid; }

    /** Sends a command to the hook and returns its reply; empty when none came in time. */
    juce::String command (const juce::String& text, std::chrono::seconds timeout = std::chrono::seconds (90));

    /** The hook's "components" reply, parsed; in the order listed (each window depth first). */
    std::vector<ShownComponent> components();

    /** Every showing component of the kind ("editor", "button") or whose class name ends with
        the type, and whose text is the text when one is given; top to bottom. */
    std::vector<ShownComponent> find (const juce::String& typeOrKind, const juce::String& text = {});

    /** The hook's "state" reply, parsed. */
    juce::var state();

    /** Asks for the state until the predicate holds; returns the last state (void when the
        predicate never held). */
    juce::var waitForState (const std::function<bool (const juce::var&)>& predicate,
                            std::chrono::seconds timeout = std::chrono::seconds (90));

    /** Waits for the child to end; its exit code, or -1 when it is still running (or died
        of a signal) at the timeout. */
    int waitForExit (std::chrono::seconds timeout = std::chrono::seconds (60));

    /** Ends the child at once with SIGKILL, as a crash would, and waits up to the limit until
        it is gone; whether that signal ended it. */
    bool kill (std::chrono::seconds timeout = std::chrono::seconds (60));

    /** Waits until the child has handled the window events the X server had sent it and run
        the messages queued before, and what those queue in turn, a few rounds deep. Each
        round is a command, which the hook answers from a timer callback: the framework posts
        that callback once the one before it has run, so it comes after everything queued
        before the previous answer, and after the window events that had arrived by then.
        Fails the test when the child stops answering. */
    void runPostedMessages (int rounds = 6);

private:
    test::TemporaryFolder hookFolder;
    pid_t pid = -1;
    int exitStatus = -1;
    bool exited = false;
    int nextCommand = 1;

    JUCE_DECLARE_NON_COPYABLE (AppUnderTestProcess)
};

/** Starts the program (its path first in the command) with this process's environment and,
    on top, the variables (an empty value removes one). Its standard output and error go to
    the files named, when named ("/dev/null" silences them); a descriptor other than -1
    becomes the child's descriptor 3. The process id, or -1. Test thread. */
pid_t spawnChild (const juce::StringArray& command, const std::map<juce::String, juce::String>& environment,
                  const juce::String& standardOutput = {}, const juce::String& standardError = {},
                  int descriptor3 = -1);

//==============================================================================
// Driving the child's windows as a person does, on the test run's display.

/** Waits (60 s at most) until a component of the kind or type, with the text when one is
    given, shows, and returns the first; fails the test without one (and returns an empty
    one then). */
ShownComponent waitFor (AppUnderTestProcess& app, const juce::String& typeOrKind, const juce::String& text = {});

/** Waits (60 s at most) until at least `count` such components show, and returns them, top
    to bottom; fails the test when they never did (and returns the fewer seen then: check the
    size before indexing). */
std::vector<ShownComponent> waitForAll (AppUnderTestProcess& app, const juce::String& typeOrKind,
                                        const juce::String& text, size_t count);

/** Clicks the header bar's title (the header found on screen), which hands the keyboard to
    the main window as a person's click does: without a window manager nothing else does.
    Then waits until the test run's X server has given the main window the focus and the
    child has taken the news: a menu it opens before then closes at once. */
void focusMainWindow (AppUnderTestProcess& app);

/** Asks until the condition holds or the limit passes, a tenth of a second between the
    questions: each one (a command to the child, a look at the X server) takes work from the
    child or the machine. Whether it held. Test thread; the message loop does not run
    meanwhile. */
bool pollUntil (const std::function<bool()>& condition, std::chrono::milliseconds limit);

/** Moves the real pointer there and clicks the left button. */
void click (juce::Point<int> at);

/** Types the keys (xdotool's names, "ctrl+s") with the modifiers held now released. */
void pressKeys (const juce::String& keyNames);

/** The hook's screenshot of every window, into the run's screenshot folder under the name
    (1x and 2x); the hook's reply ("ok"). */
juce::String screenshot (AppUnderTestProcess& app, const juce::String& name);

/** Where a click on the header bar (its bounds on screen) hands the keyboard to the main
    window and presses nothing: the project's name, left of the transport buttons. */
inline juce::Point<int> headerTitlePoint (const juce::Rectangle<int>& header)
{
    return {header.getX() + 40, header.getCentreY()};
}

/** The environment of a child that plays nothing: no audio device (the main window then
    opens with the "No audio device" message). The hook folder is added by the process
    itself. */
std::map<juce::String, juce::String> testAudioEnvironment();

/** The environment of a child that plays: the test run's JACK server and its "system"
    device. Only for a test that may use the server (test::jackServerRefusal). */
std::map<juce::String, juce::String> jackAudioEnvironment();

/** Whether the display and the tools the children need are there; the reason otherwise. */
juce::String missingDisplayOrTools();

/** A test that runs the application on the test run's display and JACK server, in a home
    folder of its own (new projects go to its documents folder). Skipped without them. */
class RunningApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto missing = missingDisplayOrTools(); missing.isNotEmpty())
            GTEST_SKIP() << missing;
        if (juce::SystemStats::getEnvironmentVariable ("BRINDLEMOOR_TEST_JACK_SERVER", {}).isEmpty())
            GTEST_SKIP() << "needs the test run's JACK server (scripts/test starts it)";
        ASSERT_TRUE (home.getChildFile ("Documents").createDirectory());
    }

    /** The test run's JACK device, with this test's home and configuration folders. */
    std::map<juce::String, juce::String> environment() const
    {
        auto variables = jackAudioEnvironment();
        variables["HOME"] = home.getFolder().getFullPathName();
        variables["XDG_CONFIG_HOME"] = home.getChildFile (".config").getFullPathName();
        return variables;
    }

    test::TemporaryFolder home;
};
} // namespace apptest
