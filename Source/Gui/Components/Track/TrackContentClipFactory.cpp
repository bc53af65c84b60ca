/*
 * Builds one view per clip of an audio track and wires its mouse hooks to the selection managers,
 * the panel and the lane's callbacks. A rebuild detaches and destroys the old views, then creates,
 * hooks and attaches the new ones. The hooks run later, on mouse events, and look up the panel and
 * the display mode at that moment instead of storing them. They hold plain pointers to this
 * factory and to the parent component, so both must exist whenever a hook runs.
 */
#include "Gui/Components/Track/TrackContentClipFactory.h"

#include "Editing/ClipSelectionManager.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/CursorLookController.h"
#include "Gui/Components/Track/TrackContentPanel.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/TrackContentTypeStore.h"
#include "Platform/ViewModifiers.h"

namespace
{
// The first source that has a colour wins: the resolved hierarchy colour, then the track's custom
// colour, then its basic colour.
juce::Colour resolveClipColour (const Edit& edit, const Track& track)
{
    if (const auto* info = edit.getEditState().getTrackHierarchyTrackInfo (track.getId()))
        return info->resolvedColour;
    if (const auto& custom = track.getCustomColour())
        return *custom;
    return track.getColour();
}

bool isAutomationMode (const Edit& edit, const juce::String& trackId)
{
    return edit.getEditState().getTrackSelectedDisplayMode (trackId) ==
           TrackContentTypeStore::automationDisplayModeId();
}
} // namespace

TrackContentClipFactory::TrackContentClipFactory (Edit& e, SelectionManager& selection,
                                                  ClipSelectionManager& clipSelection)
    : edit (e), selectionManager (selection), clipSelectionManager (clipSelection), moveClickedClipToCursor (e)
{
}

// The caller's vector owns the views, while the parent only shows them. Raw pointers to the old
// views dangle after this call, so a lookup table built from them must be renewed.
void TrackContentClipFactory::rebuildClipComponents (juce::Component& parent, const std::shared_ptr<Track>& track,
                                                     const std::shared_ptr<AudioTrack>& audioTrack,
                                                     std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                                                     const Callbacks& callbacks) const
{
    // From the back: the views are the parent's last children in list order, so each
    // removal is found at once instead of by a search through all of them.
    for (auto it = clipViews.rbegin(); it != clipViews.rend(); ++it)
    {
        // With five children of which the last three are views, indices 4, 3 and 2 go in turn. If
        // another child lies on top, the removal by pointer still finds the view.
        const auto last = parent.getNumChildComponents() - 1;
        if (last >= 0 && parent.getChildComponent (last) == it->get())
            parent.removeChildComponent (last);
        else
            parent.removeChildComponent (it->get());
    }
    clipViews.clear();

    // Checked only after the old views are gone, so a lane that has lost its track ends up empty.
    if (track == nullptr || audioTrack == nullptr)
        return;

    const auto colour = resolveClipColour (edit, *track);
    const auto& clips = audioTrack->getClips();
    clipViews.reserve (clips.size());
    for (const auto& clip : clips)
    {
        // A null entry gets no view, so an index into the views need not match the index into the
        // clip list.
        if (clip == nullptr)
            continue;
        auto view = std::make_unique<AudioClipComponent> (clip, colour);
        installHooks (*view, parent, track->getId(), callbacks);
        parent.addAndMakeVisible (view.get());
        clipViews.push_back (std::move (view));
    }
}

void TrackContentClipFactory::applyWaveformScale (std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                                                  float scale) const
{
    for (auto& view : clipViews)
        view->setWaveformScale (scale);
}

void TrackContentClipFactory::installHooks (AudioClipComponent& view, juce::Component& parent,
                                            const juce::String& trackId, const Callbacks& callbacks) const
{
    using Facet = EditState::SelectedClipFacet;
    // The panel is searched for on each call, so a view can be hooked before its parent sits
    // inside one; until then the hooks that need a panel do nothing.
    auto* parentPtr = &parent;
    const auto findPanel = [parentPtr] { return parentPtr->findParentComponentOfClass<TrackContentPanel>(); };

    // Shift toggles this clip and keeps the rest. A plain press on an unselected clip replaces the
    // selection, but on a selected one it changes nothing, so a group of selected clips survives
    // the press that may start dragging it.
    view.onClipMouseDown = [this, trackId] (AudioClipComponent& v, const juce::MouseEvent& event)
    {
        const auto& clipId = v.getClip().getId();
        if (event.mods.isShiftDown())
            clipSelectionManager.toggleFacet (clipId, trackId, Facet::Clip);
        else if (! clipSelectionManager.isFacetSelected (clipId, trackId, Facet::Clip))
            clipSelectionManager.selectOnlyFacet (clipId, trackId, Facet::Clip);
    };

    const auto forwardDoubleClick = [parentPtr] (const juce::MouseEvent& event)
    { parentPtr->mouseDoubleClick (event.getEventRelativeTo (parentPtr)); };
    view.onClipDoubleClick = [forwardDoubleClick] (AudioClipComponent&, const juce::MouseEvent& event)
    { forwardDoubleClick (event); };
    view.onPassthroughDoubleClick = forwardDoubleClick;

    // The press is converted to panel coordinates, because the selection manager and the mapper
    // below both work against the panel. Clip selection is dropped only with the time selection
    // tool or in automation mode.
    view.onPassthroughMouseDown = [this, trackId, findPanel] (const juce::MouseEvent& event)
    {
        auto* panel = findPanel();
        if (panel == nullptr)
            return;
        const auto panelEvent = event.getEventRelativeTo (panel);
        if (CursorLookController::isTimeSelectionToolActive (edit.getEditState(), event.mods) ||
            isAutomationMode (edit, trackId))
            clipSelectionManager.clearSelectedClips ({ClipSelectionChangeSource::unknown, 0});
        selectionManager.mouseDown (panelEvent, panel);
        // A Shift press reaches the selection manager but leaves the edit cursor where it was.
        if (event.mods.isShiftDown())
            return;
        const auto mapper = ViewRangeMapper::fromComponent (edit, *panel);
        if (auto* cursor = selectionManager.getCursorController(); cursor != nullptr && mapper.isValid())
            cursor->setCursorSample (mapper.xToSample (panelEvent.position.x));
    };
    view.onPassthroughMouseDrag = [this, findPanel] (const juce::MouseEvent& event)
    {
        if (auto* panel = findPanel())
            selectionManager.mouseDrag (event.getEventRelativeTo (panel), panel);
    };
    // Needs no position and no panel, so the release is passed on even if the panel can no longer
    // be found.
    view.onPassthroughMouseUp = [this] (const juce::MouseEvent&) { selectionManager.mouseUp(); };

    // The hook receives no event, so the modifier keys are read live from the platform.
    view.shouldPassthroughAllMouseEvents = [this, trackId]
    {
        return CursorLookController::isTimeSelectionToolActive (edit.getEditState(),
                                                                platform::realtimeModifierKeys()) ||
               isAutomationMode (edit, trackId);
    };
    view.timelineCursorProvider = [this] (const juce::ModifierKeys& modifiers)
    {
        return CursorLookController::isTimeSelectionToolActive (edit.getEditState(), modifiers)
                   ? juce::MouseCursor (juce::MouseCursor::NormalCursor)
                   : juce::MouseCursor (juce::MouseCursor::DraggingHandCursor);
    };

    // Returning false without a panel reports that no drag began.
    view.onClipDragStart = [trackId, findPanel] (AudioClipComponent& v, const juce::MouseEvent& event)
    {
        auto* panel = findPanel();
        return panel != nullptr && panel->startClipDrag (v.getClip(), trackId, event);
    };
    view.onClipDrag = [findPanel] (AudioClipComponent&, const juce::MouseEvent& event)
    {
        if (auto* panel = findPanel())
            panel->updateClipDrag (event);
    };
    view.onClipDragEnd = [this, trackId, findPanel] (AudioClipComponent& v, const juce::MouseEvent& event)
    {
        auto* panel = findPanel();
        if (panel == nullptr)
            return;
        // The drag is ended before anything else, whatever the modifiers, so the panel is not left
        // with a running one. Only a release that counted as a click with Control held goes on to
        // move the clip to the cursor.
        const auto result = panel->endClipDrag (event);
        const auto modifiers = platform::ViewModifiers::fromEvent (event);
        if (! result.wasClick || ! modifiers.control)
            return;
        // The id is copied, so it stays valid whatever the calls below do to the view. Clip and
        // track are selected before the move runs, and the Option state is handed to it.
        const auto clipId = v.getClip().getId();
        clipSelectionManager.selectOnlyFacet (clipId, trackId, Facet::Clip);
        selectionManager.setSelection ({trackId});
        moveClickedClipToCursor.run (clipId, trackId, modifiers.option);
    };

    // The callback is copied into the hook, so the caller's Callbacks object may be gone by the
    // time it runs; an empty callback is skipped.
    view.onClipTrim = [onClipTrim = callbacks.onClipTrim] (const juce::String& clipId, int64_t sample, bool trimHead,
                                                           bool trimFade, bool commit, float parentX)
    {
        if (onClipTrim)
            onClipTrim (clipId, sample, trimHead, trimFade, commit, parentX);
    };
    view.onFadeTrim = [onFadeTrim = callbacks.onFadeTrim] (const juce::String& clipId, int64_t sample, bool fadeIn,
                                                           bool commit, float parentX)
    {
        if (onFadeTrim)
            onFadeTrim (clipId, sample, fadeIn, commit, parentX);
    };
    // The position is taken relative to the parent, whose width the mapper uses. For a view
    // starting at x = 200, a pointer 15 px inside it maps from x = 215, not 15. Without a valid
    // mapper there is no sample.
    view.sampleAtEvent = [this, parentPtr] (const juce::MouseEvent& event) -> std::optional<int64_t>
    {
        const auto mapper = ViewRangeMapper::fromComponent (edit, *parentPtr);
        if (! mapper.isValid())
            return std::nullopt;
        return mapper.xToSample (event.getEventRelativeTo (parentPtr).position.x);
    };
}
