#pragma once

#include <memory>

class ModalPanel;

/** Where a panel of the interface shows a modal panel over its window: the main window's
    call-out layer (the application shell implements it), or a test's stand-in. The panels
    sit below the shell and reach it only through this face.

    Message thread only.
*/
class IModalPanelHost
{
public:
    virtual ~IModalPanelHost() = default;

    /** Shows the panel, replacing one already shown, and owns it until it closes. */
    virtual void showModalPanel (std::unique_ptr<ModalPanel> panel) = 0;
};
