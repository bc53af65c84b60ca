#pragma once

#include <memory>

class ModalPanel;

/** Whatever shows one modal panel at a time over its area and owns it until it closes: the
    main window's call-out host, or a tool window's local layer. Panels of the interface
    are shown through it without knowing which. Message thread only. */
class IModalPanelHost
{
public:
    virtual ~IModalPanelHost() = default;

    /** Shows the panel, replacing one already shown, and owns it until it asks to close. */
    virtual void showModalPanel (std::unique_ptr<ModalPanel> panel) = 0;
};
