#include "Platform/WindowEventQueueDrain.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** Empty main window; the application shell replaces it. */
class MainWindow final : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& name)
        : DocumentWindow (name, juce::Colours::black, DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setResizable (true, true);
        centreWithSize (1280, 800);
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};
} // namespace

class BrindlemoorApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JUCE_APPLICATION_NAME_STRING; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        windowEvents = std::make_unique<platform::WindowEventQueueDrain>();
        mainWindow = std::make_unique<MainWindow> (getApplicationName());
    }

    void shutdown() override
    {
        mainWindow.reset();
        windowEvents.reset();
    }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<platform::WindowEventQueueDrain> windowEvents;
    std::unique_ptr<MainWindow> mainWindow;
};

START_JUCE_APPLICATION (BrindlemoorApplication)
