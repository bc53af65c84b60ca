/*
 * Binds the inspector box to its target tracks and keeps header and sections in step with the
 * edit. A new target scope runs applyTargetTrackScope at once, which hands it to the sections and
 * then sets visibility and layout. Model changes come through the value tree listener, which only
 * sets a flag and triggers handleAsyncUpdate; that pass does the refreshing.
 * getPreferredHeightForWidth and resized use the same layout numbers and have to change together.
 */
#include "Gui/Panels/Inspector/InspectorSection.h"

#include "Audio/PluginCatalog.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Panels/Inspector/InspectorMultiTargetParameterBinder.h"
#include "Gui/Panels/Inspector/InspectorMultiTargetSendBinder.h"
#include "Gui/Panels/Inspector/InspectorTargetTrackController.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

//==============================================================================
InspectorSection::HeaderAccessory::HeaderAccessory() : lockButton (SVG_Assets::lock, juce::Colour (0xff8e8694))
{
    lockButton.setTintColours (juce::Colour (0xff8e8694), juce::Colour (0xffd7a256));
    lockButton.onClick = [this]
    {
        if (onLockClicked)
            onLockClicked();
    };
    addAndMakeVisible (lockButton);
}

void InspectorSection::HeaderAccessory::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void InspectorSection::HeaderAccessory::resized()
{
    const int w = getWidth(), h = getHeight();
    const int lockSize = std::min (w, 18);
    // The 16 px button is centred in an 18 px strip at the right edge: at width 200 it spans 183
    // to 199 and the text gets 0 to 182.
    lockButton.setBounds (w + (lockSize - 16) / 2 - lockSize, (h - 16) / 2, 16, 16);
    textBounds = {0, (h - 16) / 2, w - lockSize, 16};
}

void InspectorSection::HeaderAccessory::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff8e8694));
    g.setFont (Fonts::p (12.0f, Fonts::regular));
    g.drawFittedText (text, textBounds, juce::Justification::centredRight, 1, 0.8f);
}

//==============================================================================
InspectorSection::InspectorSection (Edit& edit, IRuntimeGraphActions& graphActions,
                                    PluginEditorWindowsManager& pluginEditors, IModalPanelHost& modalPanels,
                                    SelectionManager& selection, IAutomationGestureInput& gestureInput,
                                    const PluginCatalog* catalog)
    : PrimaryContainer (nullptr),
      edit (edit),
      parameterBinder (std::make_unique<InspectorMultiTargetParameterBinder> (edit, gestureInput)),
      sendBinder (std::make_unique<InspectorMultiTargetSendBinder> (edit, gestureInput)),
      targetTrackController (std::make_unique<InspectorTargetTrackController> (edit, selection)),
      headerAccessory (std::make_unique<HeaderAccessory>()),
      inserts (edit, graphActions, pluginEditors, modalPanels,
               catalog != nullptr ? *catalog : PluginCatalog::getShared())
{
    setTitle ("Inspector");

    headerAccessory->onLockClicked = [this] { toggleTargetLock(); };
    setHeaderAccessoryComponent (headerAccessory.get());

    inserts.onPreferredHeightChanged = [this]
    {
        if (onLayoutChanged)
            onLayoutChanged();
        // Needed even after onLayoutChanged: JUCE calls resized only when the size changes, while
        // the heights inside the box have moved.
        resized();
        repaint();
    };

    addAndMakeVisible (inserts);
    addAndMakeVisible (sends);
    addAndMakeVisible (volumeAndPan);
    addAndMakeVisible (clipVersion);

    parameterBinder->attach (volumeAndPan);
    sendBinder->attach (sends);

    targetTrackController->onScopeChanged = [this] { applyTargetTrackScope(); };
    // The controller resolved its scope in its own constructor, before the callback was set, so
    // the first scope is applied by hand, once the binders have their views.
    applyTargetTrackScope();

    // Kept as a member because JUCE registers a listener on the ValueTree object itself; added to
    // a temporary, it would go away with it.
    editStateTree = edit.getEditState().getRoot();
    editStateTree.addListener (this);
}

InspectorSection::~InspectorSection()
{
    // The listener goes before the pending update is cancelled, so no tree change can trigger
    // another. The views are declared after the binders and the controller and so are destroyed
    // first; the binders must let go of them here.
    editStateTree.removeListener (this);
    cancelPendingUpdate();
    parameterBinder->detach();
    sendBinder->detach();
    targetTrackController->onScopeChanged = nullptr;
}

bool InspectorSection::hasTargets() const
{
    return targetTrackController != nullptr && ! targetTrackController->getScope().trackIds.empty();
}

void InspectorSection::toggleTargetLock()
{
    const auto& scope = targetTrackController->getScope();
    // A lock whose tracks were all deleted has no targets but can still be released.
    if (scope.isLocked || ! scope.trackIds.empty())
        targetTrackController->toggleLock();
}

void InspectorSection::applyTargetTrackScope()
{
    inserts.setTracks (targetTrackController->getTargetTracks());
    refreshHeaderAccessory();
    sendBinder->setTargetScope (targetTrackController->getScope());
    parameterBinder->setTargetScope (targetTrackController->getScope());
    refreshClipVersion();
    // Comes last because its layout uses the heights the inserts and sends have with the new
    // targets.
    updateSectionVisibility();
}

void InspectorSection::refreshHeaderAccessory()
{
    headerAccessory->getLockButton().setActive (targetTrackController->getScope().isLocked);
    if (const auto text = targetTrackController->getTargetTrackNamesText(); text != headerAccessory->getText())
        headerAccessory->setText (text);
}

void InspectorSection::refreshClipVersion()
{
    const auto& ids = targetTrackController->getScope().trackIds;
    bool selected = false;

    if (! ids.empty())
    {
        const std::unordered_set<juce::String> targets (ids.begin(), ids.end());
        for (const auto& clip : edit.getEditState().getSelectedClips())
            if (targets.count (clip.trackId) > 0)
            {
                selected = true;
                break;
            }
    }

    clipVersion.setClipSelected (selected);
}

//==============================================================================
bool InspectorSection::isClipSelectionTree (const juce::ValueTree& tree) const
{
    const auto& selectedClips = edit.getEditState().getSelectedClipsRoot();
    return tree == selectedClips || tree.getParent() == selectedClips;
}

void InspectorSection::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Sends change with aux bus families and group folders, which always bump the
    // hierarchy revision; renames and formats have revisions of their own.
    if (property == EditState::kTrackNameRevisionId || property == EditState::kTrackFormatRevisionId
        || property == EditState::kTrackHierarchyRevisionId)
    {
        targetsChanged = true;
        triggerAsyncUpdate();
    }
    else if (isClipSelectionTree (tree))
    {
        clipSelectionChanged = true;
        triggerAsyncUpdate();
    }
}

void InspectorSection::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    if (isClipSelectionTree (parent))
    {
        clipSelectionChanged = true;
        triggerAsyncUpdate();
    }
}

void InspectorSection::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (isClipSelectionTree (parent))
    {
        clipSelectionChanged = true;
        triggerAsyncUpdate();
    }
}

void InspectorSection::handleAsyncUpdate()
{
    // Each flag is cleared before its work, so a change made meanwhile sets it again and gets
    // another pass.
    if (std::exchange (clipSelectionChanged, false))
        refreshClipVersion();

    if (! std::exchange (targetsChanged, false))
        return;

    // A deleted target (locked ones too, which no selection change prunes) leaves at once;
    // a changed scope has re-applied every section.
    targetTrackController->pruneDeletedTracks();
    if (! hasTargets())
        return;

    const int heightBefore = getPreferredHeight();
    refreshHeaderAccessory();
    // Both results are stored first: joined in one condition, a change in the sends would skip the
    // parameter binder's refresh.
    const bool sendsChanged = sendBinder->refreshIfRowsChanged();
    const bool controlsChanged = parameterBinder->refreshIfBindingsChanged();
    if (! sendsChanged && ! controlsChanged)
        return;

    if (getPreferredHeight() != heightBefore && onLayoutChanged)
        onLayoutChanged();
    resized();
    repaint();
}

void InspectorSection::updateSectionVisibility()
{
    const bool visible = hasTargets();
    // Read before the new visibility is set, or the change would go unnoticed and the owner would
    // not be told.
    const bool changed = inserts.isVisible() != visible || sends.isVisible() != visible
                         || clipVersion.isVisible() != visible || volumeAndPan.isVisible() != visible;
    inserts.setVisible (visible);
    sends.setVisible (visible);
    clipVersion.setVisible (visible);
    volumeAndPan.setVisible (visible);
    if (changed && onLayoutChanged)
        onLayoutChanged();
    resized();
    repaint();
}

int InspectorSection::getSendsWidth (int width) const
{
    // Only the width of these bounds is used. A width of 301 gives inserts (301 - 4) / 2 = 148 and
    // sends 301 - 148 - 4 = 149; up to 4 px the sends get 0.
    const int w = getContentBounds ({0, 0, width, getHeight()}, true).getWidth();
    const int insertsW = std::min (w, (w - 4) / 2);
    return w - insertsW - std::min (w - insertsW, 4);
}

int InspectorSection::getPreferredHeightForWidth (int width) const
{
    if (! hasTargets())
        return 40;
    const int row = std::max ({inserts.isVisible() ? inserts.getPreferredHeight() : 0,
                               sends.getPreferredHeightForWidth (getSendsWidth (width)), 0});
    // Matches resized: 220 for the volume section, and 126 made of two gaps of 8, 70 for the clip
    // version and the 40 of a box without targets. A row of 100 asks for 446, or 218 while volume
    // is hidden, which saves 220 and one gap.
    return volumeAndPan.isVisible() ? row + 220 + 126 : row + 118;
}

void InspectorSection::resized()
{
    const auto header = getHeaderBounds();
    const int avail = std::max (0, header.getWidth() - 16);
    // A header of 300 leaves 284, capped at 260, less 80 is 180; one of 200 leaves 184, below the
    // threshold, and gets 120. This runs before the early return because the header shows without
    // targets too.
    const int accessoryWidth = header.getWidth() - 16 > 200 ? std::min (avail, 260) - 80 : std::min (avail, 120);
    headerAccessory->setBounds (header.getX() + 8 + avail - accessoryWidth, header.getY() + 4, accessoryWidth,
                                std::max (0, header.getHeight() - 8));

    if (! hasTargets())
        return;

    const auto c = getContainerBounds();
    const int x = c.getX(), y = c.getY(), w = c.getWidth(), h = c.getHeight();
    const int sendsW = getSendsWidth (getWidth());
    const int row = std::min (h, std::max (inserts.isVisible() ? inserts.getPreferredHeight() : 0,
                                           sends.getPreferredHeightForWidth (sendsW)));
    const int insertsW = std::min (w, (w - 4) / 2);
    inserts.setBounds (x, y, insertsW, row);
    sends.setBounds (x + w - sendsW, y, sendsW, row);

    // Each height is cut from what is left, so a short box squeezes the lower sections instead of
    // giving negative sizes: with h = 300 and a row of 100, volume gets 200 - 8 = 192 and the clip
    // version 0.
    int top = y + row, rest = h - row;
    if (volumeAndPan.isVisible())
    {
        const int g = std::min (rest, 8);
        const int vh = std::min (rest - g, 220);
        volumeAndPan.setBounds (x, top + g, w, vh);
        top += g + vh;
        rest -= g + vh;
    }
    const int g = std::min (rest, 8);
    clipVersion.setBounds (x, top + g, w, std::min (rest - g, 70));
}
