#include "Audio/OfflineJobNotifier.h"

OfflineJobNotifier::OfflineJobNotifier (IOfflineProcessorListener* l) : listener (l), listenerGiven (l != nullptr) {}

void OfflineJobNotifier::postProgress (float progress) const
{
    post ([progress] (IOfflineProcessorListener& l) { l.onRenderProgress (progress); });
}

void OfflineJobNotifier::postFinished() const
{
    post ([] (IOfflineProcessorListener& l) { l.onRenderFinished(); });
}

void OfflineJobNotifier::postError (const juce::String& message) const
{
    post ([message] (IOfflineProcessorListener& l) { l.onRenderError (message); });
}

void OfflineJobNotifier::post (std::function<void (IOfflineProcessorListener&)> call) const
{
    if (! listenerGiven || cancelled->load())
        return;

    // The weak reference is only dereferenced on the message thread, where the listener
    // lives and dies; copying it here only touches its shared, atomically counted holder.
    juce::MessageManager::callAsync (
        [target = listener, flag = cancelled, call = std::move (call)]() mutable
        {
            if (flag->load())
                return;
            if (auto* l = target.get())
                call (*l);
        });
}
