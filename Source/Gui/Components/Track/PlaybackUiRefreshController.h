#pragma once

#include "Debug/DebugTimerBinding.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class EditState;

/** The one clock of everything in the window that follows playback (playhead, cursor follow,
    meters, timecode): a message-thread timer that calls every registered listener on each
    tick with the tick's nominal duration.

    With DEBUG_PLAYBACK_UI_REFRESH_TIMING on it also times each listener and writes a summary
    through the framework's logger every 2 seconds, so that a slow listener (which delays all
    the others) can be found.

    Message thread only: the timer, the listener calls and registration. Every listener must
    unregister before the controller is deleted. */
class PlaybackUiRefreshController : private juce::Timer
{
public:
    /** One view that follows playback. Inherit privately and register in the constructor;
        unregister first thing in the destructor. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Called once per tick with 1 / rate seconds. */
        virtual void playbackUiRefreshTick (float deltaSeconds) = 0;
    };

    /** The time source of the timing log, in seconds. */
    using Clock = std::function<double()>;

    /** Ticks at hz (30 for hz <= 0); the timer runs as the "PlaybackUiRefreshController"
        debug timer switch says (from construction unless the timer switches are on). The
        timing mode is DEBUG_PLAYBACK_UI_REFRESH_TIMING. */
    PlaybackUiRefreshController (EditState& editState, int hz);

    /** The same with the timing mode and its clock given, so that the log can be followed
        without waiting on real time. */
    PlaybackUiRefreshController (EditState& editState, int hz, bool listenerTiming, Clock clock);

    ~PlaybackUiRefreshController() override;

    /** Appends the listener; null and listeners already present are ignored. */
    void addListener (Listener* listener);
    /** Removes it; safe during a tick (the removed listener is not called again). */
    void removeListener (Listener* listener);

    /** The tick (the timer's callback): every listener in the order added, timed in the
        timing mode. */
    void timerCallback() override;

    /** The tick rate in Hz. */
    int getTickRateHz() const noexcept { return tickRateHz; }

    /** DEBUG_PLAYBACK_UI_REFRESH_TIMING is "1", "true", "yes" or "on" in any case; read on
        the first call and kept for the life of the process. */
    static bool isListenerTimingEnabled();

    /** Adds one measurement to the name's entry. */
    void recordListenerTiming (const juce::String& name, double seconds);

    /** Writes the summary when 2 seconds have passed since the last one (the first call
        only starts the period), largest total first, then empties the table. */
    void flushListenerTimingsIfNeeded();

private:
    //==============================================================================
    struct ListenerTimingStats
    {
        int count = 0;
        double totalSeconds = 0.0;
        double maxSeconds = 0.0;
    };

    struct StringHash
    {
        size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hash(); }
    };

    /** The listener's most derived class name, without namespaces. */
    static juce::String getListenerName (const Listener& listener);

    /** Calls every listener in the order added; a listener removed meanwhile (itself or
        another) is skipped and the rest still run once. */
    template <typename Call>
    void callListeners (Call&& call);

    int tickRateHz;
    // Not a juce::ListenerList: this framework version calls those last-added first, and
    // the listeners run in the order they registered.
    std::vector<Listener*> listeners;
    /** Index of the listener being called during a tick, -1 outside one. */
    int callingIndex = -1;
    std::unique_ptr<DebugTimerBinding> timerBinding;
    std::unordered_map<juce::String, ListenerTimingStats, StringHash> timings;
    double lastTimingFlushSeconds = 0.0;
    bool listenerTiming;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaybackUiRefreshController)
};
