#pragma once

#include "Gui/Components/Common/ui/MessageCallOut.h"

#include <memory>

class ModalPanel;

/** Whatever shows one modal panel at a time over its area and owns it until it closes: the
    main window's call-out host, or a tool window's local layer. Panels of the interface
    are shown through it without knowing which. Message thread only. */
class IModalPanelHost
{
public:
    /** Told when the shown panel closes by its own close request (any of its buttons, Return
        or Escape, its title bar's close button): the host is idle from then on, until a
        panel is shown again. A panel replaced by another one, or deleted with its host,
        closes without a word. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The panel has left the host and is deleted once every listener has been told; a
            listener may show another panel from here. */
        virtual void modalPanelClosed (ModalPanel& closedPanel) = 0;
    };

    virtual ~IModalPanelHost() = default;

    /** Shows the panel, replacing one already shown (deleted without any of its callbacks),
        and owns it until it asks to close. */
    virtual void showModalPanel (std::unique_ptr<ModalPanel> panel) = 0;

    /** True while a panel is shown. */
    virtual bool hasActivePanel() const = 0;

    /** Says something as an alert (one button) in this host without taking the user's call-out
        from them: the message waits until the host is idle and every message posted before it
        has been answered (AlertQueue). A message another panel replaced shows again once the
        host is idle; it leaves only when its own alert closed by its close request. Never
        shown from inside this call. Answers to the user's own action (a confirmation, a
        call-out the user opened) are shown with showModalPanel instead. */
    virtual void postMessage (MessageCallOut::Config message) = 0;

    /** A listener must be removed before it is destroyed; the host does not own it. */
    virtual void addListener (Listener* listener) = 0;
    virtual void removeListener (Listener* listener) = 0;
};
