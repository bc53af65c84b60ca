/*
 * Checks how a project manifest is read, completed with defaults, written back and validated, and
 * how a layout becomes paths on disk. The manifest tests edit one valid JSON text by replacement
 * and parse it, and PersistenceManifest::fromVar turns the result into data or an error. That step
 * looks at shape and names; the strict validator then takes the data and compares it with real
 * files under the root, which the fixture creates before each test. The layout tests need no
 * fixture, since they compare paths without creating them. Failures are compared by their whole
 * text, so rewording a message breaks a test.
 */
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/PersistenceManifest.h"
#include "Persistence/PersistencePreflightValidator.h"
#include "Persistence/PersistenceRouter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The tests search this text literally, including its spaces, line breaks and indentation. A
// search text that is not found leaves the manifest unchanged, so a change of formatting here has
// to be carried into the replacements below.
const char* const defaultManifestJson = R"({
  "schemaVersion": 1,
  "layoutVersion": 1,
  "bucketFiles": {"SessionCore": "session_core.bmjson", "Automation": "automation.bmjson",
                  "Audio": "audio.bmjson", "Video": "video.bmjson"},
  "domainToBucket": {"SessionCore": "SessionCore", "Automation": "Automation", "Audio": "Audio", "Video": "Video"},
  "derivedRoots": {"PortableDerived": "cache", "LocalDerived": "../.bm"}
})";

// Replaces every occurrence of the search text, so it must be long enough to match just one place:
// "Audio" alone stands in both maps, while "Audio": "Audio" with its quotes stands only in
// domainToBucket. An empty search text matches nothing and gives the manifest as it is.
juce::var manifestWith (const juce::String& from, const juce::String& to)
{
    const auto text = juce::String (defaultManifestJson).replace (from, to);
    // A replacement that breaks the JSON gives a void var, which fromVar refuses as not being an
    // object. A mistyped case therefore fails on the wrong message instead of dereferencing an
    // empty result.
    return GuardedJsonReader::parse (text).value_or (juce::var());
}

class PersistenceManifestTest : public ::testing::Test
{
protected:
    // The root lies two levels down so that "../.bm" still falls inside the temporary folder. The
    // content "{}" is enough because validation passes with it. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override
    {
        root = folder.getChildFile ("Project/exports");
        ASSERT_TRUE (root.createDirectory().wasOk());
        for (const auto* name : {"session_core.bmjson", "automation.bmjson", "audio.bmjson", "video.bmjson"})
            ASSERT_TRUE (root.getChildFile (name).replaceWithText ("{}"));
    }

    // Folds result and reason into one string, so a single comparison proves both that validation
    // failed and why.
    juce::String validate (const PersistenceManifestData& data) const
    {
        juce::String error;
        return PersistencePreflightValidator::validateManifestStrict (data, root, &error) ? juce::String ("ok") : error;
    }

    test::TemporaryFolder folder;
    juce::File root;
};

TEST (PersistenceLayout, TextsAndTheDefaultLayout)
{
    EXPECT_EQ (PersistenceLayout::bucketToString (PersistenceBucket::Audio), "Audio");
    // A value outside the enum, as a cast can produce, gives a fixed text.
    EXPECT_EQ (PersistenceLayout::bucketToString ((PersistenceBucket) 9), "Unknown");
    EXPECT_EQ (PersistenceLayout::bucketFromString ("Video"), PersistenceBucket::Video);
    EXPECT_FALSE (PersistenceLayout::bucketFromString ("video").has_value());
    EXPECT_EQ (PersistenceLayout::derivedRootFromString ("LocalDerived"), PersistenceDerivedRoot::LocalDerived);
    EXPECT_EQ (PersistenceLayout::derivedRootToString ((PersistenceDerivedRoot) 5), "Unknown");

    const auto layout = PersistenceLayout::createDefaultV1();
    EXPECT_TRUE (layout.isComplete());
    EXPECT_EQ (layout.getFilenameForBucket (PersistenceBucket::SessionCore), "session_core.bmjson");

    test::TemporaryFolder folder;
    const auto root = folder.getChildFile ("P/exports");
    const PersistenceRouter router (root, layout);
    EXPECT_EQ (router.getManifestFile(), root.getChildFile ("brindlemoor.manifest.json"));
    EXPECT_EQ (router.getBucketFile (PersistenceDomain::Automation), root.getChildFile ("automation.bmjson"));
    EXPECT_EQ (router.getDerivedRootDirectory (PersistenceDerivedRoot::PortableDerived), root.getChildFile ("cache"));
    EXPECT_EQ (router.getDerivedRootDirectory (PersistenceDerivedRoot::LocalDerived), folder.getChildFile ("P/.bm"));

    // An empty layout is answered in two ways. Asking by bucket or derived root gives the root
    // folder itself, which looks like a usable path, while asking by domain gives no value.
    // Callers have to check accordingly.
    PersistenceLayout partial;
    const PersistenceRouter bare (root, partial);
    EXPECT_EQ (bare.getBucketFile (PersistenceBucket::Audio), root);
    EXPECT_FALSE (bare.getBucketFile (PersistenceDomain::Audio).has_value());
    EXPECT_EQ (bare.getDerivedRootDirectory (PersistenceDerivedRoot::LocalDerived), root);
}

TEST (PersistenceLayout, DerivedRootsOutsideTheProjectFallBackToTheDefault)
{
    test::TemporaryFolder folder;
    const auto root = folder.getChildFile ("P/exports");
    // Taken from P/exports, "../.." is the folder above P and ".." is P itself, which is refused
    // as well. "../../P2/.bm" resolves to P2/.bm, whose path text also begins with that of P, so a
    // plain prefix comparison would let it through.
    for (const auto* outside : {"../..", "../../elsewhere", "/tmp/x", "..", "../../P2/.bm"})
    {
        auto layout = PersistenceLayout::createDefaultV1();
        // Both roots get the same bad path, which shows that each falls back to its own default
        // and not to a common one.
        layout.derivedRootDirectories[PersistenceDerivedRoot::PortableDerived] = outside;
        layout.derivedRootDirectories[PersistenceDerivedRoot::LocalDerived] = outside;
        const PersistenceRouter router (root, layout);
        EXPECT_EQ (router.getDerivedRootDirectory (PersistenceDerivedRoot::PortableDerived), root.getChildFile ("cache")) << outside;
        EXPECT_EQ (router.getDerivedRootDirectory (PersistenceDerivedRoot::LocalDerived), folder.getChildFile ("P/.bm")) << outside;
    }
    auto layout = PersistenceLayout::createDefaultV1();
    // Leaving exports is allowed as long as the path stays below P: P/exports/../local/cache is
    // P/local/cache.
    layout.derivedRootDirectories[PersistenceDerivedRoot::LocalDerived] = "../local/cache";
    EXPECT_EQ (PersistenceRouter (root, layout).getDerivedRootDirectory (PersistenceDerivedRoot::LocalDerived),
               folder.getChildFile ("P/local/cache"));
}

TEST_F (PersistenceManifestTest, ReadingFailuresInOrder)
{
    struct Case
    {
        juce::var value;
        const char* error;
    };
    // Each edit keeps the JSON well formed and plants one fault. To give bucketFiles a wrong type,
    // its key gets the value 3 and the old object moves to an ignored key "x". The file name cases
    // cover a parent path, an absolute path, a bare ".." and a leading "~", which JUCE expands to
    // the home folder on macOS and Linux.
    const Case cases[] = {
        {juce::var(), "Manifest root must be a JSON object"},
        {juce::var (juce::Array<juce::var>()), "Manifest root must be a JSON object"},
        {manifestWith ("\"bucketFiles\": {", "\"bucketFiles\": 3, \"x\": {"), "Manifest bucketFiles must be an object"},
        {manifestWith ("\"Automation\": \"automation.bmjson\"", "\"Midi\": \"m\""), "Unknown bucket in manifest: Midi"},
        {manifestWith ("\"Audio\": \"audio.bmjson\"", "\"audio\": \"audio.bmjson\""), "Unknown bucket in manifest: audio"},
        {manifestWith ("\"audio.bmjson\"", "\"\""), "Manifest bucket file cannot be empty"},
        {manifestWith ("\"audio.bmjson\"", "\"../audio.bmjson\""), "Manifest bucket file must be a plain file name: ../audio.bmjson"},
        {manifestWith ("\"audio.bmjson\"", "\"/etc/passwd\""), "Manifest bucket file must be a plain file name: /etc/passwd"},
        {manifestWith ("\"audio.bmjson\"", "\"..\""), "Manifest bucket file must be a plain file name: .."},
        {manifestWith ("\"audio.bmjson\"", "\"~audio.bmjson\""), "Manifest bucket file must be a plain file name: ~audio.bmjson"},
        {manifestWith ("\"domainToBucket\": {", "\"domainToBucket\": [], \"x\": {"), "Manifest domainToBucket must be an object"},
        {manifestWith ("\"Video\": \"Video\"", "\"Midi\": \"Video\""), "Unknown domain in manifest: Midi"},
        {manifestWith ("\"Audio\": \"Audio\"", "\"Audio\": \"Sound\""), "Unknown mapped bucket for domain: Audio"},
        {manifestWith ("\"derivedRoots\": {", "\"derivedRoots\": \"cache\", \"x\": {"), "Manifest derivedRoots must be an object"},
        {manifestWith ("\"LocalDerived\"", "\"Remote\""), "Unknown derived root in manifest: Remote"},
        {manifestWith ("\"cache\"", "\"\""), "Manifest derived root path cannot be empty"},
    };
    const juce::String badId ("Manifest projectId must be a text of hexadecimal digits and '-'");
    const juce::String badGeneration ("Manifest generation must be a whole number from 0 to 9007199254740991");
    // These members are added to an otherwise valid manifest. The id of 65 letters "a" is all
    // hexadecimal, so it is its length that fails. 9007199254740992 is one above the largest
    // generation, and true must not pass as 1.
    const juce::String lastMembers[][2] = {
        {"\"projectId\": 7", badId},
        {"\"projectId\": \"\"", badId},
        {"\"projectId\": \"../../x\"", badId},
        {"\"projectId\": \"" + juce::String::repeatedString ("a", 65) + "\"", badId},
        {"\"generation\": \"3\"", badGeneration},
        {"\"generation\": 1.5", badGeneration},
        {"\"generation\": -1", badGeneration},
        {"\"generation\": 9007199254740992", badGeneration},
        {"\"generation\": true", badGeneration},
    };
    std::vector<Case> withMembers (std::begin (cases), std::end (cases));
    // The cases keep raw pointers into the strings of lastMembers, which therefore has to outlive
    // withMembers.
    for (const auto& [member, message] : lastMembers)
        withMembers.push_back ({manifestWith ("\"schemaVersion\": 1,", "\"schemaVersion\": 1, " + member + ","),
                                message.toRawUTF8()});
    for (const auto& c : withMembers)
    {
        // A fresh string for each case, so that a message left by the previous one cannot satisfy
        // the comparison.
        juce::String error;
        EXPECT_FALSE (PersistenceManifest::fromVar (c.value, &error).has_value()) << c.error;
        EXPECT_EQ (error, c.error);
    }
}

TEST_F (PersistenceManifestTest, ReadsDefaultsAndRoundTrips)
{
    const auto written = PersistenceManifest::createFromLayout (PersistenceLayout::createDefaultV1(), 1);
    // Comparing the written text covers all written members at once, without naming them.
    const auto read = PersistenceManifest::fromVar (
        *GuardedJsonReader::parse (PersistedJsonWriter::toText (PersistenceManifest::toVar (written))));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (PersistedJsonWriter::toText (PersistenceManifest::toVar (*read)),
               PersistedJsonWriter::toText (PersistenceManifest::toVar (written)));

    // No "derivedRoots": the defaults; extra top-level keys are ignored; a number as file name is text.
    const auto text = juce::String (defaultManifestJson)
                          .replace (",\n  \"derivedRoots\": {\"PortableDerived\": \"cache\", \"LocalDerived\": \"../.bm\"}",
                                    ",\n  \"extra\": 1")
                          .replace ("\"video.bmjson\"", "42");
    const auto withoutRoots = PersistenceManifest::fromVar (*GuardedJsonReader::parse (text));
    ASSERT_TRUE (withoutRoots.has_value());
    EXPECT_EQ (withoutRoots->derivedRoots.at (PersistenceDerivedRoot::PortableDerived), "cache");
    EXPECT_EQ (withoutRoots->derivedRoots.at (PersistenceDerivedRoot::LocalDerived), "../.bm");
    EXPECT_EQ (withoutRoots->bucketFiles.at (PersistenceBucket::Video), "42");
    EXPECT_EQ (withoutRoots->projectId, "") << "a manifest written before ids has none";
    EXPECT_EQ (withoutRoots->generation, 0);

    // The project's id and generation survive the round trip, up to the largest generation.
    auto stamped = written;
    stamped.projectId = "0123456789abcdef0123456789abcdef";
    stamped.generation = PersistenceManifest::maxGeneration;
    const auto stampedRead = PersistenceManifest::fromVar (
        *GuardedJsonReader::parse (PersistedJsonWriter::toText (PersistenceManifest::toVar (stamped))));
    ASSERT_TRUE (stampedRead.has_value());
    EXPECT_EQ (stampedRead->projectId, stamped.projectId);
    EXPECT_EQ (stampedRead->generation, PersistenceManifest::maxGeneration);
    EXPECT_EQ (PersistenceManifest::nextGeneration (41), 42);
    // After the largest generation the count restarts at 1, not 0, because 0 is what a manifest
    // without a generation reads as.
    EXPECT_EQ (PersistenceManifest::nextGeneration (PersistenceManifest::maxGeneration), 1);
}

TEST_F (PersistenceManifestTest, StrictValidation)
{
    const auto base = *PersistenceManifest::fromVar (manifestWith ("", ""));
    EXPECT_EQ (validate (base), "ok");

    // Reading accepts a missing schemaVersion as 0; refusing it is left to validation.
    auto noSchema = *PersistenceManifest::fromVar (manifestWith ("\"schemaVersion\": 1,", ""));
    EXPECT_EQ (noSchema.schemaVersion, 0);
    EXPECT_EQ (validate (noSchema), "Manifest schemaVersion must be > 0");

    // Validation sets no upper limit, so higher version numbers pass here.
    auto seven = base;
    seven.schemaVersion = 7;
    seven.layoutVersion = 99;
    EXPECT_EQ (validate (seven), "ok");

    // Three spaces are not empty to the reader, which refuses only "", but validation counts them
    // as empty.
    auto blank = *PersistenceManifest::fromVar (manifestWith ("\"cache\"", "\"   \""));
    EXPECT_EQ (validate (blank), "Derived root path cannot be empty: PortableDerived");

    // Erased from the data after reading, so the defaults that fromVar fills in do not hide the
    // gap.
    auto noLocal = base;
    noLocal.derivedRoots.erase (PersistenceDerivedRoot::LocalDerived);
    EXPECT_EQ (validate (noLocal), "Missing manifest derived root mapping: LocalDerived");

    auto shared = base; // two domains in one bucket pass while its file exists
    shared.domainToBucket[PersistenceDomain::Video] = PersistenceBucket::Audio;
    // The check goes from domains to buckets: Video now leads to the Audio file, and a bucket that
    // no domain uses needs no file entry.
    shared.bucketFiles.erase (PersistenceBucket::Video);
    EXPECT_EQ (validate (shared), "ok");

    auto unmapped = base;
    unmapped.domainToBucket.erase (PersistenceDomain::Automation);
    EXPECT_EQ (validate (unmapped), "Missing manifest domain mapping: Automation");

    auto noFile = base;
    noFile.bucketFiles.erase (PersistenceBucket::Audio);
    EXPECT_EQ (validate (noFile), "Missing bucket file mapping for domain: Audio");

    // A folder with the right name does not count as the bucket file. The changes on disk come
    // last because they stay for the rest of the test.
    ASSERT_TRUE (root.getChildFile ("video.bmjson").deleteFile());
    ASSERT_TRUE (root.getChildFile ("video.bmjson").createDirectory().wasOk());
    EXPECT_EQ (validate (base), "Missing required bucket file: " + root.getChildFile ("video.bmjson").getFullPathName());

    // SessionCore is checked completely before Automation is looked at.
    ASSERT_TRUE (root.getChildFile ("session_core.bmjson").deleteFile());
    // This data now has three faults: no session_core file, no Automation mapping and a folder in
    // place of the video file. Only the first is reported, though the same data gave the
    // Automation message while the file existed.
    EXPECT_EQ (validate (unmapped),
               "Missing required bucket file: " + root.getChildFile ("session_core.bmjson").getFullPathName());
}

} // namespace
