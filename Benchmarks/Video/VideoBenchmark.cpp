// The video engine's speed goals on generated media (H.264 and MJPEG, each frame's number
// burnt in, so that "the exact frame" is read from the pixels):
// - Playback/<fps>/<view width>: 10 s of 60 Hz ticks against the reader of a 1080p H.264
//   file with a one-second keyframe distance, frames converted at the view's size; counters exact_percent (goal at
//   least 99) and max_frames_late (goal at most 1), buffer_mb (decoded frames held), ticks_before_picture (counted in
//   both as misses; in the application the still of the start frame is shown at those ticks, since the view keeps its
//   picture until the reader's first one).
// - DecodeFps/<case>: frames per second decoding straight through (reported).
// - ExactStill/<case>: 100 random frames as exact stills; median_ms and max_ms (goal: under 50);
//   open_ms, opening the decoder before them (the first still of a file waits for it too);
//   first_ms and first_page_faults, the first still of the case.
// - PlayStartPicture: from play to the exact picture at 20 random positions; median_ms, max_ms (goal: 50),
//   first_ms (the first play of the file); prime_ms, the reader readying the decoder after the load.
// - MessageThreadPerFrame/<width>: refresh and paint of a new frame at the view's size (goal:
//   4 ms at 960 x 540, 8 ms at 1920 x 1080).
// - ConsecutiveStills: 100 consecutive stills through the engine cache (goal: under 1 s).
// - StripLayout: laying out a strip of 500 visible shots (goal: 4 ms).
// - Probe2h: probing a two-hour file (goal: 50 ms).
// The timed cases run three times each (a single run is one sample of a busy machine): the
// counters cover the three, ticks_before_picture per play.
// Media are kept in BRINDLEMOOR_BENCH_DIR when it is set (the 2 h file takes a while to make).

#include "BenchmarkFiles.h"
#include "Editing/SelectionManager.h"
#include "Editing/VideoCommands.h"
#include "Model/CreateVideoCutAtCursorAction.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Platform/VideoDecoder.h"
#include "Video/TestMedia.h"
#include "Video/VideoBackend_FFmpeg.h"
#include "Video/VideoEngineCache.h"
#include "Video/VideoFileMetadataReader.h"
#include "Video/VideoThumbnailProvider.h"
#include "Video/Views/ShotPanel.h"
#include "Video/Views/VideoRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include <sys/resource.h>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** Page faults the process has taken so far that needed no read (fresh or shared pages). */
long minorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

const juce::File& folder()
{
    static bool owned = false;
    static const juce::File media = benchsupport::mediaFolder ("video-bench", owned);
    return media;
}

juce::File media (const juce::String& name, const testmedia::Spec& spec)
{
    const auto file = folder().getChildFile (name);
    if (! file.existsAsFile())
        testmedia::writeVideo (file, spec);
    return file;
}

using testmedia::h264;

juce::File hd (int rate)
{
    return media ("hd-" + juce::String (rate) + ".mp4", h264 (1920, 1080, rate, rate, rate * 12));
}

juce::File mjpegHd()
{
    auto spec = h264 (1920, 1080, 25, 1, 250);
    spec.codec = "mjpeg";
    return media ("hd-mjpeg.mp4", spec);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void pumpUntil (const std::function<bool()>& done)
{
    const auto start = Clock::now();
    while (! done() && msSince (start) < 30000.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** A video is mounted before it plays: by then its reader has readied the decoder. Waits
    for that after a load; the milliseconds waited. */
double waitUntilPrimed (const VideoBackend_FFmpeg& backend)
{
    const auto loaded = Clock::now();
    while (! backend.isPrimed() && msSince (loaded) < 5000.0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return msSince (loaded);
}

//==============================================================================
void Playback (benchmark::State& state)
{
    const int rate = (int) state.range (0);
    const int viewWidth = (int) state.range (1); // frames are converted at the view's size
    const auto file = hd (rate);
    int exact = 0, ticks = 0, ticksBeforePicture = 0;
    int64_t maxLate = 0;
    double bufferMb = 0.0;
    for (auto _ : state)
    {
        VideoBackend_FFmpeg backend;
        backend.setMaxFrameSize (viewWidth, viewWidth * 9 / 16);
        backend.loadFile (file);
        backend.setFrameRate (rate);
        waitUntilPrimed (backend);
        backend.setPlayheadFrame (0);
        const auto start = Clock::now();
        backend.play();
        for (int tick = 0; tick < 600; ++tick)
        {
            std::this_thread::sleep_until (start + std::chrono::microseconds ((int64_t) tick * 1000000 / 60));
            const auto frame = (int64_t) std::floor (msSince (start) / 1000.0 * rate);
            backend.setPlayheadFrame (frame);
            const auto shown = testmedia::readFrameNumber (backend.getCurrentFrameImage());
            ++ticks;
            ticksBeforePicture += shown.has_value() ? 0 : 1;
            if (shown == frame)
                ++exact;

            maxLate = std::max (maxLate, frame - (int64_t) shown.value_or (-1));
        }
        const auto buffered = juce::StringArray::fromTokens (backend.getBufferedIndexList(), ",", "").size();
        bufferMb = buffered * viewWidth * (viewWidth * 9 / 16) * 4.0 / (1024.0 * 1024.0);
        backend.stop();
    }
    state.counters["exact_percent"] = 100.0 * exact / std::max (1, ticks);
    state.counters["max_frames_late"] = (double) maxLate;
    state.counters["ticks_before_picture"] =
        (double) ticksBeforePicture / (double) std::max<int64_t> (1, state.iterations());
    state.counters["buffer_mb"] = bufferMb;
    state.counters["memory_budget_mb"] = bufferMb + (VideoEngineCache::byteBudget + ShotThumbnailStore::byteBudget) / (1024.0 * 1024.0);
}
BENCHMARK (Playback)
    ->ArgsProduct ({{24, 25, 30}, {1920, 960}})
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

//==============================================================================
void DecodeFps (benchmark::State& state)
{
    juce::File file;
    juce::String label;
    switch (state.range (0))
    {
        case 0: file = mjpegHd(); label = "mjpeg 1080p gop 1"; break;
        case 1: file = hd (25); label = "h264 1080p gop 25"; break;
        case 2: file = media ("hd-gop250.mp4", h264 (1920, 1080, 25, 250, 300)); label = "h264 1080p gop 250"; break;
        case 3: file = media ("uhd.mp4", h264 (3840, 2160, 25, 25, 100)); label = "h264 2160p gop 25"; break;
        default: file = media ("sd.mp4", h264 (960, 540, 25, 25, 250)); label = "h264 540p gop 25"; break;
    }
    state.SetLabel (label.toStdString());
    int64_t frames = 0;
    for (auto _ : state)
    {
        auto decoder = platform::VideoDecoder::open (file, platform::VideoDecoder::Threading::frames);
        while (auto frame = decoder->decodeNextFrame())
            ++frames;
    }
    state.counters["fps"] = benchmark::Counter ((double) frames, benchmark::Counter::kIsRate);
}
BENCHMARK (DecodeFps)->DenseRange (0, 4)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();

//==============================================================================
void ExactStill (benchmark::State& state)
{
    const bool jpeg = state.range (0) == 0;
    const int rate = jpeg ? 25 : (int) state.range (0);
    const auto file = jpeg ? mjpegHd() : hd (rate);
    state.SetLabel (jpeg ? "mjpeg 1080p" : ("h264 1080p gop " + std::to_string (rate)));
    std::vector<double> times, openTimes;
    int wrong = 0;
    long firstFaults = 0;
    // Stills are made on a still cache's worker, which readies its heap when it starts.
    prepareStillWorkerThread();
    for (auto _ : state)
    {
        const auto openStart = Clock::now();
        auto decoder = platform::VideoDecoder::open (file, platform::VideoDecoder::Threading::slices);
        openTimes.push_back (msSince (openStart));
        std::mt19937 random (7);
        std::uniform_int_distribution<int> pick (0, rate * 10 - 1);
        for (int i = 0; i < 100; ++i)
        {
            const int frame = pick (random);
            const auto faultsBefore = minorFaults();
            const auto start = Clock::now();
            const auto image = decoder->decodeFrameAt ((double) frame / rate);
            times.push_back (msSince (start));
            if (i == 0)
                firstFaults = minorFaults() - faultsBefore;
            wrong += testmedia::readFrameNumber (image) == frame ? 0 : 1;
        }
    }
    state.counters["median_ms"] = median (times);
    state.counters["max_ms"] = *std::max_element (times.begin(), times.end());
    state.counters["wrong_frames"] = wrong;
    state.counters["open_ms"] = *std::max_element (openTimes.begin(), openTimes.end());
    state.counters["first_ms"] = times.front();
    state.counters["first_page_faults"] = (double) firstFaults;
}
BENCHMARK (ExactStill)
    ->Arg (0)
    ->Arg (24)
    ->Arg (25)
    ->Arg (30)
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

//==============================================================================
void PlayStartPicture (benchmark::State& state)
{
    const auto file = hd (25);
    std::vector<double> times;
    for (auto _ : state)
    {
        VideoBackend_FFmpeg backend;
        backend.loadFile (file);
        backend.setFrameRate (25.0);
        state.counters["prime_ms"] = waitUntilPrimed (backend);
        std::mt19937 random (3);
        std::uniform_int_distribution<int> pick (0, 249);
        for (int i = 0; i < 20; ++i)
        {
            const int frame = pick (random);
            backend.setPlayheadFrame (frame);
            const auto start = Clock::now();
            backend.play();
            while (testmedia::readFrameNumber (backend.getCurrentFrameImage()) != frame && msSince (start) < 5000.0)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            times.push_back (msSince (start));
            backend.stop();
        }
    }
    state.counters["median_ms"] = median (times);
    state.counters["max_ms"] = *std::max_element (times.begin(), times.end());
    state.counters["first_ms"] = times.front();
}
BENCHMARK (PlayStartPicture)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();

//==============================================================================
void MessageThreadPerFrame (benchmark::State& state)
{
    const int width = (int) state.range (0), height = width * 9 / 16;
    // Two decoded frames at the view's size, shown in turn: every tick has a new picture.
    auto decoder = platform::VideoDecoder::open (hd (25), platform::VideoDecoder::Threading::frames);
    const juce::Image frames[] = {decoder->decodeFrameAt (0.0, width, height), decoder->decodeFrameAt (0.04, width, height)};
    VideoRenderer renderer;
    renderer.setSize (width, height);
    juce::Image screen (juce::Image::ARGB, width, height, true);
    int i = 0;
    for (auto _ : state)
    {
        renderer.setPreviewFrame (frames[i++ & 1]);
        juce::Graphics g (screen);
        renderer.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (screen.getPixelAt (1, 1));
    }
}
BENCHMARK (MessageThreadPerFrame)->Arg (960)->Arg (1920)->Unit (benchmark::kMillisecond);

//==============================================================================
void ConsecutiveStills (benchmark::State& state)
{
    const auto file = hd (25);
    for (auto _ : state)
    {
        VideoEngineCache cache;
        cache.setVideoFile (VideoFile ("bench", file, "hd"));
        int answered = 0;
        for (int frame = 100; frame < 200; ++frame)
            cache.requestFrameIndex (frame, 25.0, [&] (const juce::Image&) { ++answered; });
        pumpUntil ([&] { return answered == 100; });
    }
}
BENCHMARK (ConsecutiveStills)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();

//==============================================================================
void StripLayout (benchmark::State& state)
{
    Edit edit;
    auto& editState = edit.getEditState();
    editState.setFrameRate (25.0f);
    editState.setProjectSampleRate (48000.0);
    AddVideoToProjectCommand add (edit);
    add.run ({folder().getChildFile ("absent.mp4"), "Long", 5000, 0});
    for (int cut = 1; cut < 500; ++cut)
    {
        editState.setCursorSample ((int64_t) cut * 10 * 1920);
        CreateVideoCutAtCursorAction::run (edit);
    }
    editState.setSamplesPerPixel (4096.0); // 5000 frames in about 2350 pixels
    SelectionManager selection (edit);
    VideoComponents::ShotPanel panel (edit, selection, 200, {}, {}, {});
    panel.setBounds (0, 0, 2600, 60);
    for (auto _ : state)
        panel.refreshShotLayout();
    state.counters["bands"] = (double) panel.getLayouts().size();
}
BENCHMARK (StripLayout)->Unit (benchmark::kMillisecond);

//==============================================================================
void Probe2h (benchmark::State& state)
{
    testmedia::Spec spec;
    spec.width = 16;
    spec.height = 16;
    spec.frames = 25 * 7200;
    const auto file = media ("two-hours.mp4", spec);
    for (auto _ : state)
        benchmark::DoNotOptimize (VideoFileMetadataReader::probe (file, 25.0));
    state.counters["frames"] = (double) VideoFileMetadataReader::probe (file, 25.0).value_or (VideoFileMetadataReader::Metadata {}).durationFrames;
}
BENCHMARK (Probe2h)->Unit (benchmark::kMillisecond)->Iterations (20);
} // namespace

namespace
{
//==============================================================================
// ReaderFill: from play to a full buffer of 20 frames at 1080p (decode, conversion and
// bookkeeping of the reader thread); frames_per_second of filling.
void ReaderFill (benchmark::State& state)
{
    const auto file = hd (25);
    double totalMs = 0.0;
    for (auto _ : state)
    {
        VideoBackend_FFmpeg backend;
        backend.loadFile (file);
        backend.setFrameRate (25.0);
        backend.setPlayheadFrame (50);
        const auto start = Clock::now();
        backend.play();
        while (backend.getLastFrameIndex() < 69 && msSince (start) < 10000.0)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        totalMs += msSince (start);
        backend.stop();
    }
    state.counters["fill_fps"] = 20.0 * (double) state.iterations() / (totalMs / 1000.0);
}
BENCHMARK (ReaderFill)->Iterations (5)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
