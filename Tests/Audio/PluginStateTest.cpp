/*
 * Proves that a plug-in's settings survive being captured from one running instance and restored
 * into another, and that a state which cannot be used is reported by cause. The round-trip test
 * runs real plug-ins through the factory and compares parameter values. The restore rules are
 * tested on doubles that record what they are given, so the order of checks shows in what was or
 * was not called. The last two tests work on the instance store: how it hands over state problems,
 * and which instances it offers for another capture.
 */
#include "Audio/PluginRuntimeFactory.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Audio/PluginSearchLocations.h"
#include "Audio/PluginSettingsTestSupport.h"
#include "Audio/PluginStateTransfer.h"
#include "GraphTestSupport.h"
#include "TestPluginInstance.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cmath>
#include <vector>

// An insert's settings taken out of its running plug-in and given back to a new one, as a
// save and the next open do, with the in-tree plug-in and a real third-party one.

namespace
{
// The system-wide VST3 folder on Linux. Where this bundle is absent the round-trip test fails
// rather than skips, so a machine that runs these tests needs it installed.
const juce::File zamCompX2 ("/usr/lib/vst3/ZamCompX2.vst3");

/** The index of the parameter with that name; fails the test when there is none. */
int indexOf (juce::AudioPluginInstance& processor, const juce::String& name)
{
    const auto& parameters = processor.getParameters();
    // getName cuts a name to 64 characters, so a longer name asked for here would match nothing.
    // The first match wins when two parameters share a name.
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (64) == name)
            return i;
    // ADD_FAILURE records the failure without returning, which lets a function with a result use
    // it. The 0 then keeps the caller on a real index as long as the plug-in has a parameter.
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

/** Moves a parameter as the plug-in's editor does (the host is told) while nothing plays:
    the plug-in's processing part has not been given the change. */
void moveAsTheEditorDoes (juce::AudioPluginInstance& processor, int index, float value)
{
    // The value is normalised, 0 to 1, whatever unit the plug-in shows.
    processor.getParameters()[index]->setValueNotifyingHost (value);
}

class PluginStateTest : public ::testing::Test
{
protected:
    // Runs once, ahead of the suite's first test, so the in-tree plug-in's folder is registered
    // before a factory or store here is asked for it.
    static void SetUpTestSuite() { PluginSearchLocations::addSearchLocation (test::getTestPluginFolder()); }

    // GoogleTest builds the fixture anew for each test, so no factory is carried from one test to
    // the next.
    PluginRuntimeFactory factory;
};

//==============================================================================
TEST_F (PluginStateTest, EveryParameterComesBackInANewInstanceOfTheInTreeAndAZamPlugIn)
{
    struct Case
    {
        juce::File bundle;
        std::vector<std::pair<juce::String, float>> moves; ///< parameter name, normalised value
    };
    std::vector<Case> cases {{test::getTestPluginBundle(), {{"Gain", 0.625f}, {"Pan", 0.125f}}}};
    // A bundle may be a folder, which exists() accepts and existsAsFile() would not. When it is
    // missing, the in-tree case below still runs, though the test as a whole fails.
    if (zamCompX2.exists())
        cases.push_back ({zamCompX2, {{"Attack", 0.9f}, {"Ratio", 0.33f}}}); // as in the report
    else
        ADD_FAILURE() << "zam-plugins is not installed";

    for (const auto& c : cases)
    {
        const auto insert = graphtest::makeInsert ("insert", c.bundle);
        auto first = factory.createProcessor (insert, 48000.0, 512);
        ASSERT_TRUE (first.wasSuccessful()) << first.errorMessage;
        // Kept so that the check after the moves can show they had an effect.
        const auto defaults = test::settingsOf (*first.processor);
        for (const auto& [name, value] : c.moves)
            moveAsTheEditorDoes (*first.processor, indexOf (*first.processor, name), value);
        const auto moved = test::settingsOf (*first.processor);
        // If the moves changed nothing, a restore that did nothing would also pass the comparisons
        // below.
        ASSERT_NE (moved, defaults) << c.bundle.getFileName();

        // No audio block has been processed since the moves, so the capture has to include values
        // that so far were set from the message thread alone.
        const auto state = pluginStateTransfer::capture (*first.processor);
        ASSERT_NE (state, nullptr) << c.bundle.getFileName();
        EXPECT_FALSE (state->component.isEmpty());

        // A copy with the same ID and bundle, so the state is the one thing that differs from the
        // insert the first instance was made from.
        auto withState = insert;
        withState.setState (state);
        auto second = factory.createProcessor (withState, 48000.0, 512);
        ASSERT_TRUE (second.wasSuccessful()) << second.errorMessage;
        EXPECT_EQ (second.stateProblem, PluginStateProblem::none);
        // Compared with a tolerance because the values have been through the plug-in's own saved
        // form, which may round them.
        EXPECT_TRUE (test::sameSettings (test::settingsOf (*second.processor), moved)) << c.bundle.getFileName();

        // And the settings it gives again come back the same way.
        withState.setState (pluginStateTransfer::capture (*second.processor));
        ASSERT_NE (withState.getState(), nullptr);
        auto third = factory.createProcessor (withState, 48000.0, 512);
        ASSERT_TRUE (third.wasSuccessful()) << third.errorMessage;
        // Measured against the first instance's values, not the second's, so small errors from two
        // round trips cannot add up unnoticed.
        EXPECT_TRUE (test::sameSettings (test::settingsOf (*third.processor), moved)) << c.bundle.getFileName();
    }
}

//==============================================================================
/** A VST3 component that takes or refuses every state, counting what it was given. */
class ComponentDouble final : public Steinberg::Vst::IComponent
{
public:
    explicit ComponentDouble (bool takesStates) : takes (takesStates) {}

    // The out pointer is cleared as well as the call refused, as COM rules ask, so a caller that
    // looks at the pointer alone finds null.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // References are not counted: the double is a plain member of HostedDouble and lives as long
    // as it does, so release must not delete it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API terminate() override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API getControllerClassId (Steinberg::TUID) override { return Steinberg::kNotImplemented; }
    Steinberg::tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode) override { return Steinberg::kResultOk; }
    Steinberg::int32 PLUGIN_API getBusCount (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection) override
    {
        return 0;
    }
    Steinberg::tresult PLUGIN_API getBusInfo (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection,
                                              Steinberg::int32, Steinberg::Vst::BusInfo&) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo&, Steinberg::Vst::RoutingInfo&) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API activateBus (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection,
                                               Steinberg::int32, Steinberg::TBool) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* stream) override
    {
        char bytes[64] {};
        Steinberg::int32 read = 0;
        // Reads at most 64 bytes, and read tells how many came. The 8 bytes of "settings" give a
        // block of 8; a state longer than 64 would be recorded cut short, so test states must stay
        // below that.
        stream->read (bytes, (Steinberg::int32) sizeof (bytes), &read);
        given = juce::MemoryBlock (bytes, (size_t) read);
        // The bytes are recorded before the answer, so a refused state can still be inspected in
        // given.
        return takes ? Steinberg::kResultOk : Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream*) override { return Steinberg::kResultOk; }

    juce::MemoryBlock given;

private:
    bool takes;
};

/** A hosted VST3 as the framework presents it: its component, and the state block the
    framework's setStateInformation was given. */
class HostedDouble final : public test::TestPluginInstance
{
public:
    explicit HostedDouble (bool takesStates)
        : TestPluginInstance ("Double", BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
          component (takesStates)
    {
    }

    // The framework hands out a VST3's component through a visitor. The client lives on the stack,
    // so its address holds for the length of the visit, while the component it returns belongs to
    // this object and outlasts it.
    void getExtensions (juce::ExtensionsVisitor& visitor) const override
    {
        struct Client final : juce::ExtensionsVisitor::VST3Client
        {
            explicit Client (ComponentDouble& c) : component (c) {}
            Steinberg::Vst::IComponent* getIComponentPtr() const noexcept override { return &component; }
            juce::MemoryBlock getPreset() const override { return {}; }
            bool setPreset (const juce::MemoryBlock&) const override { return false; }
            ComponentDouble& component;
        };
        Client client (component);
        visitor.visitVST3Client (client);
    }

    void setStateInformation (const void* data, int size) override
    {
        ++statesSet;
        // Copies the block, since the caller's buffer need not outlive the call.
        lastBlock = juce::MemoryBlock (data, (size_t) size);
    }

    // Mutable because getExtensions is const, yet has to give out a component whose state can be
    // set.
    mutable ComponentDouble component;
    int statesSet = 0;
    juce::MemoryBlock lastBlock;
};

TEST (PluginStateTransfer, AStateIsGivenOnlyWhenTheComponentTakesItAndThenWhole)
{
    PluginState state;
    // Lengths leave out the terminating zero: 8 bytes for the component, 4 for the controller.
    state.component.append ("settings", 8);
    state.controller.append ("view", 4);

    HostedDouble refusing (false);
    EXPECT_EQ (pluginStateTransfer::restore (refusing, state), PluginStateProblem::refused);
    // The component was offered its part directly and said no; the framework's
    // setStateInformation, which returns nothing and so could not report a refusal, was then not
    // called.
    EXPECT_EQ (refusing.component.given, state.component);
    EXPECT_EQ (refusing.statesSet, 0);

    HostedDouble taking (true);
    EXPECT_EQ (pluginStateTransfer::restore (taking, state), PluginStateProblem::none);
    ASSERT_EQ (taking.statesSet, 1);
    // In the framework's container, both parts, as its own writer would put them.
    const auto& block = taking.lastBlock;
    // Undoes the binary wrapping JUCE puts around XML and gives null when the block does not have
    // that form.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VST3PluginState"));
    juce::MemoryBlock component, controller;
    // This is JUCE's own base64 form, with the byte count in front, so a general base64 decoder
    // would not read it.
    ASSERT_TRUE (component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()));
    ASSERT_TRUE (controller.fromBase64Encoding (xml->getChildByName ("IEditController")->getAllSubText()));
    EXPECT_EQ (component, state.component);
    EXPECT_EQ (controller, state.controller);

    // Parameter values not in their layout (an ID's length beyond its bytes): nothing given.
    HostedDouble spared (true);
    // Damages a copy, because the size check further down starts from the intact state.
    auto damaged = state;
    // With the low byte first, the leading two bytes make 32, while just two bytes follow them.
    const char lengthBeyondTheBytes[] = {0x20, 0x00, 'a', 'b'};
    damaged.parameters.append (lengthBeyondTheBytes, sizeof (lengthBeyondTheBytes));
    EXPECT_EQ (pluginStateTransfer::restore (spared, damaged), PluginStateProblem::damaged);
    // The parameter values have to be checked before the component is offered anything; otherwise
    // a damaged state would leave the plug-in with half its settings.
    EXPECT_TRUE (spared.component.given.isEmpty());
    EXPECT_EQ (spared.statesSet, 0);

    // Too large: nothing is asked of the plug-in at all.
    HostedDouble untouched (true);
    // The controller part alone is exactly maxBytes; with the component's 8 bytes the state is 8
    // over. The added bytes are zeroed.
    state.controller.setSize (PluginState::maxBytes, true);
    EXPECT_EQ (pluginStateTransfer::restore (untouched, state), PluginStateProblem::tooLarge);
    EXPECT_TRUE (untouched.component.given.isEmpty());
    EXPECT_EQ (untouched.statesSet, 0);
}

TEST (PluginStateTransfer, SaysWhyInTheUsersWords)
{
    EXPECT_EQ (pluginStateTransfer::describe (PluginStateProblem::none), "");
    // Nothing here ties the 16 MB to PluginState::maxBytes, so text and limit have to be kept in
    // step by hand.
    EXPECT_EQ (pluginStateTransfer::describe (PluginStateProblem::tooLarge),
               "its saved settings are larger than 16 MB");
    EXPECT_EQ (pluginStateTransfer::describe (PluginStateProblem::damaged), "its saved settings are damaged");
    EXPECT_EQ (pluginStateTransfer::describe (PluginStateProblem::refused), "the plug-in refused its saved settings");
}

//==============================================================================
TEST_F (PluginStateTest, TheStoreTellsOnceOfSettingsThatCouldNotBeReadAndRunsThePlugInAtItsDefaults)
{
    PluginRuntimeInstanceStore store;
    auto damaged = graphtest::makeInsert ("damaged", test::getTestPluginBundle());
    // The problem travels on the insert in place of a state, so the store learns of it when asked
    // for the instance.
    damaged.setStateProblem (PluginStateProblem::damaged);
    auto unloadable = graphtest::makeInsert ("unloadable", test::getTestPluginFolder().getChildFile ("Missing.vst3"));
    unloadable.setStateProblem (PluginStateProblem::tooLarge);

    auto* made = store.getOrCreate ("track-1", damaged, 48000.0, 512);
    ASSERT_NE (made, nullptr);
    auto fresh = factory.createProcessor (graphtest::makeInsert ("fresh", test::getTestPluginBundle()), 48000.0, 512);
    // Exact equality is right here: neither instance was given a state, so nothing has been
    // rounded.
    EXPECT_EQ (test::settingsOf (*made->processor), test::settingsOf (*fresh.processor));
    // No instance comes of this one, yet its problem must still be among those reported below.
    EXPECT_EQ (store.getOrCreate ("track-2", unloadable, 48000.0, 512), nullptr);
    // Asked again, as every rebuild of the graph asks: told once.
    store.getOrCreate ("track-1", damaged, 48000.0, 512);
    store.getOrCreate ("track-2", unloadable, 48000.0, 512);

    const auto problems = store.takeStateProblems();
    // Stops the test here on a wrong count, as the lines below index both entries.
    ASSERT_EQ (problems.size(), 2u);
    EXPECT_EQ (problems[0].trackId, "track-1");
    EXPECT_EQ (problems[0].pluginInstanceId, "damaged");
    EXPECT_EQ (problems[0].pluginName, test::getTestPluginBundle().getFileNameWithoutExtension());
    EXPECT_EQ (problems[0].problem, PluginStateProblem::damaged);
    EXPECT_EQ (problems[1].pluginInstanceId, "unloadable");
    EXPECT_EQ (problems[1].problem, PluginStateProblem::tooLarge);
    // Taking the problems empties the list, so a caller must deal with what it took.
    EXPECT_TRUE (store.takeStateProblems().empty());
}

TEST_F (PluginStateTest, OnlyPlugInsThatReportedAChangeAreCollectedForACheck)
{
    PluginRuntimeInstanceStore store;
    auto first = graphtest::makeInsert ("first", test::getTestPluginBundle());
    auto source = factory.createProcessor (first, 48000.0, 512);
    ASSERT_TRUE (source.wasSuccessful());
    // Moved on an instance outside the store, so the store sees this value just as a state to
    // restore, not as a change.
    moveAsTheEditorDoes (*source.processor, 1, 0.75f);
    first.setState (pluginStateTransfer::capture (*source.processor));

    // Giving the settings back moves the parameters: no change of the user's.
    ASSERT_NE (store.getOrCreate ("track", first, 48000.0, 512), nullptr);
    ASSERT_NE (store.getOrCreate ("track", graphtest::makeInsert ("second", test::getTestPluginBundle()), 48000.0, 512),
               nullptr);
    auto* restored = store.get ("first");
    auto* plain = store.get ("second");
    // True asks for the instances with a reported change. Neither creating one nor restoring its
    // settings may count, or opening a project would look like editing it.
    EXPECT_TRUE (store.collectForStateCapture (true).empty());

    plain->processor->getParameters()[0]->setValueNotifyingHost (0.3f);
    EXPECT_EQ (store.collectForStateCapture (true), std::vector<PluginRuntimeInstance*> {plain});
    // Collecting clears the mark, so the same change is not offered twice.
    EXPECT_TRUE (store.collectForStateCapture (true).empty());
    // False ignores the marks and gives both instances, in this order. The extra parentheses keep
    // the macro from splitting the list at its comma.
    EXPECT_EQ (store.collectForStateCapture (false), (std::vector<PluginRuntimeInstance*> {restored, plain}));
}
} // namespace
