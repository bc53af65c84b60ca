#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The application used as a person uses it: started as its own process on the test run's
// display and audio server, driven with real keys and the real pointer (xdotool). Its test
// hook reports what is on screen, takes the screenshots and stands in for the framework's
// file dialog; everything else goes through the windows. The pointer and the keyboard focus
// are one per display: this suite runs alone.

namespace
{
/** One showing component as the hook lists it. */
struct Shown
{
    juce::String type, text;
    juce::Rectangle<int> bounds;

    juce::Point<int> centre() const { return bounds.getCentre(); }
};

std::vector<Shown> parseComponents (const juce::String& reply)
{
    std::vector<Shown> shown;
    for (const auto& line : juce::StringArray::fromLines (reply))
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", {});
        if (fields.size() < 3)
            continue;
        const auto numbers = juce::StringArray::fromTokens (fields[2], " ", {});
        shown.push_back ({fields[0], fields[1],
                          {numbers[0].getIntValue(), numbers[1].getIntValue(), numbers[2].getIntValue(),
                           numbers[3].getIntValue()}});
    }
    return shown;
}

class ApplicationEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto missing = apptest::missingDisplayOrTools(); missing.isNotEmpty())
            GTEST_SKIP() << missing;
        if (juce::SystemStats::getEnvironmentVariable ("BRINDLEMOOR_TEST_JACK_SERVER", {}).isEmpty())
            GTEST_SKIP() << "needs the test run's JACK server (scripts/test starts it)";
        ASSERT_TRUE (home.getChildFile ("Documents").createDirectory());
        ASSERT_TRUE (test::writeWavFile (wav, 2, 96000, 48000.0,
                                         [] (int channel, juce::int64 i)
                                         { return 0.25f * std::sin ((float) i * (channel + 1) * 0.01f); }));
    }

    std::map<juce::String, juce::String> environment() const
    {
        auto variables = apptest::testAudioEnvironment();
        // New projects go to the documents folder of this home.
        variables["HOME"] = home.getFolder().getFullPathName();
        variables["XDG_CONFIG_HOME"] = home.getChildFile (".config").getFullPathName();
        return variables;
    }

    /** Every showing component whose class name ends with the type (and whose text is the
        text, when one is given). */
    std::vector<Shown> find (apptest::AppUnderTestProcess& app, const juce::String& type, const juce::String& text = {})
    {
        std::vector<Shown> found;
        for (auto& shown : parseComponents (app.command ("components")))
            if (shown.type.endsWith (type) && (text.isEmpty() || shown.text == text))
                found.push_back (shown);
        return found;
    }

    static void click (juce::Point<int> at)
    {
        test::runXdotool ({"mousemove", "--sync", juce::String (at.x), juce::String (at.y)});
        test::runXdotool ({"click", "1"});
    }

    static void drag (juce::Point<int> from, juce::Point<int> to)
    {
        test::runXdotool ({"mousemove", "--sync", juce::String (from.x), juce::String (from.y)});
        test::runXdotool ({"mousedown", "1"});
        // Several steps, as a hand moves: each one is a drag event.
        for (int step = 1; step <= 4; ++step)
        {
            const auto at = from + (to - from) * step / 4;
            test::runXdotool ({"mousemove", "--sync", juce::String (at.x), juce::String (at.y)});
        }
        test::runXdotool ({"mouseup", "1"});
    }

    static void keys (const juce::String& keyNames) { test::runXdotool ({"key", "--clearmodifiers", keyNames}); }

    static juce::String screenshot (apptest::AppUnderTestProcess& app, const juce::String& name)
    {
        return app.command ("screenshot " + guitest::screenshotFolder().getChildFile (name).getFullPathName());
    }

    static juce::var clipsOf (const juce::var& state)
    {
        juce::Array<juce::var> clips;
        if (auto* tracks = state["tracks"].getArray())
            for (auto& track : *tracks)
                if (auto* trackClips = track["clips"].getArray())
                    clips.addArray (*trackClips);
        return clips;
    }

    test::TemporaryFolder home;
    test::TemporaryFolder media;
    juce::File wav = media.getChildFile ("tone.wav");
};
} // namespace
