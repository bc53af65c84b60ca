/*
 * Times the writing, scanning, parsing and committing of large persisted texts. One generated
 * value and the text made from it are built on first use and then shared: the writer benchmark
 * takes the value, the scan and the parse take the text, so their rates refer to the same content.
 * The long string and commit benchmarks make their own input. Inputs are prepared before the timed
 * loops, and a refused parse or a failed save marks its run as an error.
 */
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/PersistenceAdapter.h"
#include "Platform/DurableFiles.h"

#include "BenchmarkFiles.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Persisted texts at the size of a large post session: a session-core-like value of 500
// tracks holding 50,000 clips in all (about 30 MB of text), written by the persisted JSON
// writer and read back by the guarded reader (scan, then its own builder); one long string
// member from 1 to 128 MB, as a hostile file may hold, through both ways in; and one save
// of five 10 MB files through a draft transaction, with its fsync count.
//
// Counters: bytes_per_second; for the commit, fsyncs per save.

namespace
{
juce::var makeSessionCoreValue (int tracks, int clipsPerTrack)
{
    // The fixed seed repeats the same sample positions and gains in every run. The ids do differ
    // between runs, but a dashed UUID has a constant length, so the size of the text stays
    // comparable.
    juce::Random random (7);
    juce::Array<juce::var> trackList;
    for (int t = 0; t < tracks; ++t)
    {
        juce::Array<juce::var> clips;
        for (int c = 0; c < clipsPerTrack; ++c)
        {
            // The raw object gets its owner when it is wrapped in a var, which counts references;
            // the same holds for the fades, points, tracks and root below.
            auto* clip = new juce::DynamicObject();
            clip->setProperty ("id", juce::Uuid().toDashedString());
            clip->setProperty ("audioFileId", juce::Uuid().toDashedString());
            // The two escaped bytes are one accented letter in UTF-8, so the text is not pure
            // ASCII. The space after them ends the hex escape.
            clip->setProperty ("name", juce::String::fromUTF8 ("Dialogue \xc3\xa9 take ") + juce::String (c));
            clip->setProperty ("fileStartSample", (juce::int64) random.nextInt (1 << 30));
            // Clips are one second long and start two seconds apart at 48 kHz: clip 1 covers
            // samples 96000 to 144000. The cast makes the stored value a 64-bit integer.
            clip->setProperty ("sessionStartSample", (juce::int64) c * 96000);
            clip->setProperty ("sessionEndSample", (juce::int64) c * 96000 + 48000);
            clip->setProperty ("sampleRate", 48000.0);
            clip->setProperty ("format", "Stereo");
            clip->setProperty ("colour", "ff3a7bd5");
            auto* fadeIn = new juce::DynamicObject();
            fadeIn->setProperty ("length", 480);
            fadeIn->setProperty ("curve", 3);
            fadeIn->setProperty ("exponent", 2.0);
            clip->setProperty ("fadeIn", juce::var (fadeIn));
            juce::Array<juce::var> gain;
            for (int p = 0; p < 4; ++p)
            {
                auto* point = new juce::DynamicObject();
                // Offsets 0, 12000, 24000 and 36000 all fall inside the 48000-sample clip.
                point->setProperty ("offset", p * 12000);
                point->setProperty ("value", random.nextDouble());
                gain.add (juce::var (point));
            }
            clip->setProperty ("clipGain", gain);
            clips.add (juce::var (clip));
        }
        auto* track = new juce::DynamicObject();
        track->setProperty ("id", juce::Uuid().toDashedString());
        track->setProperty ("name", "Track " + juce::String (t));
        track->setProperty ("clips", clips);
        trackList.add (juce::var (track));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty ("schemaVersion", 1);
    root->setProperty ("tracks", trackList);
    return juce::var (root);
}

const juce::var& sessionCoreValue()
{
    static const juce::var value = makeSessionCoreValue (500, 100);
    return value;
}

const juce::String& sessionCoreText()
{
    static const juce::String text = PersistedJsonWriter::toText (sessionCoreValue());
    return text;
}

void BM_PersistedJsonWriter (benchmark::State& state)
{
    const auto& value = sessionCoreValue();
    size_t bytes = 0;
    for (auto _ : state)
    {
        // The text is also freed inside the loop, so its release counts towards the time.
        const auto text = PersistedJsonWriter::toText (value);
        bytes = text.getNumBytesAsUTF8();
        benchmark::DoNotOptimize (text.getCharPointer().getAddress());
    }
    state.SetBytesProcessed ((int64_t) (bytes * (size_t) state.iterations()));
    state.counters["text_MB"] = (double) bytes / 1.0e6;
}
BENCHMARK (BM_PersistedJsonWriter)->Unit (benchmark::kMillisecond)->Iterations (3);

// Times the acceptance check alone, on the text that BM_GuardedJsonReader parses in full, so the
// two can be compared.
void BM_GuardedJsonScan (benchmark::State& state)
{
    const auto& text = sessionCoreText();
    for (auto _ : state)
        benchmark::DoNotOptimize (GuardedJsonReader::isAcceptable (text));
    state.SetBytesProcessed ((int64_t) (text.getNumBytesAsUTF8() * (size_t) state.iterations()));
}
BENCHMARK (BM_GuardedJsonScan)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_GuardedJsonReader (benchmark::State& state)
{
    const auto& text = sessionCoreText();
    for (auto _ : state)
    {
        const auto value = GuardedJsonReader::parse (text);
        if (! value)
            state.SkipWithError ("refused");
    }
    state.SetBytesProcessed ((int64_t) (text.getNumBytesAsUTF8() * (size_t) state.iterations()));
}
BENCHMARK (BM_GuardedJsonReader)->Unit (benchmark::kMillisecond)->Iterations (3);

// The time per byte stays flat from 1 MB to 128 MB: the reader is linear in a string's
// length (the framework's parser grows a string's buffer a megabyte at a time, which made a
// 250 MB string take more than fifteen minutes).
void BM_GuardedJsonLongString (benchmark::State& state)
{
    // The argument is in units of 1,048,576 characters; the cast comes first so that the shift is
    // done in size_t.
    const auto length = (size_t) state.range (0) << 20;
    std::string text = "{\"long\": \"";
    text.append (length, 'x');
    // This adds a backslash and an n, an escape that the reader must decode to one line feed.
    // Hence the length + 1 expected below: 1,048,577 characters for argument 1.
    text += "\\n\"}";
    // Converted before the loop, so the string variant does not pay for decoding the bytes.
    const auto string = juce::String::fromUTF8 (text.data(), (int) text.size());
    const bool fromBytes = state.range (1) != 0;
    for (auto _ : state)
    {
        const auto value = fromBytes ? GuardedJsonReader::parseBytes (text.data(), text.size())
                                     : GuardedJsonReader::parse (string);
        if (! value || value->getProperty ("long", {}).toString().length() != (int) length + 1)
            state.SkipWithError ("not read whole");
    }
    state.SetBytesProcessed ((int64_t) (text.size() * (size_t) state.iterations()));
    state.SetLabel (fromBytes ? "bytes" : "string");
}
BENCHMARK (BM_GuardedJsonLongString)
    ->ArgsProduct ({{1, 16, 128}, {0, 1}})
    ->Unit (benchmark::kMillisecond)
    ->Iterations (2);

void BM_CommitFiveTenMegabyteFiles (benchmark::State& state)
{
    const auto folder = benchsupport::makeTemporaryFolder ("PersistenceCommit");
    const auto root = folder.getChildFile ("exports");
    // A line is 79 characters and a line feed, 80 bytes; 125,000 of them make 10,000,000 bytes.
    const auto text = juce::String::repeatedString (juce::String::repeatedString ("x", 79) + "\n", 10 * 1000 * 1000 / 80);
    const char* names[] = {"session_core.bmjson", "automation.bmjson", "audio.bmjson", "video.bmjson",
                           "brindlemoor.manifest.json"};
    const PersistenceAdapter adapter;
    uint64_t syncs = 0;
    for (auto _ : state)
    {
        const auto before = platform::getSyncCount();
        PersistenceAdapter::DraftTransaction transaction;
        std::vector<PersistenceAdapter::StagedWrite> writes;
        bool ok = adapter.beginDraftTransaction (root, transaction);
        for (const auto* name : names)
        {
            PersistenceAdapter::StagedWrite write;
            // After a first failure the short circuit stages nothing more, and the check below
            // then skips the commit.
            ok = ok && adapter.stageTextWrite (transaction, root.getChildFile (name), text, write);
            writes.push_back (write);
        }
        if (! ok || ! adapter.commitStagedWrites (transaction, writes))
            state.SkipWithError ("save failed");
        // The difference leaves out syncs from before this save. It is overwritten each time, so
        // the counter shows the last save, not a sum.
        syncs = platform::getSyncCount() - before;
    }
    state.counters["fsyncs"] = (double) syncs;
    state.SetBytesProcessed ((int64_t) (5 * (size_t) text.getNumBytesAsUTF8() * (size_t) state.iterations()));
    folder.deleteRecursively();
}
BENCHMARK (BM_CommitFiveTenMegabyteFiles)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
