#include "BenchmarkFiles.h"

#include "App/BrindlemoorApplication.h"
#include "App/MainComponent.h"
#include "Audio/Transport.h"
#include "Editing/VideoCommands.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Persistence/Session.h"
#include "Video/TestMedia.h"
#include "Video/VideoBackend_FFmpeg.h"
#include "Video/Views/VideoRenderer.h"
#include "Video/Views/VideoView.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <sys/resource.h>

// The application's first play of a mounted video, as a person meets it: the program's own
// application object opens a project with a 1080p H.264 video (24 fps, a keyframe every
// second), its main window and video window show, the person waits two seconds, puts the
// cursor at 5 s and plays. Timed from the play command to the video window's first picture
// from the reader at the play position (the still shown before is not it), with the view's
// own 60 Hz ticks in between, as the user sees it. Goal: 50 ms, the video engine's play-start
// goal. Also reports whether the reader had readied the file before the play (primed, and
// the opening frames it decoded) and the fresh memory pages the play start took (page_faults,
// a count the machine's load does not change). One play per process: run the binary once per
// figure.
//
// Needs an X display and a JACK server (for example the dummy driver):
//   jackd -n bench -S -d dummy -r 48000 -p 512 &
//   export JACK_DEFAULT_SERVER=bench
//   taskset -c 2-3 xvfb-run -a build/release/Benchmarks/AppBenchmarks --benchmark_filter=FirstPlayStart

namespace
{
using Clock = std::chrono::steady_clock;

class VideoApplication final : public BrindlemoorApplication
{
protected:
    void quitProcess() override {}
};

/** Page faults the process has taken so far that needed no read (fresh or shared pages). */
long minorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void pumpFor (std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

template <typename Type>
Type* findOnDesktop (juce::Component& component)
{
    if (auto* found = dynamic_cast<Type*> (&component))
        return found;
    for (auto* child : component.getChildren())
        if (auto* found = findOnDesktop<Type> (*child))
            return found;
    return nullptr;
}

VideoView* findVideoView()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* view = findOnDesktop<VideoView> (*desktop.getComponent (i)))
            return view;
    return nullptr;
}

/** A saved project with the video mounted at the timeline's start; its ".bmk", or an empty
    file when something failed. */
juce::File projectWithVideo (const juce::File& folder, const juce::File& video)
{
    Session session;
    session.initEmpty();
    session.setProjectDirectory (folder.getChildFile ("Reel"));
    auto& edit = session.getEdit();
    edit.getEditState().getProjectSettings().setProjectName ("Reel");
    if (! AddVideoToProjectCommand (edit).run ({video, "Reel 1", 24 * 12, 0}) || ! session.save())
        return {};
    const auto manifest = session.getExportDirectory().getChildFile ("brindlemoor.manifest.json");
    const auto bmk = manifest.getSiblingFile ("Reel.bmk");
    return manifest.copyFileTo (bmk) ? bmk : juce::File();
}

void BM_ApplicationFirstPlayStartPicture (benchmark::State& state)
{
    bool owned = false;
    const auto media = benchsupport::mediaFolder ("app-video-bench", owned);
    const auto video = media.getChildFile ("hd-24.mp4");
    const auto project = (video.existsAsFile() || testmedia::writeVideo (video, testmedia::h264 (1920, 1080, 24, 24, 24 * 12)))
                             ? projectWithVideo (benchsupport::makeTemporaryFolder ("app-video-project"), video)
                             : juce::File();
    if (! project.existsAsFile())
    {
        state.SkipWithError ("the video or its project could not be made");
        return;
    }
    setenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", "JACK", 1);

    constexpr int startFrame = 120;
    for (auto _ : state)
    {
        VideoApplication app;
        app.initialise (project.getFullPathName().quoted());
        while (app.getMainWindow() == nullptr)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        pumpFor (std::chrono::seconds (2));

        auto& content = app.getMainWindow()->getMainComponent();
        auto& edit = content.getEdit();
        auto* view = findVideoView();
        const auto* reader = view != nullptr ? dynamic_cast<const VideoBackend_FFmpeg*> (view->getRenderer().getBackend())
                                             : nullptr;
        if (reader == nullptr || edit.getTransport() == nullptr)
        {
            state.SkipWithError ("no video view with a reader");
            app.shutdown();
            return;
        }
        state.counters["primed"] = reader->isPrimed() ? 1.0 : 0.0;
        state.counters["primed_frames"] = reader->getPrimedFrameCount();

        // The cursor at 5 s, its still on screen: what the picture was before the play.
        edit.getEditState().setCursorSample (startFrame * 2000);
        const auto& renderer = view->getRenderer();
        for (int i = 0; i < 3000 && testmedia::readFrameNumber (renderer.getPicture()) != startFrame; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        pumpFor (std::chrono::milliseconds (300));
        const auto still = renderer.getPicture();

        const auto faultsBefore = minorFaults();
        const auto start = Clock::now();
        content.getCommandManager().invokeDirectly (0x2000, false);
        double ms = 5000.0;
        while (std::chrono::duration<double, std::milli> (Clock::now() - start).count() < 5000.0)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            const auto& picture = renderer.getPicture();
            if (! (picture == still) && testmedia::readFrameNumber (picture).value_or (-1) >= startFrame)
            {
                ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
                break;
            }
        }
        state.counters["first_ms"] = ms;
        state.counters["page_faults"] = (double) (minorFaults() - faultsBefore);
        state.counters["playing"] = edit.getTransport()->playing.load() ? 1.0 : 0.0;
        content.getCommandManager().invokeDirectly (0x2000, false);
        pumpFor (std::chrono::milliseconds (300));
        app.shutdown();
    }
    if (owned)
        media.deleteRecursively();
}
BENCHMARK (BM_ApplicationFirstPlayStartPicture)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
} // namespace
