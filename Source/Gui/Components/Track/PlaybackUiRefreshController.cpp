/*
 * Runs a message-thread timer and passes each tick to the registered listeners in order. The timer
 * callback goes through one calling loop, whose index is a member so that a removal during the
 * tick can correct it. With timing on, the same loop also measures each call into a table keyed by
 * class name, which is logged by descending total and emptied once a period has passed.
 */
#include "Gui/Components/Track/PlaybackUiRefreshController.h"

#include "Debug/DebugSwitches.h"
#include "Model/EditState.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <iterator>
#include <typeinfo>
#include <vector>

namespace
{
double refreshClockSecondsNow()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}
} // namespace

PlaybackUiRefreshController::PlaybackUiRefreshController (EditState& editState, int hz)
    : PlaybackUiRefreshController (editState, hz, isListenerTimingEnabled(), refreshClockSecondsNow)
{
}

PlaybackUiRefreshController::PlaybackUiRefreshController (EditState& editState, int hz, bool timing, Clock clockIn)
    : tickRateHz (hz > 0 ? hz : 30), listenerTiming (timing), clock (std::move (clockIn))
{
    if (! clock)
        clock = refreshClockSecondsNow;

    // Created last because it may start the timer, and a tick needs the rate, the timing mode and
    // the clock in place. At 30 Hz the integer division gives an interval of 33 ms.
    timerBinding = std::make_unique<DebugTimerBinding> (
        editState.getDebugTimersRoot(), "PlaybackUiRefreshController",
        DebugTimerBinding::switching (*this, 1000 / tickRateHz),
        true);
}

PlaybackUiRefreshController::~PlaybackUiRefreshController()
{
    stopTimer();
}

void PlaybackUiRefreshController::addListener (Listener* listener)
{
    if (listener == nullptr || std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
        return;
    listeners.push_back (listener);
}

void PlaybackUiRefreshController::removeListener (Listener* listener)
{
    const auto it = std::find (listeners.begin(), listeners.end(), listener);
    if (it == listeners.end())
        return;
    // Taken before the erase, which invalidates the iterator. If listener 2 is being called and
    // listener 0 goes, the calling index drops to 1 and the loop's increment returns it to 2,
    // where the old listener 3 now stands. Outside a tick the calling index is -1, so it stays
    // unchanged.
    const auto index = (int) std::distance (listeners.begin(), it);
    listeners.erase (it);
    // Keep the running tick on the next listener to call.
    if (index <= callingIndex)
        --callingIndex;
}

template <typename Call>
void PlaybackUiRefreshController::callListeners (Call&& call)
{
    jassert (callingIndex < 0); // a tick never runs inside another
    // The size is read again on each pass, so a listener added during the tick is still called in
    // it.
    for (callingIndex = 0; callingIndex < (int) listeners.size(); ++callingIndex)
        call (*listeners[(size_t) callingIndex]);
    callingIndex = -1;
}

bool PlaybackUiRefreshController::isListenerTimingEnabled()
{
    // Read once: a tick without timing must not look at the environment.
    static const bool enabled = Debug::readEnvironmentSwitch ("DEBUG_PLAYBACK_UI_REFRESH_TIMING");
    return enabled;
}

void PlaybackUiRefreshController::timerCallback()
{
    const auto deltaSeconds = 1.0f / (float) tickRateHz;

    if (! listenerTiming)
    {
        callListeners ([deltaSeconds] (Listener& l) { l.playbackUiRefreshTick (deltaSeconds); });
        return;
    }

    // The period starts before the first measured tick, so that tick's own cost falls inside it.
    if (! (lastTimingFlushSeconds > 0.0))
        lastTimingFlushSeconds = clock();

    callListeners (
        [this, deltaSeconds] (Listener& l)
        {
            // Taken before the tick, so that the name lookup is not measured and the listener is
            // not touched after its call.
            const auto name = getListenerName (l);
            const auto before = clock();
            l.playbackUiRefreshTick (deltaSeconds);
            recordListenerTiming (name, clock() - before);
        });
    flushListenerTimingsIfNeeded();
}

void PlaybackUiRefreshController::recordListenerTiming (const juce::String& name, double seconds)
{
    auto& stats = timings[name];
    ++stats.count;
    stats.totalSeconds += seconds;
    stats.maxSeconds = std::max (stats.maxSeconds, seconds);
}

void PlaybackUiRefreshController::flushListenerTimingsIfNeeded()
{
    if (timings.empty())
        return;

    const auto now = clock();
    if (! (lastTimingFlushSeconds > 0.0))
    {
        lastTimingFlushSeconds = now;
        return;
    }
    // With the last flush at 10.0 s, a call at 11.9 keeps collecting and one at 12.0 writes.
    if (now - lastTimingFlushSeconds < 2.0)
        return;

    std::vector<std::pair<juce::String, ListenerTimingStats>> entries (timings.begin(), timings.end());
    std::sort (entries.begin(), entries.end(),
               [] (const auto& a, const auto& b) { return a.second.totalSeconds > b.second.totalSeconds; });

    for (const auto& [name, stats] : entries)
    {
        const auto totalMs = stats.totalSeconds * 1000.0;
        const auto averageMs = stats.count <= 0 ? 0.0 : totalMs / stats.count;
        juce::Logger::writeToLog ("[PlaybackUiRefreshTiming] listener=" + name + " count=" + juce::String (stats.count)
                                  + " totalMs=" + juce::String (totalMs, 3) + " avgMs=" + juce::String (averageMs, 3)
                                  + " maxMs=" + juce::String (stats.maxSeconds * 1000.0, 3));
    }

    timings.clear();
    lastTimingFlushSeconds = now;
}

juce::String PlaybackUiRefreshController::getListenerName (const Listener& listener)
{
    const char* raw = typeid (listener).name();
    int status = -1;
    char* demangled = abi::__cxa_demangle (raw, nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr)
    {
        std::free (demangled);
        return juce::String (raw);
    }

    // The demangler's buffer comes from malloc and belongs to the caller, so the text is copied
    // before the buffer is freed.
    juce::String name (demangled);
    std::free (demangled);
    // The text after the last separator is kept: app::ui::Meter becomes Meter.
    const auto lastSeparator = name.lastIndexOf ("::");
    return lastSeparator < 0 ? name : name.substring (lastSeparator + 2);
}
