#pragma once

#include "Gui/Components/Common/ui/IModalPanelHost.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"

#include <juce_events/juce_events.h>

#include <deque>

/** The messages posted to one call-out host ("Could not save project", "Import clip", what
    the audio device says, why a plug-in was not added...), shown one at a time as alerts
    (one button) in that host, in the order they were posted, and none lost.

    A message is shown only while the host shows nothing: it never replaces a call-out, and
    above all not a conversion's progress. It leaves the queue only when its own alert closed
    by its close request (its button, Return, Escape, its title bar's close button); an alert
    that another call-out replaced stays first and shows again the next time the host is
    idle. So the queue moves on whenever the host goes idle, whichever call-out closed. The
    callbacks a message carries run as the alert's buttons run them.

    Message thread only. The host must outlive the queue.
*/
class AlertQueue final : private IModalPanelHost::Listener, private juce::AsyncUpdater
{
public:
    explicit AlertQueue (IModalPanelHost& host);
    ~AlertQueue() override;

    /** Queues the message; it shows once the ones before it are answered and the host is
        idle (never from inside this call). */
    void post (MessageCallOut::Config message);

    /** Forgets every message not yet answered; the one on screen stays there. */
    void clear();

private:
    //==============================================================================
    void modalPanelClosed (ModalPanel& closedPanel) override;
    void handleAsyncUpdate() override;

    IModalPanelHost& host;
    std::deque<MessageCallOut::Config> waiting;
    /** The alert of the first message while the host shows it. */
    juce::Component::SafePointer<MessageCallOut> shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertQueue)
};
