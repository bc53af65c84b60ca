#pragma once

#include "Audio/IOfflineProcessorListener.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/** Posts an offline job's reports to its listener on the message thread.

    Each posted call checks, when it runs on the message thread, that the listener still
    exists and that the job has not been cancelled; otherwise it does nothing. So a call
    queued by a job never reaches a destroyed listener, and none reaches any listener
    after cancel.

    Construct on the message thread (it takes a weak reference to the listener). The post
    operations and cancel: any thread.
*/
class OfflineJobNotifier
{
public:
    /** Reports go to the listener, which may be null (then nothing is ever posted). */
    explicit OfflineJobNotifier (IOfflineProcessorListener* listener);

    /** Whether a listener was given. */
    bool hasListener() const noexcept { return listenerGiven; }

    void postProgress (float progress) const;
    void postFinished() const;
    void postError (const juce::String& message) const;

    /** From now on no call posted by this notifier, queued or future, reaches the listener. */
    void cancel() noexcept { cancelled->store (true); }

private:
    //==============================================================================
    void post (std::function<void (IOfflineProcessorListener&)> call) const;

    juce::WeakReference<IOfflineProcessorListener> listener;
    bool listenerGiven = false;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>> (false);

    JUCE_DECLARE_NON_COPYABLE (OfflineJobNotifier)
};
