/*
 * Checks how the audio file bucket is written to JSON text and read back into a repository.
 * Records go in through upsertRecord, are serialized to a value and then to text, and that text is
 * parsed and deserialized into a second repository whose snapshot is compared with the first. The
 * remaining tests feed hand-written JSON to the reader and separate two outcomes: a wrong root,
 * version or records container refuses the whole bucket and leaves the repository untouched, while
 * a bad single record is dropped and the load still succeeds.
 */
#include "Persistence/AudioBucketPersistenceRepository.h"
#include "Persistence/AudioPersistenceRepository.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedJsonWriter.h"

#include <gtest/gtest.h>

namespace
{
const juce::String idA ("3f2b8c1e-0d4a-4b6e-9f10-a2b3c4d5e6f7");
const juce::String idB ("00000000-0000-4000-8000-000000000001");

// The key doubles as identity key and file path, so a test only chooses id, key and length. The
// display name is built from UTF-8 bytes to carry a non-ASCII letter through saving and loading.
AudioFileRecord bucketRecord (const juce::String& id, const juce::String& key, int64_t length)
{
    return {id, key, key, juce::String::fromUTF8 ("Caf\xc3\xa9.wav"), length, 2, 48000};
}

// Folds result and message into one string, so a comparison covers both. Text that fails to parse
// becomes a void value, which deserialize refuses as a root that is not an object.
juce::String deserializeText (const juce::String& text, AudioRepository& repo)
{
    const auto value = GuardedJsonReader::parse (text);
    juce::String error;
    return AudioBucketPersistenceRepository().deserialize (value.value_or (juce::var()), repo, &error) ? juce::String ("ok")
                                                                                                   : error;
}
} // namespace

TEST (AudioBucketPersistenceRepository, WritesTheRecordsInOrderAndReadsThemBack)
{
    AudioPersistenceRepository repo;
    ASSERT_TRUE (repo.upsertRecord (bucketRecord (idB, "/media/b.wav", 5000000000LL))); // above 2^31
    ASSERT_TRUE (repo.upsertRecord (bucketRecord (idA, "/media/a.wav", 12)));

    const AudioBucketPersistenceRepository bucket;
    const auto text = PersistedJsonWriter::toText (bucket.serialize (repo));
    // The text is pinned byte for byte: CRLF line ends, two-space indents, fixed member order, no
    // line end after the last brace, the accented letter written unescaped and the long length as
    // plain digits rather than an exponent.
    const juce::String expected = "{\r\n"
                                  "  \"schemaVersion\": 1,\r\n"
                                  "  \"records\": [\r\n"
                                  "    {\r\n"
                                  "      \"audioFileId\": \"" + idB + "\",\r\n"
                                  "      \"identityKey\": \"/media/b.wav\",\r\n"
                                  "      \"filePath\": \"/media/b.wav\",\r\n"
                                  "      \"displayName\": \"" + juce::String::fromUTF8 ("Caf\xc3\xa9.wav") + "\",\r\n"
                                  "      \"lengthSamples\": 5000000000,\r\n"
                                  "      \"channelCount\": 2,\r\n"
                                  "      \"sampleRate\": 48000\r\n"
                                  "    },\r\n"
                                  "    {\r\n"
                                  "      \"audioFileId\": \"" + idA + "\",\r\n"
                                  "      \"identityKey\": \"/media/a.wav\",\r\n"
                                  "      \"filePath\": \"/media/a.wav\",\r\n"
                                  "      \"displayName\": \"" + juce::String::fromUTF8 ("Caf\xc3\xa9.wav") + "\",\r\n"
                                  "      \"lengthSamples\": 12,\r\n"
                                  "      \"channelCount\": 2,\r\n"
                                  "      \"sampleRate\": 48000\r\n"
                                  "    }\r\n"
                                  "  ]\r\n"
                                  "}";
    EXPECT_EQ (text, expected);

    AudioPersistenceRepository loaded;
    // The target already holds idA under another path, so equal snapshots prove that loading
    // replaces the old contents instead of merging into them.
    ASSERT_TRUE (loaded.upsertRecord (bucketRecord (idA, "/old", 1)));
    ASSERT_EQ (deserializeText (text, loaded), "ok");
    EXPECT_EQ (loaded.createSnapshot(), repo.createSnapshot());
    EXPECT_EQ (PersistedJsonWriter::toText (bucket.serialize (loaded)), text); // an unchanged project saves identically
}

TEST (AudioBucketPersistenceRepository, RefusedBucketsLeaveTheRepositoryAlone)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // The version is judged before the records: a missing version, a text and a number far beyond
    // int range all count as unsupported, even where records is absent too. The last row has a
    // valid version but an object in place of the array.
    const Case cases[] = {
        {"[]", "Audio bucket root must be an object"},
        {"{\"schemaVersion\": 2, \"records\": []}", "Unsupported audio bucket schemaVersion"},
        {"{\"records\": []}", "Unsupported audio bucket schemaVersion"},
        {"{\"schemaVersion\": \"one\"}", "Unsupported audio bucket schemaVersion"},
        {"{\"schemaVersion\": 1e300}", "Unsupported audio bucket schemaVersion"},
        {"{\"schemaVersion\": 1, \"records\": {\"0\": {\"audioFileId\": \"f1\", \"identityKey\": \"/a.wav\"}}}",
         "Audio bucket records must be an array"},
    };
    for (const auto& c : cases)
    {
        AudioPersistenceRepository repo;
        ASSERT_TRUE (repo.upsertRecord (bucketRecord (idA, "/a", 1)));
        EXPECT_EQ (deserializeText (c.text, repo), c.error) << c.text;
        EXPECT_EQ (repo.createSnapshot().size(), 1u);
    }
    // Passes a void value directly, without the parser in between.
    AudioPersistenceRepository repo;
    juce::String error;
    EXPECT_FALSE (AudioBucketPersistenceRepository().deserialize (juce::var(), repo, &error));
    EXPECT_EQ (error, "Audio bucket root must be an object");
}

TEST (AudioBucketPersistenceRepository, MalformedRecordsAreDroppedAndTheRestLoad)
{
    AudioPersistenceRepository repo;
    ASSERT_TRUE (repo.upsertRecord (bucketRecord (idA, "/old", 1)));
    // A missing records member is accepted as an empty list, unlike one of the wrong type, so the
    // load succeeds and clears the old record.
    EXPECT_EQ (deserializeText ("{\"schemaVersion\": 1}", repo), "ok");
    EXPECT_TRUE (repo.createSnapshot().empty());

    const juce::String text = "{\"schemaVersion\": 1, \"records\": ["
                              "{\"audioFileId\": \"" + idA + "\"},"                                   // no identity key
                              "3, \"x\", null, [],"                                                   // no objects
                              "{\"audioFileId\": \"../../etc/passwd\", \"identityKey\": \"/p\"},"     // an id that names a path
                              "{\"audioFileId\": \"a:b\", \"identityKey\": \"/q\"},"
                              "{\"audioFileId\": \"" + idB + "\", \"identityKey\": 7, \"lengthSamples\": \"12\", "
                              "\"channelCount\": 99999999999, \"sampleRate\": 48000.7}"
                              "]}";
    EXPECT_EQ (deserializeText (text, repo), "ok");
    const auto records = repo.createSnapshot();
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0].audioFileId, idB);
    // Members of another type are converted rather than refused: the number 7 becomes text, "12"
    // becomes 12, 99999999999 is clamped to 2147483647, and 48000.7 is cut to 48000 where rounding
    // would give 48001. The absent filePath reads as empty.
    EXPECT_EQ (records[0].identityKey, "7");
    EXPECT_EQ (records[0].filePath, "");
    EXPECT_EQ (records[0].lengthSamples, 12);
    EXPECT_EQ (records[0].channelCount, INT32_MAX);
    EXPECT_EQ (records[0].sampleRate, 48000);
}
