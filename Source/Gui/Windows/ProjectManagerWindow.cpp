#include "Gui/Windows/ProjectManagerWindow.h"

ProjectManagerWindow::ProjectManagerWindow (std::function<void (ProjectSettingsDto)> onCreate,
                                            std::function<void (juce::File)> onOpen, std::function<void()> onClose)
    : juce::DocumentWindow (
          "Brindlemoor",
          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
          juce::DocumentWindow::closeButton, true),
      closeCallback (std::move (onClose))
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);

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
    setVisible (true);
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
