#pragma once

// The shell's part around a command center: a session with its edit, the selection, the
// edit cursor and the track command manager; a first command target that forwards to the
// command center as the main component does; the seventeen callbacks, recording what they
// were asked; key presses through the key mappings and wheel steps through the wheel
// command manager.

#include "Editing/CommandCenter.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Editing/TrackCommandManager.h"
#include "Editing/WheelCommandManager.h"
#include "Model/DeleteTracksRequest.h"
#include "Model/Edit.h"
#include "Persistence/Session.h"

#include <functional>
#include <memory>
#include <vector>

namespace commandcentertest
{
/** What the shell's callbacks were asked to do. */
struct ShellRecord
{
    std::vector<juce::String> calls;
    struct Deletion
    {
        std::vector<juce::String> trackIds;
        DeleteTracksRequest::FolderChildrenPolicy policy;
    };
    std::vector<Deletion> deletions;
    /** The actions of the last confirmation asked (clips: first only). */
    std::function<void()> confirmFirst, confirmSecond;
    std::function<void (int64_t)> moveDurationAnswer;
    juce::String movePrompt;
    int moveRequests = 0;
};

/** The main component's role: the first command target, forwarding everything. */
class ForwardingCommandTarget : public juce::ApplicationCommandTarget
{
public:
    explicit ForwardingCommandTarget (CommandCenter& c) : center (c) {}
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override { center.getAllCommands (commands); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) override
    {
        center.getCommandInfo (id, result);
    }
    bool perform (const InvocationInfo& info) override { return center.perform (info); }

private:
    CommandCenter& center;
};

class Shell
{
public:
    Shell()
    {
        selection.setCursorController (&cursor);
        center = std::make_unique<CommandCenter> (edit(), session, session.getProjectAudioService(), cursor, selection,
                                                  trackCommandManager, makeCallbacks());
        center->setRequestMoveSelectedClipsInput (
            [this] (const juce::String& prompt, std::function<void (int64_t)> answer)
            {
                ++record.moveRequests;
                record.movePrompt = prompt;
                record.moveDurationAnswer = std::move (answer);
            });
        target = std::make_unique<ForwardingCommandTarget> (*center);
        center->getCommandManager().setFirstCommandTarget (target.get());
        wheel = std::make_unique<WheelCommandManager> (center->getCommandManager(), center.get());
    }

    ~Shell()
    {
        // Shutdown order of the main component: clear the first target, then delete.
        center->getCommandManager().setFirstCommandTarget (nullptr);
        wheel.reset();
        center.reset();
    }

    Edit& edit() { return session.getEdit(); }

    /** A key press as the main component hands it over; true when a command took it. */
    bool press (const juce::KeyPress& key) { return center->getKeyMappings()->keyPressed (key, nullptr); }

    /** A wheel step with the given keyboard modifiers. */
    bool wheelStep (int modifiers, float deltaX, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        return wheel->handleWheel (juce::ModifierKeys (modifiers), details);
    }

    /** Invokes the id through the command manager, as a menu item or button does. */
    bool invoke (int commandId) { return center->getCommandManager().invokeDirectly (commandId, false); }

    Session session;
    SelectionManager selection {edit()};
    CursorController cursor {edit(), selection};
    TrackCommandManager trackCommandManager {edit()};
    ShellRecord record;
    std::unique_ptr<CommandCenter> center;
    std::unique_ptr<ForwardingCommandTarget> target;
    std::unique_ptr<WheelCommandManager> wheel;

private:
    CommandCenter::ShellCallbacks makeCallbacks()
    {
        const auto call = [this] (const char* name) { return [this, name] { record.calls.push_back (name); }; };
        CommandCenter::ShellCallbacks callbacks;
        callbacks.toggleDebugWatch = call ("debugWatch");
        callbacks.logAudioGraph = call ("audioGraph");
        callbacks.showCreateNewTrack = call ("createNewTrack");
        callbacks.showAddVideo = call ("addVideo");
        callbacks.toggleVideoWindow = call ("videoWindow");
        callbacks.toggleFileManager = call ("fileManager");
        callbacks.showRenameTracks = call ("renameTracks");
        callbacks.toggleOfflineProcessor = call ("offlineProcessor");
        callbacks.toggleUserPreferences = call ("userPreferences");
        callbacks.toggleProjectSettings = call ("projectSettings");
        callbacks.toggleDeviceConfiguration = call ("deviceConfiguration");
        callbacks.showProjectManager = call ("projectManager");
        callbacks.showExportTemplate = call ("exportTemplate");
        callbacks.confirmDestructiveImport = [this] (std::function<void()> action)
        {
            record.calls.push_back ("confirmImport");
            record.confirmFirst = std::move (action);
        };
        callbacks.deleteTracks = [this] (const std::vector<juce::String>& ids, DeleteTracksRequest::FolderChildrenPolicy policy)
        {
            record.calls.push_back ("deleteTracks");
            record.deletions.push_back ({ids, policy});
        };
        callbacks.confirmDeleteTracksWithClips = [this] (std::function<void()> action)
        {
            record.calls.push_back ("confirmClips");
            record.confirmFirst = std::move (action);
            record.confirmSecond = nullptr;
        };
        callbacks.confirmDeleteFolders = [this] (std::function<void()> keep, std::function<void()> deleteAll)
        {
            record.calls.push_back ("confirmFolders");
            record.confirmFirst = std::move (keep);
            record.confirmSecond = std::move (deleteAll);
        };
        return callbacks;
    }
};
} // namespace commandcentertest
