#include "Gui/Windows/ProjectManagerWindow.h"

#include "Platform/DefaultKeyMap.h"
#include "Platform/Windows/WindowShowing.h"

ProjectManagerWindow::ProjectManagerWindow (std::function<void (ProjectSettingsDto)> onCreate,
                                            std::function<void (juce::File)> onOpen, std::function<void()> onClose)
    : juce::DocumentWindow (
          "Brindlemoor",
          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
          juce::DocumentWindow::closeButton, false),
      closeCallback (std::move (onClose))
{
    // Off the desktop until its size and place are set: on the desktop, each of the next two
    // calls would re-create the native window and show it at the framework's first size,
    // 128 x 128 at the screen's top left, and a window manager that framed it there could keep
    // it there when the real size followed.
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    // Keys belong to the fields: a window that took the focus on every click elsewhere (a
    // button, the sidebar) would take it from the field being typed in, and a chooser or
    // the next key would find no field to return to. Keys no field takes still reach the
    // window.
    setWantsKeyboardFocus (false);

    // The callbacks are copied into each queued call, so the owner deleting this window
    // from one of them destroys nothing that is still running.
    if (onCreate)
        content.onCreate = [this, create = std::move (onCreate)] (ProjectSettingsDto dto)
        { deliverLater ([create, dto = std::move (dto)] { create (dto); }); };
    if (onOpen)
        content.onOpen = [this, open = std::move (onOpen)] (juce::File file)
        { deliverLater ([open, file = std::move (file)] { open (file); }); };

    setContentNonOwned (&content, true);
    centreWithSize (getWidth(), getHeight());
    platform::showWindowAtItsBounds (*this, [this] { setVisible (true); });
}

ProjectManagerWindow::~ProjectManagerWindow()
{
    clearContentComponent();
}

void ProjectManagerWindow::closeButtonPressed()
{
    if (closeCallback)
        deliverLater ([close = closeCallback] { close(); });
}

bool ProjectManagerWindow::keyPressed (const juce::KeyPress& key)
{
    if (quitCallback && key == platform::toPlatformKeyPress (platform::bindingCommand, 'q'))
    {
        deliverLater ([quit = quitCallback] { quit(); });
        return true;
    }
    return juce::DocumentWindow::keyPressed (key);
}

void ProjectManagerWindow::deliverLater (std::function<void()> call)
{
    juce::Component::SafePointer<ProjectManagerWindow> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis, call = std::move (call)]
        {
            if (safeThis != nullptr)
                call();
        });
}
