/*
 * Runs the one floating window that shows a plug-in's editor, and the session of inserts it stands
 * for. Toggles, updates and removals lead to showPluginInCurrentWindow, which fetches the key's
 * editor, makes the window when there is none, hosts the editor and tells the listeners, or to
 * closeCurrentWindow, which undoes this. The window reports moves and resizes through callbacks,
 * from which the manager keeps one shared position and a size per key. Editors are not owned here,
 * so one must leave the window before its processor goes. A manager built on an
 * IPluginEditorWindow passes sessions on and hosts nothing.
 */
#include "Editing/PluginEditorWindowsManager.h"

#include "Editing/PluginEditorWindow.h"

#include "Audio/IPluginEditorAccess.h"
#include "Audio/PluginProcessorDisposal.h"
#include "Platform/Windows/WindowShowing.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <unordered_set>

namespace
{
/** A plug-in gives its editor the size it likes, which may be under a document window's least
    size (128 x 128): the window's least size comes down to the size it is given. A window
    manager grows a window to the least size it is told, and keeps it so when that size drops
    again: a band of nothing below the editor. On X the framework tells it the least size less
    the frame it knows, and less nothing before it has read the frame (a window shown while the
    window manager is busy): an editor 107 high came out 128. */
void admitSize (juce::ResizableWindow& window, int width, int height)
{
    auto* limits = window.getConstrainer();
    if (limits == nullptr || width <= 0 || height <= 0)
        return;
    // Each axis is lowered on its own and never raised: with limits of 128 x 128, an editor of 300
    // x 107 makes them 128 x 107.
    if (width < limits->getMinimumWidth() || height < limits->getMinimumHeight())
        limits->setMinimumSize (std::min (width, limits->getMinimumWidth()),
                                std::min (height, limits->getMinimumHeight()));
}
} // namespace

//==============================================================================
PluginEditorWindowsManager::PluginEditorWindow::PluginEditorWindow (std::function<void()> closeCallback,
                                                                    std::function<void (juce::Rectangle<int>)> boundsCallback)
    : juce::DocumentWindow ({}, juce::Colour (0xff1a171c), juce::DocumentWindow::allButtons, false),
      onClose (std::move (closeCallback)),
      onBoundsChanged (std::move (boundsCallback))
{
    // Off the desktop until setEditor has sized and placed it: there, each of these would
    // re-create the native window and show it, empty, at 128 x 128 at the top left.
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setAlwaysOnTop (true);
}

PluginEditorWindowsManager::PluginEditorWindow::~PluginEditorWindow()
{
    // The callbacks go first, so that no resize or move during the teardown reaches the manager.
    onClose = nullptr;
    onBoundsChanged = nullptr;
    releaseEditor();
}

void PluginEditorWindowsManager::PluginEditorWindow::setEditor (juce::AudioProcessorEditor& editor, const juce::String& name,
                                                                juce::Rectangle<int> bounds)
{
    // The content is set without resizing the window to it, as the size is chosen below. An editor
    // that is already hosted stays attached.
    if (getContentComponent() != &editor)
        setContentNonOwned (&editor, false);

    setName (name);

    if (bounds.getWidth() > 0 && bounds.getHeight() > 0)
    {
        admitSize (*this, bounds.getWidth(), bounds.getHeight());
        setBounds (bounds);
        // Set after setBounds, so that this first placement is not reported through
        // onBoundsChanged. Later calls find it true and are reported.
        positioned = true;
    }
    else if (! positioned)
    {
        admitSize (*this, editor.getWidth(), editor.getHeight());
        centreWithSize (editor.getWidth(), editor.getHeight());
        positioned = true;
    }

    platform::showWindowAtItsBounds (*this, [this] { setVisible (true); });

    // The editor may size itself once it is on screen; the window only ever shrinks to it.
    juce::Component::SafePointer<juce::ResizableWindow> safeWindow (this);
    juce::Component::SafePointer<juce::Component> safeEditor (&editor);
    // The lambda holds safe pointers because the window or the editor may be deleted before the
    // message loop runs it.
    juce::MessageManager::callAsync ([safeWindow, safeEditor]
    {
        if (safeWindow == nullptr || safeEditor == nullptr)
            return;

        const auto w = safeEditor->getWidth();
        const auto h = safeEditor->getHeight();

        if (w <= 0 || h <= 0)
            return;

        // Each axis takes the smaller of the two sizes: a window of 800 x 600 around an editor of
        // 640 x 700 becomes 640 x 600.
        if (w < safeWindow->getWidth() || h < safeWindow->getHeight())
        {
            const auto width = std::min (w, safeWindow->getWidth());
            const auto height = std::min (h, safeWindow->getHeight());
            admitSize (*safeWindow, width, height);
            safeWindow->setSize (width, height);
        }
    });
}

void PluginEditorWindowsManager::PluginEditorWindow::releaseEditor()
{
    // The content was set as non-owned, so this takes the editor out of the window and leaves it
    // alive for its owner.
    clearContentComponent();
}

juce::AudioProcessorEditor* PluginEditorWindowsManager::PluginEditorWindow::getEditor() const
{
    return dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent());
}

void PluginEditorWindowsManager::PluginEditorWindow::setKeyForwarder (std::function<bool (const juce::KeyPress&)> forwarder)
{
    keyForwarder = std::move (forwarder);
}

bool PluginEditorWindowsManager::PluginEditorWindow::keyPressed (const juce::KeyPress& key)
{
    if (! keyForwarder)
        return false;

    const auto code = key.getKeyCode();
    // A mouse button held during the key press would otherwise count as a modifier and break the
    // exact comparison with Shift.
    const auto mods = key.getModifiers().withoutMouseButtons();
    const bool spaceOrTab = code == juce::KeyPress::spaceKey || code == juce::KeyPress::tabKey;
    // Shift must be the sole modifier here, so Ctrl+Shift+S is not forwarded, while Ctrl+Space is.
    const bool shiftLetter = (code == 'S' || code == 'M') && mods == juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    if (! spaceOrTab && ! shiftLetter)
        return false;

    return keyForwarder (key);
}

void PluginEditorWindowsManager::PluginEditorWindow::resized()
{
    // The base class lays out the content; without this call the editor would not follow the
    // window's size.
    juce::DocumentWindow::resized();

    // Until the window is placed its bounds are the framework's defaults, not the user's.
    if (positioned && onBoundsChanged)
        onBoundsChanged (getBounds());
}

void PluginEditorWindowsManager::PluginEditorWindow::moved()
{
    if (positioned && onBoundsChanged)
        onBoundsChanged (getBounds());
}

void PluginEditorWindowsManager::PluginEditorWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

//==============================================================================
PluginEditorWindowsManager::PluginEditorWindowsManager (IPluginEditorAccess& access) : editorAccess (&access) {}

PluginEditorWindowsManager::PluginEditorWindowsManager (IPluginEditorWindow& w) : sessionWindow (&w) {}

PluginEditorWindowsManager::~PluginEditorWindowsManager()
{
    // Closing comes before the listeners are cleared, so they still hear of the release and of the
    // empty session.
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

    // Equality covers the key and both member lists in their order. With an insert shown for two
    // tracks, toggling the same insert for one of them switches the session instead of closing the
    // window.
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

// Common path of toggles, updates and reduced sessions. Listeners hear released for the old
// session if it differs, then hosted, then changed; with a session window there is no hosted call.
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

    // Without an editor the window and the shown session stay as they were, and no listener is
    // told. The window is made after this check, so a failed lookup leaves no empty one behind.
    if (editor == nullptr)
        return;

    if (window == nullptr)
    {
        // The callbacks capture this, which holds because the manager owns the window and destroys
        // it no later than itself.
        window = std::make_unique<PluginEditorWindow> ([this] { closeCurrentWindow(); },
                                                       [this] (juce::Rectangle<int> bounds) { updateCurrentWindowBounds (bounds); });
        // A forwarder set while no window existed takes effect here.
        window->setKeyForwarder (unhandledKeyPressForwarder);
    }

    // Sessions may differ in their members and still lead to the same editor. It then stays in the
    // window, but listeners hear released for the old session and hosted for the new one. An equal
    // session skips the release and is still placed and announced again.
    if (shown && *shown != session)
    {
        // The old editor leaves the window before anyone hears that it was released.
        if (window->getEditor() != editor)
            window->releaseEditor();

        notifyPluginEditorReleased (*shown);
    }

    // Must come before setEditor: resizing the window there calls updateCurrentWindowBounds, which
    // files the size under shown's key. With the old session still in place, the new editor's size
    // would be remembered for the old plug-in.
    shown = std::move (session);

    auto width = editor->getWidth();
    auto height = editor->getHeight();

    // The size the window last had for this key wins over the editor's own size.
    if (const auto found = rememberedSizes.find (shown->key); found != rememberedSizes.end())
    {
        width = found->second.width;
        height = found->second.height;
    }

    window->setEditor (*editor, makeWindowTitle (*editor, *shown), makeBoundsForPlugin (shown->key, width, height));

    if (bringToFront)
        window->toFront (true);

    notifyPluginEditorHosted (*editor);
    notifyDisplayedPluginSessionChanged();
}

// The key plays no part: the position is shared by all plug-ins and the caller has already looked
// up the size. An empty result makes setEditor centre the window or leave it where it was.
juce::Rectangle<int> PluginEditorWindowsManager::makeBoundsForPlugin (const juce::String&, int width, int height) const
{
    if (width <= 0 || height <= 0)
        return {};

    if (! lastWindowPosition.has_value())
        return makeFirstBounds (width, height);

    // The top left corner stays put when plug-ins change, and the window grows or shrinks to the
    // right and downwards.
    return { lastWindowPosition->x, lastWindowPosition->y, width, height };
}

juce::Rectangle<int> PluginEditorWindowsManager::makeFirstBounds (int width, int height) const
{
    // The menu bars on screen (the main window's): the editor window stays on top of them.
    auto& desktop = juce::Desktop::getInstance();
    juce::Rectangle<int> menuBars;
    // Collects the area covered by the visible menu bars of the other document windows. The editor
    // window itself is left out.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* other = dynamic_cast<juce::DocumentWindow*> (desktop.getComponent (i));
        auto* bar = other != nullptr && other != window.get() ? other->getMenuBarComponent() : nullptr;
        if (bar != nullptr && bar->isShowing())
            menuBars = menuBars.isEmpty() ? bar->getScreenBounds() : menuBars.getUnion (bar->getScreenBounds());
    }

    const auto& displays = desktop.getDisplays();
    // The menu bars choose the screen, so on a desktop with several the editor opens beside the
    // main window and not on the primary display.
    const auto* display = menuBars.isEmpty() ? displays.getPrimaryDisplay() : displays.getDisplayForRect (menuBars);
    // With no display found, the area is a rectangle of the window's own size at the origin, so
    // centring in it gives the origin.
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (width, height);

    auto bounds = juce::Rectangle<int> (width, height).withCentre (area.getCentre());

    // A native title bar sits above the window's bounds; its height is known once the window
    // system has framed the window.
    int frameTop = 0;
    // A window that is not on the desktop yet has no peer, and frameTop stays 0.
    if (auto* peer = window != nullptr ? window->getPeer() : nullptr)
        if (const auto frame = peer->getFrameSizeIfPresent())
            frameTop = frame->getTop();

    // With an area of 1920 x 1040 at the origin, a menu bar ending at 60 and a frame top of 30,
    // the highest top is 90. A window 1000 high would be centred at 20 and is moved down to 90;
    // its height is not cut, so it may pass the lower edge.
    const int highestTop = std::max (area.getY(), menuBars.isEmpty() ? area.getY() : menuBars.getBottom()) + frameTop;
    bounds.setY (std::max (bounds.getY(), highestTop));
    // The left edge wins when the window is wider than the area: for a width of 2000 in 1920 the
    // centred x is -40, the right edge asks for -80, and the outer maximum gives 0.
    bounds.setX (std::max (area.getX(), std::min (bounds.getX(), area.getRight() - width)));
    return bounds;
}

juce::String PluginEditorWindowsManager::makeWindowTitle (juce::AudioProcessorEditor& editor,
                                                          const PluginEditorDisplaySession& session) const
{
    auto* processor = editor.getAudioProcessor();
    auto title = processor != nullptr ? processor->getName() : juce::String();
    if (title.isEmpty())
        title = editor.getName();

    // A name is listed once even when several members share it, as two inserts of one track do.
    // Tracks the lookup has no name for are dropped below.
    juce::StringArray trackNames;
    if (trackNameLookup)
        for (const auto& member : session.members)
            trackNames.addIfNotAlreadyThere (trackNameLookup (member.trackId));
    trackNames.removeEmptyStrings();

    if (trackNames.isEmpty())
        return title;
    // A plug-in "Comp" on two tracks gives "Comp - Dialogue 1, Dialogue 2"; with no plug-in name
    // the tracks stand alone.
    return title.isEmpty() ? trackNames.joinIntoString (", ") : title + " - " + trackNames.joinIntoString (", ");
}

// Called by the window on each move or resize after its first placement. The position is kept for
// the window as a whole, the size for the shown key.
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
    // A copy, so the listeners can be told which session closed after the window has gone and
    // keyboardReturn has run.
    const auto closing = shown;

    if (window != nullptr)
    {
        // Read here as well because the first placement is not reported: a window closed without
        // having been moved or resized would otherwise leave no position or size behind.
        const auto bounds = window->getBounds();

        if (bounds.getWidth() > 0 && bounds.getHeight() > 0)
        {
            lastWindowPosition = bounds.getPosition();

            if (shown)
                rememberedSizes[shown->key] = { bounds.getWidth(), bounds.getHeight() };
        }

        // The window system's focus counts too: an editor that focuses none of its
        // components still takes the keys.
        const auto* peer = window->getPeer();
        // Asked while the window still exists, as its focus goes with it.
        const bool heldTheKeyboard =
            window->isVisible() && (window->hasKeyboardFocus (true) || (peer != nullptr && peer->isFocused()));

        // The editor leaves the window before the window is deleted, and the listeners hear of the
        // release after both steps.
        window->releaseEditor();
        window.reset();

        // Runs after the window is gone, so the focus given back is not taken away again by its
        // closing.
        if (heldTheKeyboard && keyboardReturn)
            keyboardReturn();
    }
    else if (sessionWindow != nullptr && shown)
    {
        sessionWindow->closeWindow();
    }

    if (closing)
        notifyPluginEditorReleased (*closing);

    // Cleared after the release call, so listeners asking for the shown session during that call
    // still get the old one; the change that follows reports an empty session.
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

    // With key A and the members A on track 1 and B on track 2, deleting track 1 moves the key to
    // B. With no member left the key becomes empty, which showReducedSession takes as a reason to
    // close.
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

    // Without a usable id the session comes back unchanged, so showReducedSession does nothing.
    // Past this point members without a track id are dropped as well.
    if (deleted.empty())
        return session;

    return makeSessionWithout (session, [&deleted] (const PluginEditorDisplayMember& member)
                               { return member.trackId.isEmpty() || deleted.contains (member.trackId); });
}

// Requires a shown session, since it is compared below; both callers return early without one.
void PluginEditorWindowsManager::showReducedSession (PluginEditorDisplaySession reduced)
{
    if (reduced.key.isEmpty() || reduced.members.empty())
    {
        closeCurrentWindow();
        return;
    }

    // An unchanged session is not shown again, so deleting unrelated tracks neither touches the
    // window nor calls the listeners.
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
    // Members are matched by plug-in id alone, whatever track they name.
    showReducedSession (makeSessionWithout (*shown, [&removed] (const PluginEditorDisplayMember& member)
                                            { return removed.contains (member.pluginId); }));
}

void PluginEditorWindowsManager::addListener (Listener& listener)
{
    // Listeners are compared by address and not owned, so each has to be removed before it is
    // destroyed.
    if (std::find (listeners.begin(), listeners.end(), &listener) == listeners.end())
        listeners.push_back (&listener);
}

void PluginEditorWindowsManager::removeListener (Listener& listener)
{
    std::erase (listeners, &listener);
}

void PluginEditorWindowsManager::setUnhandledKeyPressForwarder (std::function<bool (const juce::KeyPress&)> forwarder)
{
    // Kept for windows made later; the current one gets its own copy below.
    unhandledKeyPressForwarder = std::move (forwarder);

    if (window != nullptr)
        window->setKeyForwarder (unhandledKeyPressForwarder);
}

void PluginEditorWindowsManager::setTrackNameLookup (std::function<juce::String (const juce::String&)> lookup)
{
    trackNameLookup = std::move (lookup);
}

void PluginEditorWindowsManager::setKeyboardReturn (std::function<void()> giveKeyboardBack)
{
    keyboardReturn = std::move (giveKeyboardBack);
}

bool PluginEditorWindowsManager::registerAdHocProcessor (const juce::String& pluginInstanceId,
                                                         PluginProcessorHandle processor)
{
    // There is no engine to take the processor when the manager was built on an
    // IPluginEditorWindow. The handle was passed in by value, so it has to be disposed of here.
    if (editorAccess == nullptr)
    {
        PluginProcessorDisposal::dispose (std::move (processor));
        return false;
    }
    return editorAccess->registerAdHocProcessor (pluginInstanceId, std::move (processor));
}

// The shown key alone is compared, because the window hosts the key's editor. A session that
// merely lists the id among its members stays open.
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
    // A copy, so a listener that shows or closes a session does not change the value passed to
    // those after it.
    std::optional<PluginEditorDisplaySession> current;

    if ((window != nullptr || sessionWindow != nullptr) && shown)
        current = shown;

    // Iterating over a copy lets listeners add or remove themselves during the call. The search in
    // the live list skips one that was removed earlier in the same round; one added meanwhile
    // waits for the next.
    for (auto* listener : std::vector<Listener*> (listeners))
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->displayedPluginSessionChanged (current);
}

void PluginEditorWindowsManager::notifyPluginEditorHosted (juce::AudioProcessorEditor& editor)
{
    // Requires a shown session. The copy keeps the argument valid if a listener closes the window.
    const auto session = *shown;

    for (auto* listener : std::vector<Listener*> (listeners))
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->pluginEditorHosted (session, editor);
}

void PluginEditorWindowsManager::notifyPluginEditorReleased (const PluginEditorDisplaySession& session)
{
    // Callers may pass the shown session itself, which a listener can replace or clear during the
    // loop, so the listeners get a copy.
    const auto released = session;

    for (auto* listener : std::vector<Listener*> (listeners))
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->pluginEditorReleased (released);
}
