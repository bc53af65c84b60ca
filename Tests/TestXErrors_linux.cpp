// JUCE's X11 declarations come with the X headers; the shared precompiled header has
// already included the module without them, so this file is compiled on its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "TestXErrors.h"

#include <poll.h>

namespace test
{
// The framework installs its X error handler, which ignores errors, in a standalone
// application only; Xlib's default ends the process. Test processes share one display
// and their windows come and go: a window query that names another process's window just
// as it goes must not end this one, as it would not end the application.
void ignoreXErrorsAsTheApplicationDoes()
{
    // Xlib's functions are bound when the window system is made; before that the handler
    // would go to a stand-in that does nothing.
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return;
    juce::X11Symbols::getInstance()->xSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
}

void askAboutAWindowThatDoesNotExist()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;
    auto& x = *juce::X11Symbols::getInstance();
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    // A resource id no client has made: the server answers BadWindow.
    if (x.xQueryTree (display, (::Window) 0x7ffffff0, &root, &parent, &children, &count) != 0 && children != nullptr)
        x.xFree (children);
    x.xSync (display, False);
}

bool displayConnectionHasUnreadInput()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    pollfd connection {juce::X11Symbols::getInstance()->xConnectionNumber (display), POLLIN, 0};
    return ::poll (&connection, 1, 0) > 0 && (connection.revents & POLLIN) != 0;
}
} // namespace test
