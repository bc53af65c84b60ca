#include "App/MainComponent.h"

#include "Editing/ClipSelectionManager.h"
#include "Editing/CommandCenter.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Editing/TrackCommandManager.h"
#include "Model/Edit.h"

MainComponent::MainComponent (UserPreferences& preferencesIn, DeviceSettings& deviceSettingsIn, ProjectSettingsDto dtoIn,
                              std::optional<juce::File> projectFile, std::function<void()> openProjectManagerIn)
    : preferences (preferencesIn), deviceSettings (deviceSettingsIn), dto (std::move (dtoIn)),
      openProjectManager (std::move (openProjectManagerIn))
{
    setSize (600, 400);

    if (projectFile.has_value())
    {
        if (! session.initFromFile (*projectFile))
            session.initEmpty();
    }
    else
    {
        if (dto.templateFile.has_value())
            session.initFromTemplate (*dto.templateFile);
        else
            session.initEmpty();
        session.setProjectDirectory (dto.projectDirectory);
        session.getEdit().getEditState().getProjectSettings().applyDto (dto);
    }

    auto& edit = session.getEdit();
    selectionManager = std::make_unique<SelectionManager> (edit);
    clipSelectionManager = std::make_unique<ClipSelectionManager> (edit);
    cursorController = std::make_unique<CursorController> (edit, *selectionManager);
    selectionManager->setCursorController (cursorController.get());
    trackCommandManager = std::make_unique<TrackCommandManager> (edit);

    CommandCenter::ShellCallbacks callbacks;
    callbacks.showProjectManager = [this]
    {
        if (openProjectManager)
            openProjectManager();
    };
    commandCenter = std::make_unique<CommandCenter> (edit, session, session.getProjectAudioService(), *cursorController,
                                                     *selectionManager, *trackCommandManager, std::move (callbacks));
    commandCenter->getCommandManager().setFirstCommandTarget (this);
    setWantsKeyboardFocus (true);
    setSize (1280, 800);
}

MainComponent::~MainComponent()
{
    shutdown();
}

juce::ApplicationCommandManager& MainComponent::getCommandManager()
{
    return commandCenter->getCommandManager();
}

Edit& MainComponent::getEdit() const
{
    return session.getEdit();
}

bool MainComponent::hasUnsavedChanges() const
{
    return unsavedChanges;
}

bool MainComponent::saveProject()
{
    if (commandCenter == nullptr)
        return false;
    return commandCenter->getCommandManager().invokeDirectly (0x2400, false);
}

juce::String MainComponent::getLastSaveDiagnostic() const
{
    return commandCenter != nullptr ? commandCenter->getLastSaveDiagnostic() : session.getLastSaveDiagnostic();
}

void MainComponent::shutdown()
{
    if (isShutDown)
        return;
    stopTimer();
    isShutDown = true;
    if (commandCenter != nullptr)
        commandCenter->getCommandManager().setFirstCommandTarget (nullptr);
    commandCenter.reset();
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0d0b0e));
}

void MainComponent::resized() {}

juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    return nullptr;
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    if (commandCenter != nullptr)
        commandCenter->getAllCommands (commands);
}

void MainComponent::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result)
{
    if (commandCenter != nullptr)
        commandCenter->getCommandInfo (commandId, result);
    else
        result.setActive (false);
}

bool MainComponent::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (commandCenter == nullptr)
        return false;
    const bool done = commandCenter->perform (info);
    if (info.commandID == 0x2400 && done)
        unsavedChanges = false;
    return done;
}

void MainComponent::timerCallback() {}
