#include "Editing/PluginEditorWindowsManager.h"

#include "Editing/PluginEditorWindow.h"

#include "Audio/IPluginEditorAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <unordered_set>

//==============================================================================
PluginEditorWindowsManager::PluginEditorWindowsManager (IPluginEditorAccess& access) : editorAccess (&access) {}

PluginEditorWindowsManager::PluginEditorWindowsManager (IPluginEditorWindow& w) : sessionWindow (&w) {}

PluginEditorWindowsManager::~PluginEditorWindowsManager()
{
    if (window != nullptr || shown)
        closeCurrentWindow();

    unhandledKeyPressForwarder = nullptr;
    listeners.clear();
}

void PluginEditorWindowsManager::togglePluginDisplay (PluginEditorDisplaySession session)
{
    if (session.key.isEmpty())
        return;

    const bool windowExists = window != nullptr || sessionWindow != nullptr;

    if (windowExists && shown && *shown == session)
    {
        closeCurrentWindow();
        return;
    }

    showPluginInCurrentWindow (std::move (session), true);
}

void PluginEditorWindowsManager::updateDisplayedPluginSession (PluginEditorDisplaySession session)
{
    if (session.key.isEmpty())
        return;

    showPluginInCurrentWindow (std::move (session), false);
}

void PluginEditorWindowsManager::showPluginInCurrentWindow (PluginEditorDisplaySession session, bool bringToFront)
{
    if (sessionWindow != nullptr)
    {
        if (shown && *shown != session)
            notifyPluginEditorReleased (*shown);

        shown = std::move (session);
        sessionWindow->showSession (*shown, bringToFront);
        notifyDisplayedPluginSessionChanged();
        return;
    }

    auto* editor = editorAccess->getOrCreatePluginEditor (session.key);

    if (editor == nullptr)
        return;

    if (window == nullptr)
    {
        window = std::make_unique<PluginEditorWindow> ([this] { closeCurrentWindow(); },
                                                       [this] (juce::Rectangle<int> bounds) { updateCurrentWindowBounds (bounds); });
        window->setKeyForwarder (unhandledKeyPressForwarder);
    }

    if (shown && *shown != session)
    {
        // The old editor leaves the window before anyone hears that it was released.
        if (window->getEditor() != editor)
            window->releaseEditor();

        notifyPluginEditorReleased (*shown);
    }

    shown = std::move (session);

    auto width = editor->getWidth();
    auto height = editor->getHeight();

    if (const auto found = rememberedSizes.find (shown->key); found != rememberedSizes.end())
    {
        width = found->second.width;
        height = found->second.height;
    }

    window->setEditor (*editor, editor->getName(), makeBoundsForPlugin (shown->key, width, height));

    if (bringToFront)
        window->toFront (true);

    notifyPluginEditorHosted (*editor);
    notifyDisplayedPluginSessionChanged();
}

juce::Rectangle<int> PluginEditorWindowsManager::makeBoundsForPlugin (const juce::String&, int width, int height) const
{
    if (width <= 0 || height <= 0)
        return {};

    return { lastWindowPosition.x, lastWindowPosition.y, width, height };
}

void PluginEditorWindowsManager::updateCurrentWindowBounds (juce::Rectangle<int> bounds)
{
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return;

    lastWindowPosition = bounds.getPosition();

    if (shown)
        rememberedSizes[shown->key] = { bounds.getWidth(), bounds.getHeight() };
}

void PluginEditorWindowsManager::closeCurrentWindow()
{
    const auto closing = shown;

    if (window != nullptr)
    {
        const auto bounds = window->getBounds();

        if (bounds.getWidth() > 0 && bounds.getHeight() > 0)
        {
            lastWindowPosition = bounds.getPosition();

            if (shown)
                rememberedSizes[shown->key] = { bounds.getWidth(), bounds.getHeight() };
        }

        window->releaseEditor();
        window.reset();
    }
    else if (sessionWindow != nullptr && shown)
    {
        sessionWindow->closeWindow();
    }

    if (closing)
        notifyPluginEditorReleased (*closing);

    shown.reset();
    notifyDisplayedPluginSessionChanged();
}

void PluginEditorWindowsManager::closeAll()
{
    if (window != nullptr || shown)
        closeCurrentWindow();
}

PluginEditorDisplaySession PluginEditorWindowsManager::makeSessionWithout (
    const PluginEditorDisplaySession& session, const std::function<bool (const PluginEditorDisplayMember&)>& leaves)
{
    auto reduced = session;
    std::erase_if (reduced.members, leaves);
    std::erase_if (reduced.gestureMembers, leaves);

    if (std::none_of (reduced.members.begin(), reduced.members.end(),
                      [&reduced] (const auto& member) { return member.pluginId == reduced.key; }))
        reduced.key = reduced.members.empty() ? juce::String() : reduced.members.front().pluginId;

    return reduced;
}

PluginEditorDisplaySession PluginEditorWindowsManager::makeSessionWithoutDeletedTracks (const PluginEditorDisplaySession& session,
                                                                                       const std::vector<juce::String>& deletedTrackIds)
{
    std::unordered_set<juce::String> deleted;

    for (const auto& id : deletedTrackIds)
        if (id.isNotEmpty())
            deleted.insert (id);

    if (deleted.empty())
        return session;

    return makeSessionWithout (session, [&deleted] (const PluginEditorDisplayMember& member)
                               { return member.trackId.isEmpty() || deleted.contains (member.trackId); });
}

void PluginEditorWindowsManager::showReducedSession (PluginEditorDisplaySession reduced)
{
    if (reduced.key.isEmpty() || reduced.members.empty())
    {
        closeCurrentWindow();
        return;
    }

    if (reduced != *shown)
        showPluginInCurrentWindow (std::move (reduced), false);
}

void PluginEditorWindowsManager::handleTracksDeleted (const std::vector<juce::String>& deletedTrackIds)
{
    if (deletedTrackIds.empty() || ! shown)
        return;

    showReducedSession (makeSessionWithoutDeletedTracks (*shown, deletedTrackIds));
}

void PluginEditorWindowsManager::handlePluginsRemoved (const std::vector<juce::String>& removedPluginIds)
{
    if (removedPluginIds.empty() || ! shown)
        return;

    const std::unordered_set<juce::String> removed (removedPluginIds.begin(), removedPluginIds.end());
    showReducedSession (makeSessionWithout (*shown, [&removed] (const PluginEditorDisplayMember& member)
                                            { return removed.contains (member.pluginId); }));
}

void PluginEditorWindowsManager::addListener (Listener& listener)
{
    if (std::find (listeners.begin(), listeners.end(), &listener) == listeners.end())
        listeners.push_back (&listener);
}

void PluginEditorWindowsManager::removeListener (Listener& listener)
{
    std::erase (listeners, &listener);
}

void PluginEditorWindowsManager::setUnhandledKeyPressForwarder (std::function<bool (const juce::KeyPress&)> forwarder)
{
    unhandledKeyPressForwarder = std::move (forwarder);

    if (window != nullptr)
        window->setKeyForwarder (unhandledKeyPressForwarder);
}

void PluginEditorWindowsManager::registerAdHocProcessor (const juce::String& pluginInstanceId,
                                                         std::unique_ptr<juce::AudioPluginInstance> processor)
{
    if (editorAccess != nullptr)
        editorAccess->registerAdHocProcessor (pluginInstanceId, std::move (processor));
}

void PluginEditorWindowsManager::unregisterAdHocProcessor (const juce::String& pluginInstanceId)
{
    // The hosted editor belongs to that processor: release it before the processor goes.
    if (shown && shown->key == pluginInstanceId)
        closeCurrentWindow();

    if (editorAccess != nullptr)
        editorAccess->unregisterAdHocProcessor (pluginInstanceId);
}

//==============================================================================
void PluginEditorWindowsManager::notifyDisplayedPluginSessionChanged()
{
    std::optional<PluginEditorDisplaySession> current;

    if ((window != nullptr || sessionWindow != nullptr) && shown)
        current = shown;

    for (auto* listener : std::vector<Listener*> (listeners))
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->displayedPluginSessionChanged (current);
}

void PluginEditorWindowsManager::notifyPluginEditorHosted (juce::AudioProcessorEditor& editor)
{
    const auto session = *shown;

    for (auto* listener : std::vector<Listener*> (listeners))
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->pluginEditorHosted (session, editor);
}

void PluginEditorWindowsManager::notifyPluginEditorReleased (const PluginEditorDisplaySession& session)
{
    const auto released = session;

    for (auto* listener : std::vector<Listener*> (listeners))
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->pluginEditorReleased (released);
}
