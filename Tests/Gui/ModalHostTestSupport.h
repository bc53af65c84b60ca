#pragma once

#include "Gui/Components/Common/ui/AlertQueue.h"
#include "Gui/Components/Common/ui/IModalPanelHost.h"

// What the test doubles of a call-out host share with the application's hosts. Message
// thread.

namespace guitest
{
/** A call-out host double's listeners, and its posted messages in the queue the
    application's hosts use, so that they wait for the double to be idle as they do there. The
    double shows and keeps the panel itself, and calls panelClosed once a panel that asked
    to close has left it. */
class ModalHostDouble : public IModalPanelHost
{
public:
    void postMessage (MessageCallOut::Config message) override { messages.post (std::move (message)); }
    void addListener (Listener* listener) override { listeners.add (listener); }
    void removeListener (Listener* listener) override { listeners.remove (listener); }

protected:
    void panelClosed (ModalPanel& panel)
    {
        listeners.call ([&panel] (Listener& listener) { listener.modalPanelClosed (panel); });
    }

private:
    juce::ListenerList<Listener> listeners;
    AlertQueue messages {*this};
};
} // namespace guitest
