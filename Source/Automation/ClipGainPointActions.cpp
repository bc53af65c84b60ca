/*
 * Turns each clip-gain edit into an undoable action. A constructor binds its arguments by value
 * into a lambda that calls one ClipGainActions operation, and underTrackLock wraps that into the
 * per-target function handed to ClipGainUndoableAction. Nothing is edited at construction: the
 * base class calls the function for each target on the first perform, while undo and redo work
 * from its snapshots.
 */
#include "Automation/ClipGainPointActions.h"

#include "Automation/ClipGainActions.h"
#include "Model/AudioClip.h"

#include <algorithm>
#include <utility>

namespace
{
/** The edit function that runs one clip operation on the target's clip under its track's
    clip lock. */
template <typename ClipOperation>
ClipGainUndoableAction::EditFunction underTrackLock (ClipOperation operation)
{
    // The operation is captured by copy because the returned function is stored in the action and
    // runs only after the constructor's own lambda is gone. The clip is looked up again from the
    // target on each call, so no clip pointer is kept between calls.
    return [operation] (Edit& edit, const ClipGainTarget& target)
    { return ClipGainActions::editClipUnderTrackLock (edit, target, operation); };
}
} // namespace

//==============================================================================
DeleteClipGainPointAction::DeleteClipGainPointAction (Edit& edit, std::vector<ClipGainTarget> targets, int64_t sample)
    : ClipGainUndoableAction (
          edit, std::move (targets),
          underTrackLock ([sample] (AudioClip& clip) { return ClipGainActions::deletePoint (clip, sample); }))
{
}

InsertClipGainPointAction::InsertClipGainPointAction (Edit& edit, std::vector<ClipGainTarget> targets, int64_t sample,
                                                      float value)
    : ClipGainUndoableAction (edit, std::move (targets),
                              underTrackLock ([sample, value] (AudioClip& clip)
                                              { return ClipGainActions::insertPoint (clip, sample, value); }))
{
}

MoveClipGainPointAction::MoveClipGainPointAction (Edit& edit, std::vector<ClipGainTarget> targets, int64_t fromSample,
                                                  int64_t toSample, float value)
    : ClipGainUndoableAction (
          edit, std::move (targets),
          underTrackLock ([fromSample, toSample, value] (AudioClip& clip)
                          { return ClipGainActions::movePoint (clip, fromSample, toSample, value); }))
{
}

MoveClipGainSegmentValueAction::MoveClipGainSegmentValueAction (Edit& edit, std::vector<ClipGainTarget> targets,
                                                                int64_t startSample, std::optional<int64_t> endSample,
                                                                float delta)
    : ClipGainUndoableAction (
          edit, std::move (targets),
          underTrackLock ([startSample, endSample, delta] (AudioClip& clip)
                          { return ClipGainActions::moveSegment (clip, startSample, endSample, delta); }))
{
}

OffsetClipGainPointsInRangeAction::OffsetClipGainPointsInRangeAction (Edit& edit, std::vector<ClipGainTarget> targets,
                                                                      int64_t start, int64_t end, float offset)
    : ClipGainUndoableAction (edit, std::move (targets),
                              underTrackLock (
                                  [start, end, offset] (AudioClip& clip)
                                  {
                                      // Both ranges are half-open, so their overlap runs from the
                                      // later start to the earlier end. For a clip covering [1000,
                                      // 2000), a request of [500, 1200) becomes [1000, 1200). A
                                      // request of [2000, 3000) gives lo = hi = 2000, and the
                                      // lambda returns false without touching that clip, while the
                                      // other targets are still edited.
                                      const auto lo = std::max (clip.getSessionStartSample(), start);
                                      const auto hi = std::min (clip.getSessionEndSample(), end);
                                      return lo < hi && ClipGainActions::offsetPointsInRange (clip, lo, hi, offset);
                                  }))
{
}

bool OffsetClipGainPointsInRangeAction::applyOffsetToEnvelope (ClipGainEnvelope& envelope, int64_t a, int64_t b,
                                                               float offset, int64_t clipStart, int64_t clipEnd)
{
    // Works on the given envelope alone, with no target lookup, track lock, snapshot or
    // notification.
    return ClipGainActions::applyOffsetToEnvelope (envelope, a, b, offset, clipStart, clipEnd);
}
