#pragma once

#include "Gui/Windows/ProjectManagerComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The window the program opens on when no project is named at start-up: "New Project" and
// "Open Project". It creates and opens nothing itself; it reports to its owner, which
// deletes it once a project starts or the window is closed.
//
// Every callback is delivered through the message queue, after the click, key or file
// chooser that caused it has returned: the owner may delete the window from any of them.
// A callback still queued when the window is deleted is dropped. Message thread only.

class ProjectManagerWindow : public juce::DocumentWindow
{
public:
    ProjectManagerWindow (std::function<void (ProjectSettingsDto)> onCreate, std::function<void (juce::File)> onOpen,
                          std::function<void()> onClose);
    ~ProjectManagerWindow() override;

    /** Reports the close request; the window neither hides nor deletes itself. */
    void closeButtonPressed() override;

    /** Called when the quit key (Ctrl+Q here, as in the main window) is pressed in this
        window; through the message queue like every callback. */
    void setOnQuitRequested (std::function<void()> callback) { quitCallback = std::move (callback); }

    /** The quit key reports a quit request; other keys are the framework's. */
    bool keyPressed (const juce::KeyPress& key) override;

    ProjectManagerComponent& getProjectManagerComponent() noexcept { return content; }

private:
    /** Runs the call from the message queue unless this window is gone by then. */
    void deliverLater (std::function<void()> call);

    ProjectManagerComponent content;
    std::function<void()> closeCallback;
    std::function<void()> quitCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectManagerWindow)
};
