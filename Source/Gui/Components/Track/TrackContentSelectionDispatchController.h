#pragma once

#include "Editing/ClipSelectionManager.h"
#include "Gui/Components/Track/TrackClipSelectionDelta.h"
#include "Model/TrackIdHash.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <unordered_map>
#include <vector>

/** Hands every clip selection change to the lanes it concerns: listens to the clip
    selection manager, writes one diagnostic line per change (always, no switch), splits
    the change by track and calls the dispatch callback once per track whose share is not
    empty, in no particular order.

    Message thread only: the manager notifies synchronously from its mutators.
*/
class TrackContentSelectionDispatchController : public ClipSelectionManager::Listener
{
public:
    /** Track id and that track's share of the change. */
    using DispatchCallback = std::function<void (const juce::String& trackId, const TrackClipSelectionDelta& delta)>;
    using PerTrackDeltas = std::unordered_map<juce::String, TrackClipSelectionDelta, TrackIdHash>;

    /** Registers with the manager; an empty callback only logs. */
    TrackContentSelectionDispatchController (ClipSelectionManager& clipSelectionManager, DispatchCallback dispatch);
    ~TrackContentSelectionDispatchController() override;

    /** Logs the change, then dispatches its per-track shares. */
    void clipSelectionChanged (const ClipSelectionDelta& delta) override;

    //==============================================================================
    /** "timeSelection", "clipClick", "undoRedo", or "unknown" for any other value. */
    static juce::String describeSource (ClipSelectionChangeSource source);
    /** "[]", or "[T::C(clip=1,fadeIn=0,fadeOut=0), ...]". */
    static juce::String describeClipEntries (const std::vector<EditState::SelectedClipEntry>& entries);
    /** "[]", or "[T::X, ...]". */
    static juce::String describeCrossfades (const std::vector<EditState::SelectedCrossfade>& crossfades);
    /** Each list entry under its track id, in the delta's order; empty track ids dropped. */
    static PerTrackDeltas splitPerTrack (const ClipSelectionDelta& delta);

private:
    //==============================================================================
    ClipSelectionManager& clipSelectionManager;
    DispatchCallback dispatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackContentSelectionDispatchController)
};
