/*
 * Pins down the JSON text that an edit is exported to as a template, and what the loader makes of
 * good, damaged and hostile files. Export tests go from an Edit through a file on disk to a parsed
 * juce::var, while load tests write JSON text to a file and inspect the Edit that comes back. Both
 * directions share the fixture's temporary folder and fixed file names, so a test that reads the
 * exported file back must export first.
 */
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/TemplateExporter.h"
#include "Persistence/TemplateLoader.h"
#include "PersistenceTestEdits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace persistencetest;

// Names come back in the order the object holds them, which lets callers compare key order as one
// joined string. Anything that is not an object gives an empty list, so an empty result alone does
// not prove that an object was there.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& property : o->getProperties())
            keys.add (property.name.toString());
    return keys;
}

// GoogleTest builds a new fixture for each test, so no test sees files that another one left
// behind.
class TemplateTest : public ::testing::Test
{
protected:
    // Writes below "Deep/Er", which nothing here creates, so the exporter has to make the parent
    // directories itself. The checks are non-fatal: after a failed export or parse the caller gets
    // a void var, and its own expectations fail too.
    juce::var exported (const Edit& edit, bool plugins)
    {
        const auto file = folder.getChildFile ("Deep/Er/t.bmtemplate");
        juce::String error;
        EXPECT_TRUE (TemplateExporter::exportTemplate (edit, file, "Film", plugins, &error)) << error;
        const auto bytes = file.loadFileAsString();
        EXPECT_TRUE (bytes.contains ("\r\n"));
        // With every CRLF pair removed, any line feed left over was a bare one: "a\r\nb\n" becomes
        // "ab\n" and fails.
        EXPECT_FALSE (bytes.replace ("\r\n", "").contains ("\n"));
        return GuardedJsonReader::parse (bytes).value_or (juce::var());
    }

    // Each call overwrites the same file, so only the latest text is on disk. A null result is
    // passed on unjudged, because the refusal tests expect it.
    std::shared_ptr<Edit> loadText (const juce::String& text, juce::String* error = nullptr)
    {
        const auto file = folder.getChildFile ("in.bmtemplate");
        EXPECT_TRUE (file.replaceWithText (text));
        return TemplateLoader::load (file, error);
    }

    // Takes the inside of the tracks array, without brackets, and supplies the schema version
    // around it. The null check does not stop the test, so callers assert again before they
    // dereference.
    std::shared_ptr<Edit> loadTracks (const juce::String& tracks)
    {
        auto edit = loadText ("{\"schemaVersion\": 1, \"tracks\": [" + tracks + "]}");
        EXPECT_NE (edit, nullptr) << tracks;
        return edit;
    }

    test::TemporaryFolder folder;
};

TEST_F (TemplateTest, ExportsEveryKeyInOrder)
{
    // A template carries an insert's identity, never its settings.
    const auto edit = makeEveryKindEdit();
    auto settings = std::make_shared<PluginState>();
    settings->component.append ("threshold=-20", 13);
    // Stops the test if the settings were not stored; otherwise the key check on the plug-in below
    // would pass with nothing to leave out.
    ASSERT_TRUE (TrackLookup::findTrackById (*edit, "b1")->getPlugins().setState ("e1", settings));
    const auto value = exported (*edit, true);
    EXPECT_EQ (keysOf (value).joinIntoString (","),
               "schemaVersion,templateName,tracks,auxBusFamilies,rootOrderTrackIds,childrenOrderByFolderId,"
               "registeredPluginParameters");
    EXPECT_EQ (value["templateName"].toString(), "Film");

    const auto* tracks = value["tracks"].getArray();
    ASSERT_NE (tracks, nullptr);
    juce::StringArray layouts;
    // One line per track, "name:key,key,...", so a missing, extra or moved key shows up in a
    // single comparison. Optional keys sit between the common part and the tail, as "color" does
    // for Booth.
    for (const auto& track : *tracks)
        layouts.add (track["name"].toString() + ":" + keysOf (track).joinIntoString (","));
    const juce::String common = "id,name,type,format,height,armed,";
    const juce::String tail = "outputTrackId,clips,crossFades,plugins,sends";
    // The fourth track's name is taken from the output itself, so for that track only the keys are
    // tested.
    EXPECT_EQ (layouts.joinIntoString ("\n"),
               "Dialog:" + common + tail + "\nBooth:" + common + "color," + tail + "\nVerb DIR:" + common
                   + "auxBusFamilyId,groupFolderKey," + tail + "\n" + (*tracks)[3]["name"].toString() + ":" + common
                   + "groupFolderKey,groupFolderActive," + tail + "\nAux:" + common + tail + "\nPlain:" + common
                   + tail + "\nStems:" + common + tail);
    EXPECT_EQ ((*tracks)[1]["color"].toString(), "#1A2B3C");
    EXPECT_EQ ((*tracks)[0]["plugins"][0]["format"].toString(), "VST3");
    EXPECT_EQ (keysOf ((*tracks)[0]["plugins"][0]).joinIntoString (","),
               "instanceId,catalogEntryId,name,manufacturer,path,format");
    EXPECT_EQ ((*tracks)[0]["clips"].size(), 0);
    EXPECT_EQ ((*tracks)[4]["outputTrackId"].toString(), "b1");
    EXPECT_EQ (value["registeredPluginParameters"].size(), 1);
}

TEST_F (TemplateTest, ExportsEmptyCollectionsAndLeavesPlugInsOutWhenAsked)
{
    const auto empty = exported (Edit(), true);
    // The isArray check matters because size() is also 0 for a missing key.
    for (const auto* key : {"tracks", "auxBusFamilies", "rootOrderTrackIds", "registeredPluginParameters"})
        EXPECT_TRUE (empty[key].isArray() && empty[key].size() == 0) << key;
    EXPECT_EQ (keysOf (empty["childrenOrderByFolderId"]).size(), 0);
    // An empty key list would also come from a missing value, so this proves that an empty object
    // was written.
    EXPECT_NE (empty["childrenOrderByFolderId"].getDynamicObject(), nullptr);

    const auto withoutPlugins = exported (*makeEveryKindEdit(), false);
    for (const auto& track : *withoutPlugins["tracks"].getArray())
        EXPECT_EQ (track["plugins"].size(), 0);
    // The same kind of edit gives one entry when plug-ins are included, so the parameters must be
    // dropped along with the plug-ins they belong to.
    EXPECT_EQ (withoutPlugins["registeredPluginParameters"].size(), 0);
}

TEST_F (TemplateTest, ExportFailuresSayWhatFailed)
{
    // A regular file stands where the parent directory should be, so the export fails before it
    // can write anything.
    const auto blocker = folder.getChildFile ("file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    juce::String error;
    EXPECT_FALSE (TemplateExporter::exportTemplate (Edit(), blocker.getChildFile ("t.bmtemplate"), "T", false, &error));
    EXPECT_EQ (error, "Failed to create destination directory");

    // Here the parent exists but a directory occupies the target path, so the failure comes at the
    // write. The error string is reused and must be replaced by the new message.
    const auto folderInTheWay = folder.getChildFile ("dir.bmtemplate");
    ASSERT_TRUE (folderInTheWay.createDirectory().wasOk());
    EXPECT_FALSE (TemplateExporter::exportTemplate (Edit(), folderInTheWay, "T", false, &error));
    EXPECT_EQ (error, "Failed to write template file");
}

TEST_F (TemplateTest, RoundTripKeepsTheStructure)
{
    auto original = makeEveryKindEdit();
    // Called for the file it leaves on disk; the parsed value is not needed.
    exported (*original, true);
    juce::String error;
    const auto loaded = TemplateLoader::load (folder.getChildFile ("Deep/Er/t.bmtemplate"), &error);
    ASSERT_NE (loaded, nullptr) << error;
    EXPECT_EQ (TemplateLoader::readTemplateName (folder.getChildFile ("Deep/Er/t.bmtemplate")), "Film");

    // A template holds no clips.
    auto& audio = static_cast<AudioTrack&> (*TrackLookup::findTrackById (*original, "b1"));
    // Cleared only after the export, so the file is still made from the unmodified edit and only
    // the comparison ignores clips.
    audio.replaceClips ({});
    expectEditsEqual (*original, *loaded);
    // The exported "#1A2B3C" has no alpha digits and comes back fully opaque.
    EXPECT_EQ (TrackLookup::findTrackById (*loaded, "b2")->getCustomColour()->getARGB(), 0xff1a2b3c);
}

TEST_F (TemplateTest, RefusesFilesThatAreNoTemplate)
{
    // Each case refuses the whole file: no content, valid JSON that is not an object, no schema
    // version, two tracks with the id "b1", or a container that is not an array. Single bad
    // entries inside a proper array are skipped instead, as a later test shows.
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Template file is empty or unreadable"},
        {"[]", "Template file is not a valid JSON object"},
        {"nonsense", "Template file is not a valid JSON object"},
        {"{\"templateName\": \"x\"}", "Unsupported template schemaVersion"},
        {"{\"schemaVersion\": 1, \"tracks\": [{\"type\": \"Audio\", \"id\": \"b1\"}, {\"type\": \"Folder\", \"id\": \"b1\"}]}",
         "Failed to attach imported track to edit"},
        {"{\"schemaVersion\": 1, \"tracks\": {\"0\": {\"type\": \"Audio\"}}}", "Template tracks must be an array"},
        {"{\"schemaVersion\": 1, \"tracks\": [{\"type\": \"Aux\", \"id\": \"b1\", \"sends\": \"b2\"}]}",
         "Track sends must be an array: b1"},
    };
    for (const auto& c : cases)
    {
        // Fresh for each case, so a message from the previous one cannot satisfy the check.
        juce::String error;
        EXPECT_EQ (loadText (c.text, &error), nullptr) << c.text;
        EXPECT_EQ (error, c.message) << c.text;
    }
    juce::String error;
    EXPECT_EQ (TemplateLoader::load (folder.getChildFile ("missing.bmtemplate"), &error), nullptr);
    EXPECT_EQ (error, "Template file is empty or unreadable");
    EXPECT_EQ (TemplateLoader::readTemplateName (folder.getChildFile ("missing.bmtemplate")), "");
}

// Templates are listed by name from a folder: a FIFO or a device there must not stall the
// list or the new project, and a link to a real template is read.
TEST_F (TemplateTest, ReadsOnlyRegularFiles)
{
    const auto real = folder.getChildFile ("real.bmtemplate");
    ASSERT_TRUE (real.replaceWithText ("{\"schemaVersion\": 1, \"templateName\": \"Film\", \"tracks\": []}"));
    // Called on the target; the argument is where the link is created.
    ASSERT_TRUE (real.createSymbolicLink (folder.getChildFile ("link.bmtemplate"), true));
    EXPECT_EQ (TemplateLoader::readTemplateName (folder.getChildFile ("link.bmtemplate")), "Film");
    EXPECT_NE (TemplateLoader::load (folder.getChildFile ("link.bmtemplate")), nullptr);

    // Opening a FIFO for reading normally waits for a writer, and /dev/zero never reaches an end,
    // so a loader that simply read either one would hang.
    test::FifoTrap fifo (folder.getChildFile ("fifo.bmtemplate"));
    ASSERT_TRUE (fifo.isReady());
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero.bmtemplate"), true));
    for (const auto* name : {"fifo.bmtemplate", "zero.bmtemplate"})
    {
        juce::String error;
        EXPECT_EQ (TemplateLoader::readTemplateName (folder.getChildFile (name)), "") << name;
        EXPECT_EQ (TemplateLoader::load (folder.getChildFile (name), &error), nullptr) << name;
        EXPECT_EQ (error, "Template file is empty or unreadable") << name;
    }
    // Checked after the loop, so it covers both the name lookup and the full load.
    EXPECT_FALSE (fifo.blockedAReader()) << "a template read waited on a FIFO";
}

TEST_F (TemplateTest, ReadsColours)
{
    // Six digits get alpha ff, and eight are read as alpha, red, green, blue, so "#80FF8800" gives
    // 0x80ff8800. The "#" is optional. Three digits or none leave the track without a colour, but
    // it still loads.
    const struct
    {
        const char* colour;
        std::optional<juce::uint32> argb;
    } cases[] = {{"ff8800", 0xffff8800}, {"#FF8800", 0xffff8800}, {"#FFFF8800", 0xffff8800},
                 {"#80FF8800", 0x80ff8800}, {"#FFF", std::nullopt},      {"", std::nullopt}};
    for (const auto& c : cases)
    {
        const auto edit = loadTracks (juce::String ("{\"type\": \"Aux\", \"color\": \"") + c.colour + "\"}");
        ASSERT_NE (edit, nullptr);
        const auto& colour = edit->getTracks().front()->getCustomColour();
        EXPECT_EQ (colour.has_value(), c.argb.has_value()) << c.colour;
        if (colour && c.argb)
        {
            EXPECT_EQ (colour->getARGB(), *c.argb) << c.colour;
        }
    }
}

TEST_F (TemplateTest, SkipsWhatCannotBeUsedAndKeepsTheRest)
{
    // Mixes usable tracks with a number and a string, which must be passed over without losing
    // their neighbours.
    const auto edit = loadTracks (R"(
        7,
        {"type": "GroupFolder", "name": "x", "groupFolderKey": "DIR", "groupFolderActive": false, "id": "a1"},
        {"type": "GroupFolder", "name": "Mine", "groupFolderKey": "ZZZ", "armed": true, "id": "a2"},
        {"type": "Record", "name": "Rec", "armed": true, "id": "b1", "outputTrackId": "b9",
         "sends": [{"destinationTrackId": "b3"}, {"destinationTrackId": "nope"}],
         "plugins": [{"instanceId": "e1", "name": "Comp", "path": "/p/Comp.vst3", "format": "AU"},
                     {"instanceId": "", "name": "Lost"}, {"instanceId": "e1", "name": "Twice"}]},
        "text",
        {"type": "AuxBus", "name": "Bus", "id": "b3", "auxBusFamilyId": "fa", "groupFolderKey": "DIR", "outputTrackId": "a1"})");
    ASSERT_NE (edit, nullptr);

    const auto dir = edit->findGroupFolderTrackByKey ("DIR");
    ASSERT_NE (dir, nullptr);
    EXPECT_FALSE (dir->isActive());
    // The key "ZZZ" is not recognised, so the track becomes an ordinary folder that keeps its
    // name, and its armed flag is ignored.
    const auto mine = TrackLookup::findTrackById (*edit, "a2");
    EXPECT_EQ (mine->getType(), TrackType::Folder);
    EXPECT_EQ (mine->getName(), "Mine");
    EXPECT_EQ (mine->getArmState(), TrackArmState::NotArmed);

    const auto rec = TrackLookup::findTrackById (*edit, "b1");
    EXPECT_EQ (rec->getArmState(), TrackArmState::Armed);
    // "b9" names no track in the file, so the output stays unset and the track is kept.
    EXPECT_EQ (rec->getOutput().lock(), nullptr);
    // "nope" is dropped, while "b3" is kept although that track appears later in the array, so
    // destinations cannot depend on file order.
    ASSERT_EQ (rec->getSends().size(), 1u);
    // Of three entries, the one with an empty instance id and the second "e1" are dropped; the
    // first "e1", named "Comp", wins.
    ASSERT_EQ (rec->getPlugins().size(), 1);
    // The entry says "AU", yet it loads as VST3.
    EXPECT_EQ (rec->getPlugins().getInstances()[0].getEntry().format, PluginFileFormat::VST3);
    EXPECT_EQ (rec->getPlugins().getInstances()[0].getEntry().name, "Comp");
    EXPECT_EQ (TrackLookup::findTrackById (*edit, "b3")->getOutput().lock(), dir);
}
} // namespace
