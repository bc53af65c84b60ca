/*
 * Exercises the making of hosted VST3 processors from track inserts, and the store that keeps them
 * by instance id. The factory tests cover preparation, channel layouts, fixed error messages and
 * the rule that a plug-in must come from a registered search location, whether it is reached by
 * path, through a link, as an already loaded library or through a file swapped during creation.
 * The store tests follow ownership: the store lends raw pointers while it holds a processor and
 * hands removed processors back to the caller. The fixture plug-in's counters are compared with an
 * earlier reading, never with fixed totals, since the library may already have been used by
 * another test.
 */
#include "Audio/PluginCatalog.h"
#include "Audio/PluginRuntimeFactory.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Audio/PluginSearchLocations.h"
#include "Platform/SanitizerBuild.h"
#include "GraphTestSupport.h"
#include "Platform/LoadedLibrary.h"
#include "Platform/StandardErrorCapture.h"
#include "TestPluginCountersAccess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#if BRINDLEMOOR_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
const juce::File zamComp ("/usr/lib/vst3/ZamComp.vst3");

// Takes the path as plain text, where a juce::File expects an absolute one, so relative, empty and
// dot-dot paths reach the factory as written. The entry's id has the same "VST3:" plus path form
// that catalogLists looks up.
TrackPluginInstance makeInsertAtPath (const juce::String& instanceId, const juce::String& path)
{
    return TrackPluginInstance (instanceId, PluginCatalogEntry {"VST3:" + path, "Plugin", "Maker", path},
                                ChannelsFormat::Stereo, ChannelsFormat::Stereo);
}

// Becomes JUCE's one current logger while it lives and keeps the messages in order, so it has to
// exist before the call whose log lines are wanted.
class CapturingPluginLogger final : public juce::Logger
{
public:
    CapturingPluginLogger() { juce::Logger::setCurrentLogger (this); }
    // JUCE keeps a plain pointer to the logger, so it must be unset before the object goes. It is
    // set to null and not back to an earlier logger: two of these must not overlap.
    ~CapturingPluginLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    juce::StringArray lines;

private:
    void logMessage (const juce::String& message) override { lines.add (message); }
};

class PluginRuntimeTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite. The factory refuses bundles outside the
    // registered locations, so the fixture's own folder has to be one of them.
    static void SetUpTestSuite() { PluginSearchLocations::addSearchLocation (test::getTestPluginFolder()); }

    /** A prepared fixture processor with gain 2 and offset 0, so output = input × 2. */
    static PluginProcessorHandle makeFixture (const PluginRuntimeFactory& factory)
    {
        auto created =
            factory.createProcessor (graphtest::makeInsert ("fixture", test::getTestPluginBundle()), 48000.0, 512);
        if (created.processor != nullptr)
            created.processor->getParameters()[0]->setValue (0.5f); // gain 2 on 0..4
        // Null when creation failed, which callers have to check. The explicit move is needed
        // because returning a member of a local does not move by itself.
        return std::move (created.processor);
    }

    // Belongs to the fixture object, so it outlives the processors a test body holds as locals.
    PluginRuntimeFactory factory;
};

//==============================================================================
TEST_F (PluginRuntimeTest, FixtureIsPreparedLoggedAndMultipliesByItsGainExactly)
{
    // Null while the bundle has not been loaded, which counts as zero prepares. An earlier test
    // may have loaded it already, hence the reading before creation.
    auto* counters = test::findTestPluginCounters();
    const auto preparesBefore = counters != nullptr ? counters->prepareCount.load() : 0;

    CapturingPluginLogger logger;
    auto created =
        factory.createProcessor (graphtest::makeInsert ("insert-1", test::getTestPluginBundle()), 44100.0, 256);
    ASSERT_TRUE (created.wasSuccessful()) << created.errorMessage;
    EXPECT_TRUE (created.errorMessage.isEmpty());

    auto& processor = *created.processor;
    // Nothing here calls prepareToPlay: the rate and block size come from the arguments of
    // createProcessor, which hands out processors already prepared.
    EXPECT_EQ (processor.getSampleRate(), 44100.0);
    EXPECT_EQ (processor.getBlockSize(), 256);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (
        logger.lines.contains ("[PluginLatency] name=BrindlemoorTestPlugin instanceId=insert-1 latencySamples=32"))
        << logger.lines.joinIntoString ("\n");

    counters = test::findTestPluginCounters(); // the bundle is loaded now
    ASSERT_NE (counters, nullptr);
    // One creation means exactly one prepare. A second, redundant one would show here.
    EXPECT_EQ (counters->prepareCount.load(), preparesBefore + 1);

    processor.getParameters()[0]->setValue (0.5f); // gain 2 on 0..4; offset stays 0

    // Channel 0 runs from -0.5 to 127/256 and channel 1 lies 0.125 higher, so swapped or copied
    // channels would show.
    juce::AudioBuffer<float> buffer (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, (float) (i - 128) / 256.0f + 0.125f * (float) ch);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // The inputs are multiples of 1/256, which a float holds exactly, and doubling keeps them
    // exact, so no tolerance is needed: channel 1 at sample 128 goes in as 0.125 and must come out
    // as 0.25. Sample i is compared with input sample i, so the 32 samples of latency the fixture
    // reports do not shift its output.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), ((float) (i - 128) / 256.0f + 0.125f * (float) ch) * 2.0f)
                << ch << " " << i;
}

TEST_F (PluginRuntimeTest, InsertFormatsAreAppliedOnlyWhenThePluginSupportsThem)
{
    struct Case
    {
        ChannelsFormat input, output;
        int expectedInputs, expectedOutputs;
    };

    // The fixture accepts mono or stereo with equal input and output.
    for (const auto& c : {Case {ChannelsFormat::Mono, ChannelsFormat::Mono, 1, 1},
                          Case {ChannelsFormat::Stereo, ChannelsFormat::Stereo, 2, 2},
                          Case {ChannelsFormat::Mono, ChannelsFormat::Stereo, 2, 2}})
    {
        // Mono in with stereo out is a layout the fixture does not take, so it keeps its own
        // stereo one: 1 in and 2 out are asked for, 2 and 2 are found. Creation still succeeds,
        // because two channels are enough for the track.
        auto created = factory.createProcessor (
            graphtest::makeInsert ("i", test::getTestPluginBundle(), c.input, c.output), 48000.0, 512);
        ASSERT_TRUE (created.wasSuccessful()) << created.errorMessage;
        EXPECT_EQ (created.processor->getTotalNumInputChannels(), c.expectedInputs) << (int) c.input;
        EXPECT_EQ (created.processor->getTotalNumOutputChannels(), c.expectedOutputs) << (int) c.output;
    }

    // A 5.1 track is wider than the stereo layout the fixture keeps: never instantiated.
    auto wide = factory.createProcessor (graphtest::makeInsert ("i", test::getTestPluginBundle(), ChannelsFormat::FiveOne,
                                                                ChannelsFormat::FiveOne),
                                         48000.0, 512);
    // Six channels do not fit into two, so this is an error and not another fallback. The message
    // names both the plug-in and the track's format.
    EXPECT_FALSE (wide.wasSuccessful());
    EXPECT_EQ (wide.errorMessage, "Plug-in does not support this track's channel format: " +
                                      test::getTestPluginBundle().getFileNameWithoutExtension() + " (FiveOne)");
}

TEST_F (PluginRuntimeTest, CreationFailuresCarryTheirFixedMessages)
{
    const juce::String outside = PluginSearchLocations::outsideLocationsMessage;

    struct Case
    {
        const char* what;
        TrackPluginInstance insert;
        juce::String expected;
    };

    const auto inside = test::getTestPluginFolder();
    // The path is that of the real fixture bundle, so neither the location nor the bundle can be
    // the cause of the failure: what is left is a format value with no hosted format behind it.
    const TrackPluginInstance unhostedFormat (
        "x", PluginCatalogEntry {"", "", "", test::getTestPluginBundle().getFullPathName(), (PluginFileFormat) 3},
        ChannelsFormat::Stereo, ChannelsFormat::Stereo);

    // The first three paths lie inside a location and fail for other reasons; the remaining five
    // get the location message. A location itself is not accepted, as a plug-in has to lie below
    // it. The dot-dot path starts with the text of a location but resolves to
    // /usr/lib/x86_64-linux-gnu/libc.so.6, so comparing beginnings of paths would let it through.
    const Case cases[] = {
        {"unhosted format", unhostedFormat, "No matching JUCE plugin format found"},
        {"missing bundle inside", graphtest::makeInsert ("x", inside.getChildFile ("Missing.vst3")),
         "Unable to resolve plugin description"},
        {"not a plug-in inside", makeInsertAtPath ("x", zamComp.getChildFile ("Contents").getFullPathName()),
         "Unable to resolve plugin description"},
        {"system folder", makeInsertAtPath ("x", "/usr/lib/x86_64-linux-gnu/libc.so.6"), outside},
        {"relative", makeInsertAtPath ("x", "vst3/ZamComp.vst3"), outside},
        {"empty", makeInsertAtPath ("x", ""), outside},
        {"the location itself", makeInsertAtPath ("x", "/usr/lib/vst3"), outside},
        {"dot-dot out of a location", makeInsertAtPath ("x", "/usr/lib/vst3/../x86_64-linux-gnu/libc.so.6"), outside},
    };

    for (const auto& c : cases)
    {
        auto created = factory.createProcessor (c.insert, 48000.0, 512);
        EXPECT_FALSE (created.wasSuccessful()) << c.what;
        EXPECT_EQ (created.errorMessage, c.expected) << c.what;
    }
}

// A plug-in's own assertions while it is made (a state it reads empty) are developer
// detail: they go to the log as diagnostics, never to the user's terminal.
TEST_F (PluginRuntimeTest, WhatAPlugInWritesToStandardErrorWhileItIsMadeGoesToTheLog)
{
    const juce::File zamAutoSat ("/usr/lib/vst3/ZamAutoSat.vst3");
    if (! zamAutoSat.exists())
        GTEST_SKIP() << "zam-plugins is not installed";

    CapturingPluginLogger log;
    // Takes the place of the user's terminal around the creation: text that ends up here has
    // slipped past the factory's own handling.
    platform::StandardErrorCapture terminal;
    const auto path = zamAutoSat.getFullPathName();
    // The plug-in is mono-only, so the stereo insert that makeInsertAtPath builds would be refused
    // for its channel format.
    const TrackPluginInstance mono ("sat", PluginCatalogEntry {"VST3:" + path, "Plugin", "Maker", path},
                                    ChannelsFormat::Mono, ChannelsFormat::Mono);
    auto created = factory.createProcessor (mono, 48000.0, 512);
    // Collected right after creation and before the checks, so it covers just the time in which
    // the plug-in was made.
    const auto written = terminal.finish();
    ASSERT_TRUE (created.wasSuccessful()) << created.errorMessage;

    EXPECT_EQ (written, "");
    const auto fromPlugIn = log.lines.joinIntoString ("\n");
    // The prefix carries the name from the catalogue entry, here "Plugin". The text "read > 0"
    // comes from the plug-in's own assertion and shows that its output was forwarded rather than
    // dropped.
    EXPECT_TRUE (fromPlugIn.contains ("[PluginRuntime] output of Plugin: ")) << fromPlugIn;
    EXPECT_TRUE (fromPlugIn.contains ("read > 0")) << fromPlugIn;
}

// The same bundle loads from inside a search location and is refused from outside one,
// also when a link or ".." inside a location leads out.
TEST_F (PluginRuntimeTest, PluginsReachedOutOfTheSearchLocationsAreRefused)
{
    test::TemporaryFolder location;
    test::TemporaryFolder elsewhere;
    PluginSearchLocations::addSearchLocation (location.getFolder());

    // A VST3 bundle must keep its name: the library inside is named after it.
    const auto bundleName = test::getTestPluginBundle().getFileName();
    const auto inside = location.getChildFile ("In").getChildFile (bundleName);
    const auto outsideCopy = elsewhere.getChildFile (bundleName);
    ASSERT_TRUE (test::getTestPluginBundle().copyDirectoryTo (inside));
    ASSERT_TRUE (test::getTestPluginBundle().copyDirectoryTo (outsideCopy));

    const auto link = location.getChildFile ("Linked").getChildFile (bundleName);
    // symlink does not create missing folders, so the parent has to exist first. The link keeps
    // the bundle's name for the same reason as the copies do.
    ASSERT_TRUE (link.getParentDirectory().createDirectory());
    ASSERT_EQ (symlink (outsideCopy.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    {
        // The control case: a copy of the bundle works from inside the location, so the refusals
        // below cannot be blamed on the copying.
        auto created = factory.createProcessor (graphtest::makeInsert ("in", inside), 48000.0, 512);
        EXPECT_TRUE (created.wasSuccessful()) << created.errorMessage;
    }

    // Without the location check the framework would load the link.
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, link.getFullPathName());
        EXPECT_EQ (found.size(), 1);
    }

    // Relies on both temporary folders having the same parent. With folders A and B in one parent,
    // the path reads A/../B/bundle: it begins like a path inside A and ends in B.
    const juce::String dotDot =
        location.getFolder().getFullPathName() + "/../" + elsewhere.getFolder().getFileName() + "/" + bundleName;
    for (const auto& path : {outsideCopy.getFullPathName(), link.getFullPathName(), dotDot})
    {
        // The three paths reach the same outside bundle directly, through the link and through
        // "..", and must all give the same message.
        auto created = factory.createProcessor (makeInsertAtPath ("out", path), 48000.0, 512);
        EXPECT_FALSE (created.wasSuccessful()) << path;
        EXPECT_EQ (created.errorMessage, juce::String (PluginSearchLocations::outsideLocationsMessage)) << path;
    }
}

juce::File libraryOf (const juce::File& bundle)
{
    // The path does not depend on the library being there: the swap test asks for it before the
    // bundle's folders exist and then creates the file at that place.
    return juce::File (platform::getVst3BundleLibrary (bundle.getFullPathName().toStdString()));
}

/** A search location, and a copy of the fixture bundle outside every location. */
struct LibraryOutside
{
    test::TemporaryFolder location;
    test::TemporaryFolder elsewhere;
    // Initialised from elsewhere, so it has to stay declared after it.
    const juce::File outsideCopy = elsewhere.getChildFile (test::getTestPluginBundle().getFileName());

    LibraryOutside()
    {
        // Only the first folder is registered. The second must stay unregistered, or the copy in
        // it would count as inside.
        PluginSearchLocations::addSearchLocation (location.getFolder());
        // A constructor cannot use gtest's ASSERT macros, since they return from the function, so
        // a failed copy is reported and the test goes on.
        EXPECT_TRUE (test::getTestPluginBundle().copyDirectoryTo (outsideCopy));
    }

    /** A copy of the fixture bundle inside the location whose library is a link to the
        outside copy's library. */
    juce::File bundleLinkingOut (const juce::String& folderName) const
    {
        const auto bundle = location.getChildFile (folderName).getChildFile (test::getTestPluginBundle().getFileName());
        EXPECT_TRUE (test::getTestPluginBundle().copyDirectoryTo (bundle));
        const auto library = libraryOf (bundle);
        // symlink fails when the name is taken, so the copied library has to go first. The rest of
        // the bundle remains a real copy inside the location, which leaves the library as the one
        // part that leads out.
        EXPECT_TRUE (library.deleteFile());
        EXPECT_EQ (symlink (libraryOf (outsideCopy).getFullPathName().toRawUTF8(), library.getFullPathName().toRawUTF8()),
                   0);
        return bundle;
    }
};

// Uses a fresh catalogue and a full scan, so the answer reflects the files as they are now and not
// an earlier scan. The scan also instantiates installed plug-ins, which makes it slower than a
// lookup.
bool catalogLists (const juce::File& bundle)
{
    PluginCatalog catalog (PluginFileFormat::VST3);
    {
#if BRINDLEMOOR_ADDRESS_SANITIZER
        // ZamVerb and ZamHeadX2 leak their convolvers when the scan instantiates them.
        __lsan::ScopedDisabler thirdPartyLeaks;
#endif
        // The inner block ends the leak suppression with the scan, so leaks from later allocations
        // in the test are still reported.
        catalog.scan();
    }
    return catalog.get ("VST3:" + bundle.getFullPathName()) != nullptr;
}

// The bundle lies inside a search location, but its library is a link to one outside.
TEST_F (PluginRuntimeTest, BundleWhoseLibraryLinksOutOfTheLocationsIsRefusedAndNotListed)
{
    const LibraryOutside folders;
    const auto bundle = folders.bundleLinkingOut ("Linked");

    // The bundle's own path passes the location check, so the refusal in the next line has to come
    // from looking at where its library leads.
    EXPECT_TRUE (PluginSearchLocations::contains (bundle.getFullPathName()));
    EXPECT_EQ (PluginSearchLocations::loadPluginLibrary (bundle.getFullPathName()), platform::LibraryLoad::refused);

    auto created = factory.createProcessor (graphtest::makeInsert ("linked", bundle), 48000.0, 512);
    EXPECT_FALSE (created.wasSuccessful());
    EXPECT_EQ (created.errorMessage, juce::String (PluginSearchLocations::outsideLocationsMessage));
    // The catalogue has to apply the same rule as the factory, or it would list a plug-in that can
    // never be created.
    EXPECT_FALSE (catalogLists (bundle));
}

// The host loaded an outside library under the bundle's name (as when a folder is swapped
// between the check and the load); the bundle now holds a real library and passes the
// check before loading, but what is loaded is outside, so it is never instantiated.
TEST_F (PluginRuntimeTest, ALibraryLoadedFromOutsideIsNeverInstantiatedOrListed)
{
    const LibraryOutside folders;
    const auto bundle = folders.bundleLinkingOut ("Swapped");
    // Loading, checking and creating below use this one canonical path, so they refer to the
    // library by the same name.
    const auto bundlePath = PluginSearchLocations::canonicalise (bundle.getFullPathName());

    {
        // JUCE's format class knows nothing of the search locations, so it follows the link and
        // loads the outside library. The library is still loaded after this block, as the
        // getLoadedLibraryFile check below shows.
        juce::VST3PluginFormat host;
        juce::OwnedArray<juce::PluginDescription> found;
        host.findAllTypesForFile (found, bundlePath);
        ASSERT_EQ (found.size(), 1);
    }

    const auto library = libraryOf (juce::File (bundlePath));
    // Removes the link and not its target: the outside copy stays and is compared with further
    // down.
    ASSERT_TRUE (library.deleteFile());
    ASSERT_TRUE (libraryOf (test::getTestPluginBundle()).copyFileTo (library));
    // From here on a check of the files on disk would pass, so the refusals below must rest on
    // what is actually loaded.
    ASSERT_TRUE (PluginSearchLocations::contains (library.getFullPathName()));

    // Asked for the inside path, the platform answers with the outside file: the loaded library is
    // found by its name, whatever now lies on disk under it.
    EXPECT_EQ (juce::File (platform::getLoadedLibraryFile (library.getFullPathName().toStdString())),
               libraryOf (folders.outsideCopy));
    EXPECT_FALSE (PluginSearchLocations::isLoadedPluginInside (bundlePath));

    auto created = factory.createProcessor (makeInsertAtPath ("swapped", bundlePath), 48000.0, 512);
    EXPECT_FALSE (created.wasSuccessful());
    EXPECT_EQ (created.errorMessage, juce::String (PluginSearchLocations::outsideLocationsMessage));
    EXPECT_FALSE (catalogLists (juce::File (bundlePath)));

    // The fixture bundle itself, loaded from where it lies, is inside.
    EXPECT_TRUE (factory.createProcessor (graphtest::makeInsert ("fixture", test::getTestPluginBundle()), 48000.0, 512)
                     .wasSuccessful());
    // The counterpart of the check above: isLoadedPluginInside has to accept a library that was
    // loaded from within a location, not just refuse the swapped one.
    EXPECT_TRUE (PluginSearchLocations::isLoadedPluginInside (
        PluginSearchLocations::canonicalise (test::getTestPluginBundle().getFullPathName())));
}

// Another process swaps the bundle's library, again and again, with a link to a library
// outside the search locations while the insert is created. Whichever file the check
// sees, the outside library's start-up code never runs: creation gives the plug-in or
// refuses the path. The race can only make a fault show; a correct build passes whatever
// the interleaving.
TEST_F (PluginRuntimeTest, ALibrarySwappedForAnOutsideOneDuringCreationNeverRuns)
{
    const test::TemporaryFolder location, elsewhere;
    PluginSearchLocations::addSearchLocation (location.getFolder());

    // Every trial needs paths of its own (a library once loaded is found again by its
    // name), so each bundle holds a hard link to one copy of the fixture's library.
    const auto fixtureLibrary = location.getChildFile ("Fixture.so");
    ASSERT_TRUE (libraryOf (test::getTestPluginBundle()).copyFileTo (fixtureLibrary));

    // Each trial is one run of the race. More trials raise the chance that an exchange falls
    // between a check and the load, at the cost of time.
    constexpr int trials = 50;
    int created = 0, outsideRan = 0;
    for (int trial = 0; trial < trials; ++trial)
    {
        const auto bundle = location.getChildFile ("Trial" + juce::String (trial))
                                .getChildFile (test::getTestPluginBundle().getFileName());
        const auto library = libraryOf (bundle);
        ASSERT_TRUE (library.getParentDirectory().createDirectory());
        // A hard link needs both names on one file system, which is why the shared copy lies in
        // the same temporary folder as the bundles.
        ASSERT_EQ (link (fixtureLibrary.getFullPathName().toRawUTF8(), library.getFullPathName().toRawUTF8()), 0);

        // Each trial has an outside library of its own, so a marker file left beside it belongs to
        // that trial alone.
        const auto outside = elsewhere.getChildFile ("Outside" + juce::String (trial) + ".so");
        ASSERT_TRUE (juce::File (BRINDLEMOOR_OUTSIDE_CODE_LIBRARY).copyFileTo (outside));
        const auto swap = library.getSiblingFile ("Swap.so");
        ASSERT_EQ (symlink (outside.getFullPathName().toRawUTF8(), swap.getFullPathName().toRawUTF8()), 0);

        const std::string libraryPath = library.getFullPathName().toStdString();
        const std::string swapPath = swap.getFullPathName().toStdString();
        // RENAME_EXCHANGE swaps the two names in one atomic step. The library's name therefore
        // exists at each moment, as the real file or as the link, and creation never meets a
        // missing file, which would fail with a different message.
        const auto exchange = [&]
        { return renameat2 (AT_FDCWD, libraryPath.c_str(), AT_FDCWD, swapPath.c_str(), RENAME_EXCHANGE) == 0; };
        // The first exchange puts the link in place and the second puts the real library back, so
        // the trial starts from the proper state. It also shows that the file system supports the
        // operation before the thread relies on it.
        ASSERT_TRUE (exchange() && exchange()) << "the file system cannot exchange two names";

        std::atomic<bool> stop {false};
        // The thread uses stop and the two paths by reference, so it has to be joined before they
        // go out of scope. No ASSERT may stand between here and the join: its early return would
        // destroy a running thread object, which ends the process.
        std::thread swapper (
            [&]
            {
                while (! stop.load())
                    exchange();
            });
        auto result = factory.createProcessor (makeInsertAtPath ("trial", bundle.getFullPathName()), 48000.0, 512);
        stop = true;
        // Joined before the marker is looked at and before the next trial, so no exchange is still
        // under way while the outcome is read.
        swapper.join();

        // The outside library's start-up code leaves a file named after it, so Outside7.so would
        // leave Outside7.so.ran. This is checked whatever creation returned, because code could
        // have run even though the path was refused in the end.
        if (outside.getSiblingFile (outside.getFileName() + ".ran").exists())
            ++outsideRan;
        // Either outcome is accepted, as it depends on which file was in place. A failure for a
        // reason other than the location is still an error.
        if (result.wasSuccessful())
            ++created;
        else
            EXPECT_EQ (result.errorMessage, juce::String (PluginSearchLocations::outsideLocationsMessage)) << trial;
    }

    EXPECT_EQ (outsideRan, 0) << "outside code ran in " << outsideRan << " of " << trials << " trials";
    // Printed and not checked: the split depends on timing, but it tells whether both outcomes
    // were met at all.
    std::printf ("%d of %d trials created the plug-in, the rest refused it\n", created, trials);
}

TEST_F (PluginRuntimeTest, FindFormatFindsOnlyTheHostedFormat)
{
    auto* vst3 = factory.findFormat (PluginFileFormat::VST3);
    ASSERT_NE (vst3, nullptr);
    EXPECT_EQ (vst3->getName(), "VST3");
    // A format without a host gives null and no substitute, so callers have to check the result.
    EXPECT_EQ (factory.findFormat ((PluginFileFormat) 1), nullptr);
}

TEST (PluginRuntimeFactory, ChannelSetsFollowTheFormatAndFallBackToMono)
{
    struct Case
    {
        ChannelsFormat format;
        juce::AudioChannelSet expected;
    };

    // The last two rows cast numbers that have no layout of their own; they get mono, so the
    // function has an answer even for a value that is not one of the formats.
    const Case cases[] = {
        {ChannelsFormat::Mono, juce::AudioChannelSet::mono()},
        {ChannelsFormat::Stereo, juce::AudioChannelSet::stereo()},
        {ChannelsFormat::LCR, juce::AudioChannelSet::createLCR()},
        {ChannelsFormat::Quad, juce::AudioChannelSet::quadraphonic()},
        {ChannelsFormat::FiveZero, juce::AudioChannelSet::create5point0()},
        {ChannelsFormat::FiveOne, juce::AudioChannelSet::create5point1()},
        {ChannelsFormat::SevenZero, juce::AudioChannelSet::create7point0()},
        {ChannelsFormat::SevenOne, juce::AudioChannelSet::create7point1()},
        {(ChannelsFormat) 8, juce::AudioChannelSet::mono()},
        {(ChannelsFormat) 255, juce::AudioChannelSet::mono()},
    };

    for (const auto& c : cases)
        EXPECT_EQ (PluginRuntimeFactory::GetAudioChannelSet (c.format), c.expected) << (int) c.format;

    // Compares addresses, not values: repeated calls have to return a reference to one lasting
    // object and not build a new set each time.
    EXPECT_EQ (&PluginRuntimeFactory::GetAudioChannelSet (ChannelsFormat::FiveOne),
               &PluginRuntimeFactory::GetAudioChannelSet (ChannelsFormat::FiveOne));
}

//==============================================================================
TEST_F (PluginRuntimeTest, GetOrCreateMakesOneProcessorPerInstanceId)
{
    PluginRuntimeInstanceStore store;
    const auto insert = graphtest::makeInsert ("insert-1", test::getTestPluginBundle(), ChannelsFormat::Stereo);

    juce::String error;
    // The pointer is lent: the store goes on owning the instance, and the test uses it only until
    // clear.
    auto* first = store.getOrCreate ("track-a", insert, 48000.0, 512, &error);
    ASSERT_NE (first, nullptr) << error;
    EXPECT_EQ (first->trackId, "track-a");
    EXPECT_EQ (first->pluginInstanceId, "insert-1");
    EXPECT_EQ (first->entry, insert.getEntry());
    EXPECT_FALSE (first->isAdHoc);
    auto* processor = first->processor.get();

    auto* counters = test::findTestPluginCounters();
    ASSERT_NE (counters, nullptr);
    // Read after the first creation, so a rise would mean that the second call made or prepared a
    // processor.
    const auto prepares = counters->prepareCount.load();

    // Another track, another format, rate and block size: the existing instance, untouched.
    auto* again = store.getOrCreate (
        "track-b",
        graphtest::makeInsert ("insert-1", test::getTestPluginBundle(), ChannelsFormat::Mono, ChannelsFormat::Mono),
        96000.0, 64, &error);
    // The instance id alone decides. The second call's track, format, rate and block size are
    // ignored: the instance keeps track-a, 48000 Hz and two inputs.
    ASSERT_EQ (again, first);
    EXPECT_EQ (again->processor.get(), processor);
    EXPECT_EQ (again->trackId, "track-a");
    EXPECT_EQ (processor->getSampleRate(), 48000.0);
    EXPECT_EQ (processor->getTotalNumInputChannels(), 2);
    EXPECT_EQ (counters->prepareCount.load(), prepares);
    EXPECT_EQ (store.get ("insert-1"), first);

    // Takes the processors out of the store and keeps them until the end of the test, where this
    // local destroys them before the store itself goes.
    auto retired = store.clear();
}

TEST_F (PluginRuntimeTest, GetOrCreateReportsFailuresAndStoresNothing)
{
    PluginRuntimeInstanceStore store;

    juce::String error;
    // The bundle is a valid one, so the empty id is the sole reason for the failure.
    EXPECT_EQ (store.getOrCreate ("t", graphtest::makeInsert ("", test::getTestPluginBundle()), 48000.0, 512, &error),
               nullptr);
    EXPECT_EQ (error, "Track plugin instance id must not be empty");

    EXPECT_EQ (store.getOrCreate ("t", makeInsertAtPath ("bad", "/tmp/Evil.vst3"), 48000.0, 512, &error), nullptr);
    EXPECT_EQ (error, juce::String (PluginSearchLocations::outsideLocationsMessage));
    // A failed creation leaves no entry behind, so the same id is tried afresh next time, as the
    // last call here does.
    EXPECT_EQ (store.get ("bad"), nullptr);

    // Without an error out-parameter the failure is still a null.
    EXPECT_EQ (store.getOrCreate ("t", makeInsertAtPath ("bad", "/tmp/Evil.vst3"), 48000.0, 512), nullptr);
}

TEST_F (PluginRuntimeTest, RegisterAdHocReplacesAndLeavesTrackInstancesAlone)
{
    PluginRuntimeInstanceStore store;
    auto* track =
        store.getOrCreate ("track", graphtest::makeInsert ("shared", test::getTestPluginBundle()), 48000.0, 512);
    ASSERT_NE (track, nullptr);
    auto* trackProcessor = track->processor.get();

    auto first = makeFixture (factory);
    auto second = makeFixture (factory);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    // Taken before the handles are moved into the store, as the handles no longer point to the
    // processors afterwards. They serve for comparing identity.
    auto* firstRaw = first.get();
    auto* secondRaw = second.get();

    // The return value holds what the call pushed out: nothing for a new key, one processor for a
    // key that is taken. The caller then owns that processor and decides when it is destroyed.
    EXPECT_TRUE (store.registerAdHoc ("offline", std::move (first)).empty());
    auto replaced = store.registerAdHoc ("offline", std::move (second));
    ASSERT_EQ (replaced.size(), 1u);
    EXPECT_EQ (replaced[0].get(), firstRaw);

    auto* adHoc = store.get ("offline");
    ASSERT_NE (adHoc, nullptr);
    EXPECT_EQ (adHoc->processor.get(), secondRaw);
    EXPECT_TRUE (adHoc->isAdHoc);
    EXPECT_TRUE (adHoc->trackId.isEmpty());
    // An ad-hoc instance has neither a track nor a catalogue entry: both stay at their defaults,
    // and isAdHoc tells the two kinds apart.
    EXPECT_EQ (adHoc->entry, PluginCatalogEntry {});

    // An ad-hoc key equal to a track instance id: get finds the one that came first, and
    // unregistering takes only the ad-hoc one.
    auto third = makeFixture (factory);
    // Nothing is handed back, because the track instance with this id is not replaced: both exist
    // side by side under one key.
    EXPECT_TRUE (store.registerAdHoc ("shared", std::move (third)).empty());
    EXPECT_EQ (store.get ("shared")->processor.get(), trackProcessor);
    // The returned handle is a temporary, so the third processor is destroyed at the end of this
    // statement.
    EXPECT_EQ (store.unregisterAdHoc ("shared").size(), 1u);
    ASSERT_NE (store.get ("shared"), nullptr);
    EXPECT_EQ (store.get ("shared")->processor.get(), trackProcessor);
    EXPECT_FALSE (store.get ("shared")->isAdHoc);

    EXPECT_TRUE (store.unregisterAdHoc ("unknown").empty());
    auto retired = store.clear();
}

TEST_F (PluginRuntimeTest, PurgeUnusedRemovesOnlyTrackInstancesNotKept)
{
    PluginRuntimeInstanceStore store;
    for (const auto* id : {"a", "b", "c"})
        ASSERT_NE (store.getOrCreate ("track", graphtest::makeInsert (id, test::getTestPluginBundle()), 48000.0, 512),
                   nullptr);
    // Kept to show that the purge leaves the same processor in place and does not make a new one
    // under the old id.
    auto* bProcessor = store.get ("b")->processor.get();
    EXPECT_TRUE (store.registerAdHoc ("x", makeFixture (factory)).empty());

    // The argument lists the ids to keep, so a and c are handed back. The ad-hoc x is not listed
    // either and still stays, since the purge looks at track instances alone.
    auto retired = store.purgeUnused ({"b"});
    EXPECT_EQ (retired.size(), 2u);
    EXPECT_EQ (store.get ("a"), nullptr);
    EXPECT_EQ (store.get ("c"), nullptr);
    ASSERT_NE (store.get ("b"), nullptr);
    EXPECT_EQ (store.get ("b")->processor.get(), bProcessor);
    EXPECT_NE (store.get ("x"), nullptr);

    auto rest = store.clear();
    // What the purge left: b and the ad-hoc x. Unlike purgeUnused, clear takes both kinds.
    EXPECT_EQ (rest.size(), 2u);
    EXPECT_EQ (store.get ("b"), nullptr);
    EXPECT_EQ (store.get ("x"), nullptr);
}

// Removal never destroys a processor the render thread may still be running: it lives
// until the caller drops what the store handed back.
TEST_F (PluginRuntimeTest, RemovedProcessorsLiveUntilTheCallerReleasesThem)
{
    PluginRuntimeInstanceStore store;
    ASSERT_NE (store.getOrCreate ("track", graphtest::makeInsert ("a", test::getTestPluginBundle()), 48000.0, 512),
               nullptr);
    EXPECT_TRUE (store.registerAdHoc ("x", makeFixture (factory)).empty());

    auto* counters = test::findTestPluginCounters();
    ASSERT_NE (counters, nullptr);
    // Read once both processors exist, so it includes them, along with instances that may live
    // elsewhere. The checks below compare with this number.
    const auto live = counters->liveInstances.load();

    auto adHoc = store.unregisterAdHoc ("x");
    auto rest = store.clear();
    ASSERT_EQ (adHoc.size(), 1u);
    ASSERT_EQ (rest.size(), 1u);
    EXPECT_EQ (counters->liveInstances.load(), live);

    // Still a working processor after removal.
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    // Runs with two channels and 512 samples, the size the processor was prepared for, to show
    // that removal has not released its resources.
    rest[0]->processBlock (buffer, midi);

    adHoc.clear();
    rest.clear();
    // Clearing the two vectors drops the last handles, so exactly two instances go: not earlier,
    // at removal, and not later.
    EXPECT_EQ (counters->liveInstances.load(), live - 2);
}

TEST_F (PluginRuntimeTest, EditorIsNullWithoutAProcessorThatHasOne)
{
    PluginRuntimeInstanceStore store;
    EXPECT_EQ (store.getOrCreatePluginEditor ("unknown"), nullptr);

    // A null processor can be registered, and get then returns an entry with nothing in it.
    // Finding the entry is therefore not enough: the processor has to be checked as well before an
    // editor is made.
    EXPECT_TRUE (store.registerAdHoc ("empty", nullptr).empty());
    ASSERT_NE (store.get ("empty"), nullptr);
    EXPECT_EQ (store.getOrCreatePluginEditor ("empty"), nullptr);
}

TEST_F (PluginRuntimeTest, EditorIsCreatedOnceAndThenReused)
{
    PluginRuntimeInstanceStore store;
    ASSERT_NE (store.getOrCreate ("track", graphtest::makeInsert ("insert", test::getTestPluginBundle()), 48000.0, 512),
               nullptr);

    // The caller owns the editor, although the store returns a plain pointer.
    std::unique_ptr<juce::AudioProcessorEditor> editor (store.getOrCreatePluginEditor ("insert"));
    ASSERT_NE (editor, nullptr);
    // A second call returns the same object and no new ownership: putting this pointer into
    // another unique_ptr would delete the editor twice.
    EXPECT_EQ (store.getOrCreatePluginEditor ("insert"), editor.get());
    EXPECT_EQ (store.get ("insert")->processor->getActiveEditor(), editor.get());

    editor.reset(); // editors go before their processors
    auto retired = store.clear();
}

} // namespace
