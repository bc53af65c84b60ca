/*
 * Tests the plug-in catalogue first on hand-built entries, for ordering, naming, id and layout
 * rules, and then through real scans of VST3 bundles on disk. The scanning tests register search
 * folders or ask for the shared catalogue, then look bundles up by path and compare what was
 * recorded. Those tests need ZamComp installed under /usr/lib/vst3, while the others touch no
 * plug-in. Pointers returned by lookups refer to the catalogue's own entries, so identity checks
 * compare addresses.
 */
#include "Audio/PluginCatalog.h"
#include "SharedCatalogueSupport.h"
#include "Audio/PluginSearchLocations.h"
#include "Platform/SanitizerBuild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#if BRINDLEMOOR_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
// The braces follow the entry's field order of id, name, manufacturer and path, so the first two
// arguments swap places. The id has the form the catalogue makes itself, which lets tests look up
// "VST3:/y" directly.
PluginCatalogEntry makeEntry (const juce::String& manufacturer, const juce::String& name, const juce::String& path)
{
    return {"VST3:" + path, name, manufacturer, path};
}

// Compares as juce::File, which matches path text and does not resolve symbolic links. The result
// points into the catalogue, so it must not outlive it; null means no entry has that path.
const PluginCatalogEntry* findByPath (const PluginCatalog& catalog, const juce::File& bundle)
{
    for (const auto& entry : catalog.getEntries())
        if (juce::File (entry.path) == bundle)
            return &entry;
    return nullptr;
}
} // namespace

TEST (PluginCatalog, OrdersByManufacturerThenNameThenPathIgnoringCase)
{
    struct Case
    {
        PluginCatalogEntry a, b;
        // Both directions are stated because a sort needs a strict ordering: two false values mean
        // the entries are equivalent, and two true values would be contradictory.
        bool aFirst, bFirst;
    };

    // Later keys often point the other way, so each row shows which key decides. In the third,
    // "abc" precedes "ABD" because c comes before d; a case-sensitive comparison would put the
    // capital A first. The fourth differs only in case and is a tie, and the last puts an empty
    // manufacturer first.
    const Case cases[] = {
        {makeEntry ("alpha", "Z", "/z"), makeEntry ("Beta", "A", "/a"), true, false},
        {makeEntry ("ACME", "comp", "/z"), makeEntry ("acme", "Delay", "/a"), true, false},
        {makeEntry ("Acme", "Comp", "/p/abc.vst3"), makeEntry ("Acme", "Comp", "/p/ABD.vst3"), true, false},
        {makeEntry ("Acme", "Comp", "/p/ABC.vst3"), makeEntry ("acme", "COMP", "/p/abc.vst3"), false, false},
        {makeEntry ("", "Comp", "/p"), makeEntry ("Acme", "Comp", "/p"), true, false},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (PluginCatalog::sortsBefore (c.a, c.b), c.aFirst) << c.a.manufacturer << " " << c.a.path;
        EXPECT_EQ (PluginCatalog::sortsBefore (c.b, c.a), c.bFirst) << c.b.manufacturer << " " << c.b.path;
    }
}

TEST (PluginCatalog, FormatNamesAndIds)
{
    EXPECT_EQ (PluginCatalog::getJuceFormatName (PluginFileFormat::VST3), "VST3");
    EXPECT_EQ (PluginCatalog::getJuceFormatName ((PluginFileFormat) 2), "");
    EXPECT_EQ (PluginCatalog (PluginFileFormat::VST3).getJuceFormatName(), "VST3");

    juce::PluginDescription description;
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/usr/lib/vst3/ZamComp.vst3";
    EXPECT_EQ (PluginCatalog::makeCatalogEntryId (description), "VST3:/usr/lib/vst3/ZamComp.vst3");
}

TEST (PluginCatalog, IsEmptyBeforeAScanAndForAnUnknownFormat)
{
    // Construction alone must not scan, so even the id of an installed plug-in finds nothing yet.
    PluginCatalog unscanned (PluginFileFormat::VST3);
    EXPECT_TRUE (unscanned.getEntries().empty());
    EXPECT_EQ (unscanned.get ("VST3:/usr/lib/vst3/ZamComp.vst3"), nullptr);

    PluginCatalog unknown ((PluginFileFormat) 7);
    unknown.scan();
    EXPECT_TRUE (unknown.getEntries().empty());
}

// One scan serves the whole listing check: it loads every installed plug-in once.
TEST (PluginCatalog, ScanListsTheSearchLocationsSortedAndNothingReachedThroughLinksOut)
{
    test::TemporaryFolder location;
    test::TemporaryFolder elsewhere;
    const auto bundleName = test::getTestPluginBundle().getFileName();
    // The real copy sits in a folder that is never registered; only the link to it lies inside a
    // search location.
    const auto outsideCopy = elsewhere.getChildFile (bundleName);
    ASSERT_TRUE (test::getTestPluginBundle().copyDirectoryTo (outsideCopy));
    const auto link = location.getChildFile (bundleName);
    // Stops the test if the link cannot be made, since the later checks that it is absent would
    // then pass without proving anything.
    ASSERT_EQ (symlink (outsideCopy.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    // Both folders must be registered before the scan.
    PluginSearchLocations::addSearchLocation (test::getTestPluginFolder());
    PluginSearchLocations::addSearchLocation (location.getFolder());

    PluginCatalog catalog (PluginFileFormat::VST3);
    {
#if BRINDLEMOOR_ADDRESS_SANITIZER
        // ZamVerb and ZamHeadX2 leak their convolvers when the scan instantiates them to
        // read their buses; that memory belongs to the installed plug-ins, not to us.
        __lsan::ScopedDisabler thirdPartyLeaks;
#endif
        // The enclosing braces end the leak exemption straight after the scan, so later
        // allocations are still checked.
        catalog.scan();
    }
    const auto& entries = catalog.getEntries();

    const auto* fixture = findByPath (catalog, test::getTestPluginBundle());
    ASSERT_NE (fixture, nullptr);
    EXPECT_EQ (fixture->name, "BrindlemoorTestPlugin");
    EXPECT_EQ (fixture->manufacturer, "Brindlemoor");
    EXPECT_EQ (fixture->id, "VST3:" + fixture->path);
    EXPECT_EQ (fixture->format, PluginFileFormat::VST3);
    EXPECT_EQ (catalog.get (fixture->id), fixture);

    const juce::File zamComp ("/usr/lib/vst3/ZamComp.vst3");
    ASSERT_TRUE (zamComp.exists()) << "zam-plugins is not installed";
    const auto* comp = findByPath (catalog, zamComp);
    ASSERT_NE (comp, nullptr);
    EXPECT_EQ (comp->name, "ZamComp");
    EXPECT_TRUE (comp->manufacturer.isNotEmpty());

    EXPECT_TRUE (std::is_sorted (entries.begin(), entries.end(), PluginCatalog::sortsBefore));
    // The bundle could be listed under the link's path or its target's, so both are ruled out.
    EXPECT_EQ (findByPath (catalog, link), nullptr);
    EXPECT_EQ (findByPath (catalog, outsideCopy), nullptr);
    for (const auto& entry : entries)
        EXPECT_TRUE (PluginSearchLocations::contains (entry.path)) << entry.path;

    // One entry per single-type bundle.
    EXPECT_EQ (std::count_if (entries.begin(), entries.end(),
                              [&] (const PluginCatalogEntry& e) { return juce::File (e.path) == zamComp; }),
               1);

    EXPECT_EQ (catalog.get ("VST3:/nowhere.vst3"), nullptr);

    // The channels of each plug-in's own layout, read by the scan without an instance: what
    // a picker marks plug-ins by.
    using Layout = PluginCatalog::ChannelLayout;
    EXPECT_EQ (catalog.getChannelLayout (fixture->id), (Layout {2, 2}));
    EXPECT_EQ (catalog.getChannelLayout (comp->id), (Layout {1, 1}));
    // This bundle is optional, unlike ZamComp, so its layout is checked only when the scan found
    // it.
    if (const auto* stereoComp = findByPath (catalog, juce::File ("/usr/lib/vst3/ZamCompX2.vst3")))
        EXPECT_EQ (catalog.getChannelLayout (stereoComp->id), (Layout {2, 2}));
    EXPECT_EQ (catalog.getChannelLayout ("VST3:/nowhere.vst3"), std::nullopt);
}

TEST (PluginCatalog, GivenEntriesAreSortedAndTheSharedCatalogueScansOncePerProcess)
{
    const PluginCatalog given (PluginFileFormat::VST3,
                               {makeEntry ("b", "Z", "/z"), makeEntry ("A", "Y", "/y"), makeEntry ("", "X", "/x")});
    ASSERT_EQ (given.getEntries().size(), 3u);
    EXPECT_EQ (given.getEntries()[0].manufacturer, "");
    EXPECT_EQ (given.getEntries()[1].manufacturer, "A");
    // Index 2 holds "b", which was given first, so lookup by id must work on the sorted positions.
    EXPECT_EQ (given.get (given.getEntries()[2].id), &given.getEntries()[2]);
    EXPECT_EQ (given.getChannelLayout (given.getEntries()[0].id), std::nullopt) << "no layout given";

    // Given layouts stay with their entries through the sort.
    const PluginCatalog withLayouts (PluginFileFormat::VST3, {makeEntry ("b", "Z", "/z"), makeEntry ("A", "Y", "/y")},
                                     {{1, 1}, {6, 6}});
    // Layouts pair with entries by position. "/y" moves from index 1 to 0 and must bring {6, 6}
    // along; sorting the entries alone would leave it with {1, 1}.
    EXPECT_EQ (withLayouts.getEntries()[0].path, "/y");
    EXPECT_EQ (withLayouts.getChannelLayout ("VST3:/y"), (PluginCatalog::ChannelLayout {6, 6}));
    EXPECT_EQ (withLayouts.getChannelLayout ("VST3:/z"), (PluginCatalog::ChannelLayout {1, 1}));

    // Measured as a difference because earlier tests in the same process may already have scanned;
    // the result is 0 if the shared catalogue was ready and 1 if it was not.
    const auto scansBefore = PluginCatalog::getScanCount();
    test::scanSharedPluginCatalogue();
    const auto* first = &PluginCatalog::getShared();
    EXPECT_EQ (&PluginCatalog::getShared(), first);
    EXPECT_LE (PluginCatalog::getScanCount() - scansBefore, 1) << "at most the first call scans";
    EXPECT_NE (findByPath (*first, juce::File ("/usr/lib/vst3/ZamComp.vst3")), nullptr);
}
