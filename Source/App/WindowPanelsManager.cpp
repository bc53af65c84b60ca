/*
 * Creates the tool windows on demand and switches them between hidden, shown and brought to the
 * front. Four of them share one builder and stay alive once made, so their toggles differ mainly
 * in the content they create. The File manager is set up separately, because its keys are routed
 * through its content and a raw key filter, and because closing it destroys it. The keyboard
 * return target also decides on which display a new window appears, so it should be set before the
 * first toggle.
 */
#include "App/WindowPanelsManager.h"

#include "Audio/PluginCatalog.h"
#include "Gui/Windows/DeviceConfigurationWindowContent.h"
#include "Gui/Windows/ImportClipsWindowContent.h"
#include "Gui/Windows/OfflineProcessorWindowContent.h"
#include "Gui/Windows/ProjectSettingsWindowContent.h"
#include "Gui/Windows/UserPreferencesWindowContent.h"
#include "Platform/Windows/WindowStacking.h"

namespace
{
namespace toolwindows
{
    const juce::Colour background {0xff0d0b0e};
    // Leaves growth of the File manager practically unlimited; its lower limit is the one that
    // matters.
    constexpr int maximumSize = 100000;

    /** Centres the window at that size on the user area of the display the main window (the
        window of that content) lies on most: the user works there, whichever display is the
        primary one. On the primary display without a main window. */
    void centreWhereTheMainWindowIs (WindowPanel& window, int width, int height, const juce::Component* mainContent)
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        // The target is only the content, so its top-level component stands for the main window.
        // One that is not on the desktop has no useful screen position, and the primary display is
        // used instead.
        const auto* main = mainContent != nullptr ? mainContent->getTopLevelComponent() : nullptr;
        const auto* display = main != nullptr && main->isOnDesktop()
                                  ? displays.getDisplayForRect (main->getScreenBounds())
                                  : displays.getPrimaryDisplay();
        // With no display known there is no user area to centre on, so the framework's own
        // centring has to do.
        if (display == nullptr)
        {
            window.centreWithSize (width, height);
            return;
        }
        // A 480 by 500 window on a user area of 1920 by 1040 at the origin gets the centre (960,
        // 520), so its top left corner lies at (720, 270).
        window.setBounds (juce::Rectangle<int> (width, height).withCentre (display->userArea.getCentre()));
    }

    /** Builds a kept window: content, on-top state, centred at its size where the main window
        is, keys to the key function, the close button hiding it. */
    template <typename Window, typename Content>
    std::unique_ptr<Window> makeKeptWindow (const juce::String& title, std::unique_ptr<Content> content, int width,
                                            int height, const juce::Component* mainContent,
                                            WindowPanelsManager::KeyFunction forwardKey)
    {
        auto window = std::make_unique<Window> (title, background);
        // The window takes ownership of the content here. Its size at this point is provisional,
        // as the centring below sets the final bounds.
        window->setContentOwned (content.release(), true);
        window->setAlwaysOnTop (window->shouldStayOnTop());
        centreWhereTheMainWindowIs (*window, width, height, mainContent);
        // The key function is stored once, when the window is built. An empty one reports the key
        // as unhandled.
        window->setOnUnhandledKeyPress ([forwardKey = std::move (forwardKey)] (const juce::KeyPress& key)
                                        { return forwardKey ? forwardKey (key) : false; });
        // The unique_ptr moves out to the caller, so the callback captures the plain pointer,
        // which the move leaves unchanged.
        auto* raw = window.get();
        window->setOnCloseRequested ([raw] { raw->setVisible (false); });
        return window;
    }

    /** A window's key: hides the window the user sees; shows a hidden one, and brings one
        that shows but lies under another window to the front, with the keys. */
    void toggleVisible (WindowPanel& window)
    {
        // Visible alone is not enough: a window covered by another is still visible, and hiding it
        // would be the opposite of what the user wants.
        if (window.isVisible() && platform::isSeen (window))
        {
            window.setVisible (false);
            return;
        }
        // Comes before the raise, because a hidden window cannot take the keyboard. For a covered
        // window it changes nothing and the next line does the work.
        window.setVisible (true);
        platform::bringUpForTheUser (window);
    }

    // The pointer is null until the window's first toggle, so closing one that was never opened
    // does nothing.
    void hide (WindowPanel* window)
    {
        if (window != nullptr)
            window->setVisible (false);
    }
} // namespace toolwindows
} // namespace

WindowPanelsManager::~WindowPanelsManager()
{
    deviceConfigurationWindow.reset();
    projectSettingsWindow.reset();
    userPreferencesWindow.reset();
    offlineProcessorWindow.reset();
    // The filter's callback uses the content that the File manager window owns, so the filter must
    // go before the window.
    importClipsKeyFilter.reset();
    importClipsWindow.reset();
}

const std::array<juce::KeyPress, 5>& WindowPanelsManager::getReservedImportClipsKeys()
{
    // The text character 0 makes a comparison ignore what the key typed, so Alt with a letter
    // matches even where the keyboard layout produces a symbol for it.
    static const std::array<juce::KeyPress, 5> keys {
        juce::KeyPress ('i', juce::ModifierKeys::altModifier, 0),
        juce::KeyPress ('o', juce::ModifierKeys::altModifier, 0),
        juce::KeyPress ('x', juce::ModifierKeys::altModifier, 0), juce::KeyPress ('m', juce::ModifierKeys(), 0),
        juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys(), 0)};
    return keys;
}

bool WindowPanelsManager::routeImportClipsKey (ImportClipsWindowContent& content, const KeyFunction& forwardKey,
                                               const juce::KeyPress& key)
{
    // The content has first claim, and the reserved keys are checked before forwarding. A plain M
    // that the content declines therefore ends here as handled, while a declined key outside the
    // list goes on to the key function.
    if (content.handleWindowShortcut (key))
        return true;
    for (const auto& reserved : getReservedImportClipsKeys())
        if (key == reserved)
            return true;
    return forwardKey ? forwardKey (key) : false;
}

bool WindowPanelsManager::routeImportClipsRawKey (ImportClipsWindowContent& content, const platform::RawKeyEvent& event)
{
    // False lets the event continue on its normal way, where it can still arrive at
    // routeImportClipsKey as an ordinary key press.
    if (! event.altDown)
        return false;
    if (event.keyCode != 'i' && event.keyCode != 'o' && event.keyCode != 'x')
        return false;
    if (event.repeat)
        return true;
    // The result is ignored on purpose of the rule for reserved keys: the event is consumed even
    // when the content has no use for it.
    content.handleWindowShortcut (juce::KeyPress (event.keyCode, juce::ModifierKeys::altModifier, 0));
    return true;
}

void WindowPanelsManager::toggleImportClipsWindow (Edit& edit, juce::AudioDeviceManager* deviceManager,
                                                   KeyFunction forwardKey)
{
    // An existing window is only toggled; the edit, device manager and key function passed in are
    // then not used.
    if (importClipsWindow != nullptr)
    {
        // Hidden by its key, it keeps what it browsed and showed: only its audition stops.
        if (importClipsWindow->isVisible() && platform::isSeen (*importClipsWindow))
            if (auto* content = dynamic_cast<ImportClipsWindowContent*> (importClipsWindow->getContentComponent()))
                content->getExtractor().getPreviewPlayer().stop();
        toolwindows::toggleVisible (*importClipsWindow);
        return;
    }

    auto window = std::make_unique<ImportClipsWindowPanel> ("File manager", toolwindows::background);
    // The next line gives the content to the window. The plain pointer stays in use for the key
    // callbacks and the preferred size, and is valid as long as the window keeps this content.
    auto* content = new ImportClipsWindowContent (edit, deviceManager);
    window->setContentOwned (content, true);
    window->setAlwaysOnTop (window->shouldStayOnTop());
    window->setOnUnhandledKeyPress ([content, forwardKey = std::move (forwardKey)] (const juce::KeyPress& key)
                                    { return routeImportClipsKey (*content, forwardKey, key); });
    const int width = content->getPreferredWidth();
    const int height = content->getPreferredHeight();
    // The preferred size is both the opening size and the smallest the user can shrink the window
    // to.
    window->setResizeLimits (width, height, toolwindows::maximumSize, toolwindows::maximumSize);
    toolwindows::centreWhereTheMainWindowIs (*window, width, height, keyboardReturnTarget.getComponent());
    window->setOnCloseRequested ([this] { closeImportClipsWindow(); });
    window->setKeyboardReturnTarget (keyboardReturnTarget.getComponent());
    window->setVisible (true);
    platform::bringUpForTheUser (*window);
    importClipsKeyFilter = std::make_unique<platform::LocalKeyEventFilter> (
        *window, [content] (const platform::RawKeyEvent& event) { return routeImportClipsRawKey (*content, event); });
    // Moving the unique_ptr does not move the window itself, so the references held by the filter
    // and the callbacks still fit.
    importClipsWindow = std::move (window);
}

void WindowPanelsManager::closeImportClipsWindow()
{
    // Makes a second close, or one before the first toggle, do nothing.
    if (importClipsWindow == nullptr)
        return;
    // From here no raw key can reach the content that is about to be destroyed. The null pointer
    // left at the end makes the next toggle build a new window.
    importClipsKeyFilter.reset();
    importClipsWindow->setVisible (false);
    importClipsWindow.reset();
}

void WindowPanelsManager::toggleOfflineProcessorWindow (Edit& edit, ProjectAudioService& projectAudio,
                                                        PluginEditorWindowsManager& pluginEditors,
                                                        SelectionManager& selection,
                                                        juce::AudioDeviceManager* deviceManager, KeyFunction forwardKey)
{
    // The arguments matter only for this first build. Later calls keep the existing content and
    // key function, whatever they pass in.
    if (offlineProcessorWindow == nullptr)
        offlineProcessorWindow = toolwindows::makeKeptWindow<OfflineProcessorWindowPanel> (
            "Offline Processor",
            std::make_unique<OfflineProcessorWindowContent> (edit, projectAudio, pluginEditors, selection,
                                                             deviceManager),
            480, 500, keyboardReturnTarget.getComponent(), std::move (forwardKey));
    // Renewed at each toggle, so a return target that changed since the window was built still
    // reaches it.
    offlineProcessorWindow->setKeyboardReturnTarget (keyboardReturnTarget.getComponent());
    toolwindows::toggleVisible (*offlineProcessorWindow);
}

void WindowPanelsManager::toggleUserPreferencesWindow (UserPreferences& preferences, KeyFunction forwardKey)
{
    if (userPreferencesWindow == nullptr)
    {
        auto content = std::make_unique<UserPreferencesWindowContent> (preferences, PluginCatalog::getShared());
        // Read before the content is moved into the window, since the move leaves this pointer
        // null.
        const int width = content->getPreferredWidth(), height = content->getPreferredHeight();
        userPreferencesWindow = toolwindows::makeKeptWindow<UserPreferencesWindowPanel> (
            "User Preferences", std::move (content), width, height, keyboardReturnTarget.getComponent(),
            std::move (forwardKey));
    }
    userPreferencesWindow->setKeyboardReturnTarget (keyboardReturnTarget.getComponent());
    toolwindows::toggleVisible (*userPreferencesWindow);
}

void WindowPanelsManager::toggleProjectSettingsWindow (ProjectSettings& settings, KeyFunction forwardKey)
{
    if (projectSettingsWindow == nullptr)
    {
        auto content = std::make_unique<ProjectSettingsWindowContent> (settings);
        // Kept in locals because the call below moves the content away, and the order in which
        // arguments are evaluated should not matter.
        const int width = content->getPreferredWidth(), height = content->getPreferredHeight();
        projectSettingsWindow = toolwindows::makeKeptWindow<ProjectSettingsWindowPanel> (
            "Project Settings", std::move (content), width, height, keyboardReturnTarget.getComponent(),
            std::move (forwardKey));
    }
    projectSettingsWindow->setKeyboardReturnTarget (keyboardReturnTarget.getComponent());
    toolwindows::toggleVisible (*projectSettingsWindow);
}

void WindowPanelsManager::toggleDeviceConfigurationWindow (DeviceSettings& settings,
                                                           juce::AudioDeviceManager* deviceManager,
                                                           KeyFunction forwardKey)
{
    // True until the first toggle only, since closing this window hides it and leaves the pointer
    // set.
    if (deviceConfigurationWindow == nullptr)
    {
        auto content = std::make_unique<DeviceConfigurationWindowContent> (settings, deviceManager);
        const int width = content->getPreferredWidth(), height = content->getPreferredHeight();
        deviceConfigurationWindow = toolwindows::makeKeptWindow<DeviceConfigurationWindowPanel> (
            "Device Configuration", std::move (content), width, height, keyboardReturnTarget.getComponent(),
            std::move (forwardKey));
    }
    deviceConfigurationWindow->setKeyboardReturnTarget (keyboardReturnTarget.getComponent());
    toolwindows::toggleVisible (*deviceConfigurationWindow);
}

void WindowPanelsManager::closeOfflineProcessorWindow()
{
    toolwindows::hide (offlineProcessorWindow.get());
}
void WindowPanelsManager::closeUserPreferencesWindow()
{
    toolwindows::hide (userPreferencesWindow.get());
}
void WindowPanelsManager::closeProjectSettingsWindow()
{
    toolwindows::hide (projectSettingsWindow.get());
}
// The next toggle finds the window still there, skips the build and shows the same content again.
void WindowPanelsManager::closeDeviceConfigurationWindow()
{
    toolwindows::hide (deviceConfigurationWindow.get());
}
