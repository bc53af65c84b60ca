#include "Gui/Windows/FileManager/ClipExtractorComponent.h"
#include "Gui/Windows/FileManager/FileExplorerComponent.h"
#include "Gui/Windows/ImportClipsWindowContent.h"
#include "Model/AudioClip.h"
#include "Model/AudioMetadataCache.h"
#include "Model/AudioMetadataReader.h"
#include "Model/Edit.h"
#include "Persistence/PeakPersistenceRepository.h"
#include "Video/TestMedia.h"

#include "BenchmarkFiles.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <memory>

// The File manager on the user's path, the message thread pumped as the application's loop
// would, with the explorer painted into an image 60 times a second as the window system
// would ask:
//
// - BM_FileManagerListing: a folder of 10,000 small WAV files and 1,000 FLAC, Ogg and MP3
//   files, no metadata cached. listing_ms: setRootDirectory (reloadEntries) until it returns
//   with every row listed (goal 150 ms); metadata_ms: until every duration and channel count
//   has arrived (goal 5 s); max_stall_ms: the longest the message thread was busy with one
//   message meanwhile (goal 16 ms).
// - BM_FileManagerSortClick: a header sort on that folder, metadata cached (goal 50 ms),
//   files_opened (goal 0), and expand_listings: folders read from disk when a kept folder
//   is expanded again (goal 0).
// - BM_FileManagerFirstWaveform/<seconds>: choosing a stereo 48 kHz 24-bit file of 1 min or
//   1 h until its waveform is painted, without a peak file (first_ms: goal 100 ms for 1 min,
//   1 s for 1 h, with max_stall_ms at most 50) and again with it (again_ms: goal 50 ms).
//
// The media are written on first use into a temporary folder deleted at exit; set
// BRINDLEMOOR_BENCH_DIR to keep them between runs. Figures are with the files in the page
// cache (they were just written).

/** Calls the table's sort callback as a header click does, without waiting for the header's
    asynchronous report. */
class FileExplorerComponentTestAccess
{
public:
    static void sort (FileExplorerComponent& explorer, const juce::String& key, bool forwards)
    {
        for (const auto& column : explorer.getRuntimeColumns())
            if (column.config.key == key)
                explorer.sortOrderChanged (column.id, forwards);
    }

    /** A key as the table's key listener receives it. */
    static bool key (FileExplorerComponent& explorer, int keyCode)
    {
        return explorer.keyPressed (juce::KeyPress (keyCode), &explorer.getTable());
    }
};

namespace
{
constexpr int smallWavCount = 10000;
constexpr int mixedCount = 1000;

class FileManagerMedia
{
public:
    static FileManagerMedia& get()
    {
        static FileManagerMedia instance;
        return instance;
    }

    juce::File bigFolder, subFolder, oneMinute, oneHour;
    bool ready = false;

    ~FileManagerMedia()
    {
        if (owned)
            root.deleteRecursively();
    }

private:
    FileManagerMedia()
    {
        root = benchsupport::mediaFolder ("brindlemoor-bench", owned);
        bigFolder = root.getChildFile ("file-manager-11000");
        subFolder = bigFolder.getChildFile ("sub");
        oneMinute = root.getChildFile ("file-manager-one-minute.wav");
        oneHour = root.getChildFile ("file-manager-one-hour.wav");
        ready = writeFolder() && writeLong (oneMinute, 60) && writeLong (oneHour, 3600);
    }

    bool writeFolder()
    {
        const auto done = bigFolder.getChildFile (".complete");
        if (done.existsAsFile())
            return true;
        bigFolder.deleteRecursively();
        if (! subFolder.createDirectory())
            return false;
        for (int i = 0; i < 3; ++i)
            if (! benchsupport::writeWav24 (subFolder.getChildFile ("inner-" + juce::String (i) + ".wav"), 1, 48000.0,
                                            4800, benchsupport::noise (i, 0.5f)))
                return false;

        for (int i = 0; i < smallWavCount; ++i)
            if (! writeSmall (juce::WavAudioFormat(), bigFolder.getChildFile (juce::String::formatted ("take-%05d.wav", i)),
                              2400, i))
                return false;
        for (int i = 0; i < mixedCount; ++i)
        {
            const auto name = juce::String::formatted ("mixed-%04d", i);
            bool written = false;
            switch (i % 3)
            {
                case 0: written = writeSmall (juce::FlacAudioFormat(), bigFolder.getChildFile (name + ".flac"), 24000, i); break;
                case 1: written = writeSmall (juce::OggVorbisAudioFormat(), bigFolder.getChildFile (name + ".ogg"), 24000, i); break;
                default:
                    written = testmedia::writeEncodedAudio (bigFolder.getChildFile (name + ".mp3"), "mp3", "libmp3lame",
                                                            48000, 1, 0.5);
            }
            if (! written)
                return false;
        }
        return done.create().wasOk();
    }

    static bool writeSmall (juce::AudioFormat&& format, const juce::File& file, int length, int seed)
    {
        std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
        if (out == nullptr)
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), 48000.0, 1, 16, {}, 0));
        if (writer == nullptr)
            return false;
        out.release();
        juce::AudioBuffer<float> samples (1, length);
        benchsupport::noise (seed, 0.5f) (samples, 0, length);
        return writer->writeFromAudioSampleBuffer (samples, 0, length);
    }

    static bool writeLong (const juce::File& file, int seconds)
    {
        const auto length = (int64_t) 48000 * seconds;
        const auto expectedSize = (int64_t) length * 6 + 44;
        if (file.existsAsFile() && file.getSize() >= expectedSize)
            return true;
        return benchsupport::writeWav24 (file, 2, 48000.0, length, benchsupport::noise (7, 0.5f));
    }

    juce::File root;
    bool owned = false;
};

/** The message thread's longest busy stretch: a timer due every millisecond runs between
    the other messages, so the longest gap between two of its calls is the longest any other
    message (or run of messages) held the thread, to within the timer's own jitter (about a
    millisecond). (A message that posts itself again would never let the loop return: the
    framework's queue runs until it is empty.) */
class StallProbe : private juce::Timer
{
public:
    ~StallProbe() override { stopTimer(); }

    void start()
    {
        last = juce::Time::getMillisecondCounterHiRes();
        longest = 0.0;
        startTimer (1);
    }

    void stop()
    {
        timerCallback();
        stopTimer();
    }

    double getLongestMs() const { return longest; }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        longest = std::max (longest, now - last);
        last = now;
    }

    double last = 0.0;
    double longest = 0.0;
};

/** Paints the component into an image at 60 Hz, as a window's repaints would. */
class RepaintPump : private juce::Timer
{
public:
    explicit RepaintPump (juce::Component& c) : component (c), image (juce::Image::ARGB, std::max (1, c.getWidth()),
                                                                     std::max (1, c.getHeight()), true)
    {
        startTimerHz (60);
    }
    ~RepaintPump() override { stopTimer(); }
    void paintNow()
    {
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
    }

private:
    void timerCallback() override { paintNow(); }

    juce::Component& component;
    juce::Image image;
};

template <typename Condition>
bool pumpUntil (Condition condition, std::chrono::seconds timeout = std::chrono::seconds (120))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

double msSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}

//==============================================================================
void BM_FileManagerListing (benchmark::State& state)
{
    auto& media = FileManagerMedia::get();
    if (! media.ready)
    {
        state.SkipWithError ("could not write the media");
        return;
    }
    const auto empty = benchsupport::makeTemporaryFolder ("brindlemoor-empty");
    double listing = 0.0, metadata = 0.0, stall = 0.0;
    size_t rows = 0;
    for (auto _ : state)
    {
        AudioMetadataCache::shared().clear();
        FileExplorerComponent explorer (ImportClipsWindowContent::makeDriveExplorerConfig (empty));
        explorer.setSize (621, 364);
        RepaintPump repaints (explorer);
        StallProbe probe;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        explorer.setRootDirectory (media.bigFolder);
        listing += msSince (start);
        rows = explorer.getVisibleRows().size();

        probe.start();
        if (! pumpUntil ([&] { return ! explorer.isReadingMetadata(); }))
            state.SkipWithError ("the metadata did not arrive");
        metadata += msSince (start);
        probe.stop();
        stall = std::max (stall, probe.getLongestMs());
    }
    empty.deleteRecursively();
    const auto n = (double) state.iterations();
    state.counters["rows"] = (double) rows;
    state.counters["listing_ms"] = listing / n;
    state.counters["metadata_ms"] = metadata / n;
    state.counters["max_stall_ms"] = stall;
}
BENCHMARK (BM_FileManagerListing)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_FileManagerSortClick (benchmark::State& state)
{
    auto& media = FileManagerMedia::get();
    if (! media.ready)
    {
        state.SkipWithError ("could not write the media");
        return;
    }
    FileExplorerComponent explorer (ImportClipsWindowContent::makeDriveExplorerConfig (media.bigFolder));
    if (! pumpUntil ([&] { return ! explorer.isReadingMetadata(); }))
        state.SkipWithError ("the metadata did not arrive");

    const auto opened = AudioMetadataReader::getFilesOpenedCount();
    bool forwards = false;
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        FileExplorerComponentTestAccess::sort (explorer, "duration", forwards);
        total += msSince (start);
        forwards = ! forwards;
    }
    state.counters["sort_ms"] = total / (double) state.iterations();
    state.counters["files_opened"] = (double) (AudioMetadataReader::getFilesOpenedCount() - opened);

    // Expand the small folder, collapse it, expand it again: the second time from the kept listing.
    const auto& rows = explorer.getVisibleRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].file == media.subFolder)
            explorer.getTable().selectRow ((int) i);
    FileExplorerComponentTestAccess::key (explorer, juce::KeyPress::rightKey);
    FileExplorerComponentTestAccess::key (explorer, juce::KeyPress::leftKey);
    const auto listings = explorer.getFolderListingCount();
    FileExplorerComponentTestAccess::key (explorer, juce::KeyPress::rightKey);
    state.counters["expand_listings"] = (double) (explorer.getFolderListingCount() - listings);
}
BENCHMARK (BM_FileManagerSortClick)->Unit (benchmark::kMillisecond)->Iterations (10);

void BM_FileManagerFirstWaveform (benchmark::State& state)
{
    auto& media = FileManagerMedia::get();
    if (! media.ready)
    {
        state.SkipWithError ("could not write the media");
        return;
    }
    const auto file = state.range (0) >= 3600 ? media.oneHour : media.oneMinute;

    // Peaks go where the application puts them for a file outside the project: the local cache.
    const auto places = benchsupport::makeTemporaryFolder ("brindlemoor-peaks");
    PeakPersistenceRepository peaks;
    peaks.setDerivedRootDirectories (places.getChildFile ("cache"), places.getChildFile ("local"));
    const auto peakFolder = places.getChildFile ("local/peak");

    Edit edit;
    ClipExtractorComponent extractor (edit, nullptr);
    extractor.setSize (1242, 150);
    juce::Image image (juce::Image::ARGB, 1242, 150, true);

    const auto showAndPaint = [&] (StallProbe& probe)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        probe.start();
        extractor.setSelectedAudioFile (file);
        const bool shown = pumpUntil ([&] { return ! extractor.isPreparingPreview(); });
        juce::Graphics g (image);
        extractor.paintEntireComponent (g, false);
        probe.stop();
        return shown && extractor.getPreviewClip() != nullptr ? msSince (start) : -1.0;
    };

    double first = 0.0, again = 0.0, stall = 0.0;
    for (auto _ : state)
    {
        extractor.setSelectedAudioFile ({});
        for (const auto& peak : peakFolder.findChildFiles (juce::File::findFiles, false, "*.peak"))
            peak.deleteFile();

        StallProbe firstProbe, againProbe;
        const auto firstMs = showAndPaint (firstProbe);
        extractor.setSelectedAudioFile ({});
        const auto againMs = showAndPaint (againProbe);
        if (firstMs < 0.0 || againMs < 0.0)
        {
            state.SkipWithError ("the file was not previewed");
            break;
        }
        first += firstMs;
        again += againMs;
        stall = std::max ({stall, firstProbe.getLongestMs(), againProbe.getLongestMs()});
    }
    extractor.setSelectedAudioFile ({});
    const auto n = (double) std::max<int64_t> (1, state.iterations());
    state.counters["first_ms"] = first / n;
    state.counters["again_ms"] = again / n;
    state.counters["max_stall_ms"] = stall;
    places.deleteRecursively();
}
BENCHMARK (BM_FileManagerFirstWaveform)->Arg (60)->Arg (3600)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
