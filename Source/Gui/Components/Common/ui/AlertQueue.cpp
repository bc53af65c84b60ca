#include "Gui/Components/Common/ui/AlertQueue.h"

AlertQueue::AlertQueue (IModalPanelHost& hostToUse) : host (hostToUse)
{
    host.addListener (this);
}

AlertQueue::~AlertQueue()
{
    cancelPendingUpdate();
    host.removeListener (this);
}

void AlertQueue::post (MessageCallOut::Config message)
{
    message.showSecondaryButton = false;
    waiting.push_back (std::move (message));
    // Shown from the message loop: a message posted while a window is being built shows
    // once it is on screen, and one posted from a call-out's callback after that call-out.
    triggerAsyncUpdate();
}

void AlertQueue::clear()
{
    cancelPendingUpdate();
    waiting.clear();
    shown = nullptr;
}

void AlertQueue::modalPanelClosed (ModalPanel& closedPanel)
{
    if (&closedPanel == shown.getComponent())
    {
        // Answered, whichever way: the next message may come.
        shown = nullptr;
        waiting.pop_front();
    }
    if (! waiting.empty())
        triggerAsyncUpdate();
}

void AlertQueue::handleAsyncUpdate()
{
    // A call-out on screen keeps it: the first message waits for the host to be idle again.
    if (waiting.empty() || host.hasActivePanel())
        return;
    auto alert = std::make_unique<MessageCallOut> (waiting.front());
    shown = alert.get();
    host.showModalPanel (std::move (alert));
}
