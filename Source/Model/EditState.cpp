/*
 * Keeps the whole editing state in one juce::ValueTree: view, global settings, clip and crossfade
 * selection, per-track state, edit tools and the import draft. The constructor fills the branches
 * with defaults and hangs them under the root; the member trees stay handles to those same nodes,
 * so a write through a member is seen by listeners on the root. Setters with an undo manager
 * parameter hand it to the tree, while selection changes pass none and cannot be undone. Collapsed
 * folders and the track hierarchy list live outside the tree; the hierarchy announces its changes
 * through a revision number in the globals branch.
 */
#include "Model/EditState.h"
#include "Model/EditStateSelectionChanges.h"

#include "Model/Timecode.h"
#include "Model/TrackContentTypeStore.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace type
{
    // juce::Identifier pools its text, so the many type and property comparisons below compare
    // pointers, not characters. The constants are built during static initialisation, so an
    // EditState must not be created by another source file's static objects, which may run
    // earlier.
    const juce::Identifier editState ("EDIT_STATE");
    const juce::Identifier globals ("GLOBALS");
    const juce::Identifier view ("VIEW");
    const juce::Identifier selectedClips ("SELECTED_CLIPS");
    const juce::Identifier selectedClip ("SELECTED_CLIP");
    const juce::Identifier selectedCrossfades ("SELECTED_CROSSFADES");
    const juce::Identifier selectedCrossfade ("SELECTED_CROSSFADE");
    const juce::Identifier tracks ("TRACKS");
    const juce::Identifier track ("TRACK");
    const juce::Identifier editTools ("EDIT_TOOLS");
    const juce::Identifier editTool ("EDIT_TOOL");
    const juce::Identifier debugTimers ("DEBUG_TIMERS");
} // namespace type

namespace prop
{
    // VIEW
    const juce::Identifier viewStartSampleF ("viewStartSampleF");
    const juce::Identifier samplesPerPixel ("samplesPerPixel");
    const juce::Identifier viewWidthPixels ("viewWidthPixels");

    // GLOBALS
    const juce::Identifier frameRate ("frameRate");
    const juce::Identifier sessionStartTimecode ("sessionStartTimecode");
    const juce::Identifier projectOutputFormat ("projectOutputFormat");
    const juce::Identifier projectSampleRate ("projectSampleRate");
    const juce::Identifier bufferSize ("bufferSize");
    const juce::Identifier timelineHeight ("timelineHeight");
    const juce::Identifier headerHeight ("headerHeight");
    const juce::Identifier insertionFollowsPlayback ("insertionFollowsPlayback");
    const juce::Identifier isLooping ("isLooping");
    const juce::Identifier soloMode ("soloMode");
    const juce::Identifier automationMode ("automationMode");
    const juce::Identifier isPreviewEnabled ("isPreviewEnabled");
    const juce::Identifier isAutomationSuspendEnabled ("isAutomationSuspendEnabled");
    const juce::Identifier hasSelectionRange ("hasSelectionRange");
    const juce::Identifier selectionStartSample ("selectionStartSample");
    const juce::Identifier selectionEndSample ("selectionEndSample");
    const juce::Identifier timeSelectionViewAnchor ("timeSelectionViewAnchor");
    const juce::Identifier cursorSample ("cursorSample");
    const juce::Identifier projectEndSample ("projectEndSample");
    const juce::Identifier hasImportClipDraft ("hasImportClipDraft");
    const juce::Identifier importClipSourcePath ("importClipSourcePath");
    const juce::Identifier importClipSampleIn ("importClipSampleIn");
    const juce::Identifier importClipSampleOut ("importClipSampleOut");
    const juce::Identifier importClipSampleRate ("importClipSampleRate");

    // SELECTED_CLIP
    const juce::Identifier clipId ("clipId");
    // Selected clip nodes name their track under clipTrackId, whereas crossfade and track nodes
    // use trackId. A search by track has to use the key that belongs to the node type, or it finds
    // nothing.
    const juce::Identifier clipTrackId ("clipTrackId");
    const juce::Identifier clipSelected ("clipSelected");
    const juce::Identifier fadeInSelected ("fadeInSelected");
    const juce::Identifier fadeOutSelected ("fadeOutSelected");

    // SELECTED_CROSSFADE and TRACK
    const juce::Identifier crossfadeId ("crossfadeId");
    const juce::Identifier trackId ("trackId");

    // TRACK
    const juce::Identifier trackArmState ("trackArmState");
    const juce::Identifier trackInputMonitoringState ("trackInputMonitoringState");
    const juce::Identifier trackSoloState ("trackSoloState");
    const juce::Identifier trackSoloSafeState ("trackSoloSafeState");
    const juce::Identifier trackMuteState ("trackMuteState");
    const juce::Identifier trackUserMuteState ("trackUserMuteState");
    const juce::Identifier selectedTrackDisplayMode ("selectedTrackDisplayMode");
    const juce::Identifier selectedTrackContentType ("selectedTrackContentType");
    const juce::Identifier selectedAutomationParameterId ("selectedAutomationParameterId");

    // EDIT_TOOL
    const juce::Identifier toolId ("toolId");
    const juce::Identifier selected ("selected");
} // namespace prop

// Both limits are powers of two, 2 to the -4 and 2 to the 18, so a value clamped to either one is
// still a valid zoom step.
constexpr double kMinSamplesPerPixel = 0.0625;
constexpr double kMaxSamplesPerPixel = 262144.0;
// Stands in for the project rate in getTimecodeRates when the stored rate is not positive and
// finite.
constexpr double kFallbackSampleRate = 48000.0;

// Zoom levels are powers of two so that waveform peaks and grid lines line up
// across zoom steps; the rounding is in log terms, halves away from zero.
double snapSamplesPerPixel (double samplesPerPixel)
{
    // 1440 has a base-two logarithm of about 10.49 and becomes 1024, while 1500 has about 10.55
    // and becomes 2048; the switch lies near 1448. Callers must pass a positive number: the
    // logarithm of a negative one is NaN, and std::clamp would let that through.
    const auto snapped = std::pow (2.0, std::round (std::log2 (samplesPerPixel)));
    return std::clamp (snapped, kMinSamplesPerPixel, kMaxSamplesPerPixel);
}

// juce::var has a constructor for juce::int64 but none for every type int64_t may stand for. On
// platforms where int64_t is a long the direct call would be ambiguous, hence the cast.
juce::var int64Var (int64_t value)
{
    return juce::var ((juce::int64) value);
}

// The fallback is used only when the property is missing. The value passes through juce::int64 for
// the same reason as in int64Var, and sample positions beyond the 32-bit range survive.
int64_t readInt64 (const juce::ValueTree& tree, const juce::Identifier& id, int64_t fallback = 0)
{
    return (int64_t) (juce::int64) tree.getProperty (id, int64Var (fallback));
}

// Goes by the enumerator's number: 1 is the fade in, anything above is the fade out, and the rest
// is the clip body. Reordering the enum would silently change which property is read and written.
// The returned reference points at a constant, so callers may keep it.
const juce::Identifier& facetProperty (EditState::SelectedClipFacet facet)
{
    const auto value = (int) facet;
    if (value == 1)
        return prop::fadeInSelected;
    if (value > 1)
        return prop::fadeOutSelected;
    return prop::clipSelected;
}

// One facet property is enough to make a node explicit; facets still missing from such a node then
// read as false.
bool hasAnyFacetProperty (const juce::ValueTree& node)
{
    return node.hasProperty (prop::clipSelected) || node.hasProperty (prop::fadeInSelected) ||
           node.hasProperty (prop::fadeOutSelected);
}

// A node written without facet properties means "the clip body is selected".
// Before one facet of such a node is written, the implied state is spelled out,
// so that touching a fade does not silently drop the body selection.
void makeFacetsExplicit (juce::ValueTree& node)
{
    if (hasAnyFacetProperty (node))
        return;
    node.setProperty (prop::clipSelected, true, nullptr);
    node.setProperty (prop::fadeInSelected, false, nullptr);
    node.setProperty (prop::fadeOutSelected, false, nullptr);
}

// Turns a node into a plain entry without checking it. Ids may come back empty and all facets
// false, so callers filter the result themselves.
EditState::SelectedClipEntry entryFromNode (const juce::ValueTree& node)
{
    EditState::SelectedClipEntry entry;
    entry.clipId = node.getProperty (prop::clipId).toString();
    entry.trackId = node.getProperty (prop::clipTrackId).toString();
    // This branch covers the implied body selection, so a node holding only its two ids yields
    // body true and both fades false.
    if (! hasAnyFacetProperty (node))
    {
        entry.clipSelected = true;
        return entry;
    }
    entry.clipSelected = (bool) node.getProperty (prop::clipSelected, false);
    entry.fadeInSelected = (bool) node.getProperty (prop::fadeInSelected, false);
    entry.fadeOutSelected = (bool) node.getProperty (prop::fadeOutSelected, false);
    return entry;
}

// Tests each direct child and removes the matches without undo.
void removeChildrenWhere (juce::ValueTree& parent, const std::function<bool (const juce::ValueTree&)>& predicate)
{
    // Runs from the last child to the first because a removal shifts the later children down by
    // one. Counting upwards would skip the child that follows each removed one.
    for (int i = parent.getNumChildren(); --i >= 0;)
        if (predicate (parent.getChild (i)))
            parent.removeChild (i, nullptr);
}
} // namespace

//==============================================================================
EditState::EditState()
    : root (type::editState), globals (type::globals), view (type::view), selectedClips (type::selectedClips),
      selectedCrossfades (type::selectedCrossfades), tracks (type::tracks), editTools (type::editTools),
      debugTimers (type::debugTimers), trackStateIndex (tracks, prop::trackId)
{
    // Defaults are written without an undo manager, so undo can never go back past them. The scale
    // of 1440 is stored as it stands and does not go through snapSamplesPerPixel.
    view.setProperty (prop::viewStartSampleF, 0.0, nullptr);
    view.setProperty (prop::samplesPerPixel, 1440.0, nullptr);
    view.setProperty (prop::viewWidthPixels, 1000.0, nullptr);

    // Frame rate, start timecode and sample rate have to be in place before the cursor is set
    // further down, because getSessionStartSample reads all three. Otherwise it would work from
    // the getters' fallbacks, for example 25 frames per second instead of 24.
    globals.setProperty (prop::frameRate, 24.0, nullptr);
    globals.setProperty (prop::sessionStartTimecode, "00:00:00:00", nullptr);
    globals.setProperty (prop::projectOutputFormat, ChannelsFormatToToken (ChannelsFormat::Stereo), nullptr);
    globals.setProperty (prop::projectSampleRate, 48000.0, nullptr);
    globals.setProperty (prop::bufferSize, 512, nullptr);
    globals.setProperty (prop::timelineHeight, 20, nullptr);
    globals.setProperty (prop::headerHeight, 90, nullptr);
    globals.setProperty (kWaveformScaleId, 1.0, nullptr);
    globals.setProperty (prop::insertionFollowsPlayback, true, nullptr);
    globals.setProperty (prop::isLooping, false, nullptr);
    globals.setProperty (prop::soloMode, 0, nullptr);
    globals.setProperty (prop::automationMode, "Read", nullptr);
    globals.setProperty (prop::isPreviewEnabled, false, nullptr);
    globals.setProperty (prop::isAutomationSuspendEnabled, true, nullptr);
    globals.setProperty (prop::hasSelectionRange, false, nullptr);
    globals.setProperty (prop::selectionStartSample, int64Var (0), nullptr);
    globals.setProperty (prop::selectionEndSample, int64Var (0), nullptr);
    globals.setProperty (prop::timeSelectionViewAnchor, 0, nullptr);

    // The cursor starts at the session start.
    globals.setProperty (prop::cursorSample, int64Var (getSessionStartSample().value_or (0)), nullptr);

    globals.setProperty (prop::projectEndSample, int64Var (0), nullptr);
    globals.setProperty (prop::hasImportClipDraft, false, nullptr);
    globals.setProperty (prop::importClipSourcePath, "", nullptr);
    globals.setProperty (prop::importClipSampleIn, int64Var (0), nullptr);
    globals.setProperty (prop::importClipSampleOut, int64Var (0), nullptr);
    globals.setProperty (prop::importClipSampleRate, 0.0, nullptr);
    // The revision counters carry no data of their own. They only grow, so that an observer of the
    // globals branch learns that something kept elsewhere has changed.
    globals.setProperty (kTrackHierarchyRevisionId, 0, nullptr);
    globals.setProperty (kVideoTrackRevisionId, 0, nullptr);
    globals.setProperty (kTrackFormatRevisionId, 0, nullptr);
    globals.setProperty (kTrackNameRevisionId, 0, nullptr);

    // Appending shares the nodes and does not copy them, so the members and the root's children
    // stay the same objects. applySelectionChanges finds the selection branches by type under the
    // root and depends on this. A member must not be reassigned to a new tree later, or it would
    // lose that link.
    root.appendChild (projectSettings.getRoot(), nullptr);
    root.appendChild (globals, nullptr);
    root.appendChild (view, nullptr);
    root.appendChild (selectedClips, nullptr);
    root.appendChild (selectedCrossfades, nullptr);
    root.appendChild (tracks, nullptr);
    root.appendChild (editTools, nullptr);
    root.appendChild (debugTimers, nullptr);

    // One of the two tools starts selected, and it is the same one getSelectedEditTool falls back
    // to when no node carries the flag.
    const auto appendTool = [this] (const juce::String& toolId, bool selected)
    {
        juce::ValueTree tool (type::editTool);
        tool.setProperty (prop::toolId, toolId, nullptr);
        tool.setProperty (prop::selected, selected, nullptr);
        editTools.appendChild (tool, nullptr);
    };
    appendTool (kObjectSelectionToolId, false);
    appendTool (kTimeSelectionToolId, true);
}

EditState::~EditState() = default;

//==============================================================================
double EditState::getViewStartSampleF() const
{
    return (double) view.getProperty (prop::viewStartSampleF, 0.0);
}

void EditState::setViewStartSampleF (double startSample, juce::UndoManager* undoManager)
{
    // NaN has to be caught here: std::max returns its first argument when the comparison is false,
    // so it would hand NaN on instead of 0.
    if (std::isnan (startSample))
        return;
    view.setProperty (prop::viewStartSampleF, std::max (startSample, 0.0), undoManager);
}

int64_t EditState::getViewStartSample() const
{
    // The stored start may be fractional. Halves round away from zero, so 10.5 gives 11.
    return (int64_t) std::llround (getViewStartSampleF());
}

double EditState::getSamplesPerPixel() const
{
    return (double) view.getProperty (prop::samplesPerPixel, 1.0);
}

void EditState::setSamplesPerPixel (double samplesPerPixel, juce::UndoManager* undoManager)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // The old scale then stays.
    if (! (samplesPerPixel > 0.0))
        return;
    view.setProperty (prop::samplesPerPixel, snapSamplesPerPixel (samplesPerPixel), undoManager);
}

float EditState::getViewWidthPixels() const
{
    return (float) (double) view.getProperty (prop::viewWidthPixels, 1.0);
}

void EditState::setViewWidthPixels (float width, juce::UndoManager* undoManager)
{
    // Zero, negative and NaN widths are ignored, which keeps the last usable width for the
    // divisions and products below.
    if (! (width > 0.0f))
        return;
    view.setProperty (prop::viewWidthPixels, (double) width, undoManager);
}

// Shows a range by moving the start and deriving the scale from the current width, so the width
// should be up to date before the call.
void EditState::setViewRange (int64_t startSample, int64_t endSample, juce::UndoManager* undoManager)
{
    const auto width = (double) getViewWidthPixels();
    if (! (width > 0.0))
        return;

    // The start is clamped to zero, but the length below is measured from the start as it was
    // passed in.
    view.setProperty (prop::viewStartSampleF, (double) std::max<int64_t> (startSample, 0), undoManager);

    // At least one sample long; computed in double so extreme positions cannot overflow.
    const auto length = std::max ((double) endSample - (double) startSample, 1.0);
    // For samples 0 to 1,000,000 in a view 1000 pixels wide this gives 1000, which snaps to 1024,
    // so 1,024,000 samples are shown. Within the zoom limits the snapping can make the shown
    // length differ from the requested one by up to a factor of the square root of two, in either
    // direction.
    const auto samplesPerPixel = length / width;
    if (! (samplesPerPixel > 0.0))
        return;

    view.setProperty (prop::samplesPerPixel, snapSamplesPerPixel (samplesPerPixel), undoManager);
}

// Derived from width and scale on each call, so no stored end has to be kept in step with them.
int64_t EditState::getViewLengthSamples() const
{
    const auto width = (double) getViewWidthPixels();
    const auto samplesPerPixel = getSamplesPerPixel();
    if (! (width > 0.0) || ! (samplesPerPixel > 0.0))
        return 1;
    // Never less than one sample. At the finest scale of 0.0625 a view 7 pixels wide covers 0.4375
    // samples, which rounds to 0 and is lifted to 1.
    return std::max<int64_t> (1, (int64_t) std::llround (samplesPerPixel * width));
}

// Lies past the start in every usable position, since the length is at least one.
int64_t EditState::getViewEndSample() const
{
    return getViewStartSample() + getViewLengthSamples();
}

// Only the sign of the factor counts: a positive one doubles the samples per pixel and so zooms
// out, a negative one halves them and zooms in. A factor of 0.1 does the same as 5.0.
void EditState::zoom (float factor, int64_t anchorSample, juce::UndoManager* undoManager)
{
    const auto width = (double) getViewWidthPixels();
    const auto samplesPerPixel = getSamplesPerPixel();
    if (factor == 0.0f || std::isnan (factor) || ! (width > 0.0) || ! (samplesPerPixel > 0.0))
        return;

    const auto next = std::clamp (factor > 0.0f ? samplesPerPixel * 2.0 : samplesPerPixel / 2.0, kMinSamplesPerPixel,
                                  kMaxSamplesPerPixel);
    // At a zoom limit nothing changes. Without this return the view would still jump to the anchor
    // although the scale stayed the same.
    if (next == samplesPerPixel)
        return;

    // The anchor ends up in the middle of the view.
    view.setProperty (prop::viewStartSampleF, std::max (0.0, (double) anchorSample - next * width / 2.0), undoManager);
    // With scale 1024, width 1000, anchor 2,000,000 and a positive factor, the next scale is 2048
    // and the start becomes 2,000,000 - 1,024,000 = 976,000. Doubling or halving a power of two
    // gives another one, so the snap leaves it alone. An anchor near zero ends up left of the
    // middle, because the start cannot go below 0.
    view.setProperty (prop::samplesPerPixel, snapSamplesPerPixel (next), undoManager);
}

// Uses the unrounded start, so rounding happens once, on the final position. With start 1000 and
// scale 4, pixel 10 maps to sample 1040.
int64_t EditState::mapPixelToSample (float x) const
{
    const auto width = (double) getViewWidthPixels();
    const auto samplesPerPixel = getSamplesPerPixel();
    if (! (width > 0.0) || ! (samplesPerPixel > 0.0))
        return getViewStartSample();

    // Positions outside the view map to its nearest edge, and NaN maps to the left edge. NaN has
    // to be tested first, since std::clamp would return it and llround gives no defined result for
    // it.
    const auto pixel = std::isnan (x) ? 0.0 : std::clamp ((double) x, 0.0, width);
    return (int64_t) std::llround (getViewStartSampleF() + pixel * samplesPerPixel);
}

//==============================================================================
float EditState::getFrameRate() const
{
    return (float) (double) globals.getProperty (prop::frameRate, 25.0);
}

// Stores the rate only. The session start is kept as text, so the sample position it stands for
// can change with the frame rate; the cursor is not moved.
void EditState::setFrameRate (float framesPerSecond, juce::UndoManager* undoManager)
{
    globals.setProperty (prop::frameRate, (double) framesPerSecond, undoManager);
}

juce::String EditState::getSessionStartTimecode() const
{
    return globals.getProperty (prop::sessionStartTimecode, "00:00:00:00").toString();
}

// The text is parsed just to check it against the current rates. If that fails the old timecode
// stays and the caller gets false; on success the text itself is stored, not the sample position.
bool EditState::setSessionStartTimecode (const juce::String& timecode, juce::UndoManager* undoManager)
{
    if (! Timecode::parseTimecodeToSamples (timecode, getTimecodeRates()).has_value())
        return false;
    globals.setProperty (prop::sessionStartTimecode, timecode, undoManager);
    return true;
}

ChannelsFormat EditState::getProjectOutputFormat() const
{
    // A token that is not recognised reads as stereo, so callers get a usable format in any case.
    return ChannelsFormatFromToken (globals.getProperty (prop::projectOutputFormat, "Stereo").toString())
        .value_or (ChannelsFormat::Stereo);
}

void EditState::setProjectOutputFormat (ChannelsFormat format, juce::UndoManager* undoManager)
{
    globals.setProperty (prop::projectOutputFormat, ChannelsFormatToToken (format), undoManager);
}

double EditState::getProjectSampleRate() const
{
    return (double) globals.getProperty (prop::projectSampleRate, 48000.0);
}

void EditState::setProjectSampleRate (double sampleRate, juce::UndoManager* undoManager)
{
    // Refuses zero, negative values and NaN. Infinity passes this test and is dealt with in
    // getTimecodeRates.
    if (! (sampleRate > 0.0))
        return;
    globals.setProperty (prop::projectSampleRate, sampleRate, undoManager);
}

Timecode::Rates EditState::getTimecodeRates() const
{
    const auto sampleRate = getProjectSampleRate();
    // The rate is checked again on reading, because an infinite one passes the setter and the
    // property can also be written directly through the tree. Only the sample rate has a fallback
    // here; the frame rate is handed on as stored.
    const auto usable = sampleRate > 0.0 && std::isfinite (sampleRate);
    return {usable ? sampleRate : kFallbackSampleRate, (double) getFrameRate()};
}

// Computed afresh on each call, so it follows changes of timecode, frame rate and sample rate. It
// is empty when the stored text does not parse at the current rates, and callers have to allow for
// that.
std::optional<int64_t> EditState::getSessionStartSample() const
{
    return Timecode::parseTimecodeToSamples (getSessionStartTimecode(), getTimecodeRates());
}

int EditState::getBufferSize() const
{
    return (int) globals.getProperty (prop::bufferSize, 512);
}

void EditState::setBufferSize (int bufferSize, juce::UndoManager* undoManager)
{
    // A size of zero or less is ignored and the previous one stays in force.
    if (bufferSize <= 0)
        return;
    globals.setProperty (prop::bufferSize, bufferSize, undoManager);
}

int EditState::getTimelineHeight() const
{
    return (int) globals.getProperty (prop::timelineHeight, 20);
}

void EditState::setTimelineHeight (int height, juce::UndoManager* undoManager)
{
    globals.setProperty (prop::timelineHeight, height, undoManager);
}

int EditState::getHeaderHeight() const
{
    return (int) globals.getProperty (prop::headerHeight, 90);
}

void EditState::setHeaderHeight (int height, juce::UndoManager* undoManager)
{
    globals.setProperty (prop::headerHeight, height, undoManager);
}

float EditState::getWaveformScale() const
{
    return (float) (double) globals.getProperty (kWaveformScaleId, 1.0);
}

void EditState::setWaveformScale (float scale, juce::UndoManager* undoManager)
{
    globals.setProperty (kWaveformScaleId, (double) scale, undoManager);
}

int64_t EditState::getProjectEndSample() const
{
    return readInt64 (globals, prop::projectEndSample);
}

void EditState::setProjectEndSample (int64_t endSample, juce::UndoManager* undoManager)
{
    // A negative end is stored as 0.
    globals.setProperty (prop::projectEndSample, int64Var (std::max<int64_t> (endSample, 0)), undoManager);
}

//==============================================================================
int64_t EditState::getCursorSample() const
{
    return readInt64 (globals, prop::cursorSample);
}

// Stores the position as given, negative ones included, unlike the project end and the view start,
// which are clamped to 0.
void EditState::setCursorSample (int64_t sample, juce::UndoManager* undoManager)
{
    globals.setProperty (prop::cursorSample, int64Var (sample), undoManager);
}

bool EditState::hasSelectionRange() const
{
    return (bool) globals.getProperty (prop::hasSelectionRange, false);
}

// The flag decides whether there is a range; the two sample properties alone say nothing about
// that. The bounds are sorted again here because the properties can also be written directly
// through the tree, past setSelectionRange.
std::optional<SelectionRange> EditState::getSelectionRange() const
{
    if (! hasSelectionRange())
        return std::nullopt;
    const auto a = getSelectionStartSample();
    const auto b = getSelectionEndSample();
    return SelectionRange {std::min (a, b), std::max (a, b)};
}

// Still returns the last stored bound after clearSelectionRange, which resets only the flag and
// the anchor. Ask hasSelectionRange first, or use getSelectionRange.
int64_t EditState::getSelectionStartSample() const
{
    return readInt64 (globals, prop::selectionStartSample);
}

int64_t EditState::getSelectionEndSample() const
{
    return readInt64 (globals, prop::selectionEndSample);
}

// The two positions may come in either order: 900 and 300 are stored as start 300 and end 900.
// Equal positions still count as a range, one of length zero.
void EditState::setSelectionRange (int64_t a, int64_t b, juce::UndoManager* undoManager)
{
    globals.setProperty (prop::hasSelectionRange, true, undoManager);
    globals.setProperty (prop::selectionStartSample, int64Var (std::min (a, b)), undoManager);
    globals.setProperty (prop::selectionEndSample, int64Var (std::max (a, b)), undoManager);
    // Each new range drops the view anchor, so setTimeSelectionViewAnchor has to be called after
    // this method, not before it.
    globals.setProperty (prop::timeSelectionViewAnchor, (int) TimeSelectionViewAnchor::None, undoManager);
}

void EditState::clearSelectionRange (juce::UndoManager* undoManager)
{
    // The bounds are left in place, as the flag alone ends the selection.
    globals.setProperty (prop::hasSelectionRange, false, undoManager);
    globals.setProperty (prop::timeSelectionViewAnchor, (int) TimeSelectionViewAnchor::None, undoManager);
}

EditState::TimeSelectionViewAnchor EditState::getTimeSelectionViewAnchor() const
{
    const auto stored = (int) globals.getProperty (prop::timeSelectionViewAnchor, 0);
    // Only 1 and 2 are cast to the enum. Any other stored number reads as None, so a stray value
    // in the tree cannot reach a caller's switch.
    return stored == 1 || stored == 2 ? (TimeSelectionViewAnchor) stored : TimeSelectionViewAnchor::None;
}

void EditState::setTimeSelectionViewAnchor (TimeSelectionViewAnchor anchor, juce::UndoManager* undoManager)
{
    globals.setProperty (prop::timeSelectionViewAnchor, (int) anchor, undoManager);
}

bool EditState::getInsertionFollowsPlayback() const
{
    return (bool) globals.getProperty (prop::insertionFollowsPlayback, true);
}

void EditState::setInsertionFollowsPlayback (bool follows, juce::UndoManager* undoManager)
{
    globals.setProperty (prop::insertionFollowsPlayback, follows, undoManager);
}

bool EditState::getIsLooping() const
{
    return (bool) globals.getProperty (prop::isLooping, false);
}

void EditState::setIsLooping (bool looping, juce::UndoManager* undoManager)
{
    globals.setProperty (prop::isLooping, looping, undoManager);
}

EditState::SoloMode EditState::getSoloMode() const
{
    return (SoloMode) (int) globals.getProperty (prop::soloMode, 0);
}

void EditState::setSoloMode (SoloMode mode, juce::UndoManager* undoManager)
{
    // The mode is stored as its number, so the enumerator values are part of the stored state and
    // renumbering them would change its meaning.
    globals.setProperty (prop::soloMode, (int) mode, undoManager);
}

bool EditState::getIsAutomationPreviewEnabled() const
{
    return (bool) globals.getProperty (prop::isPreviewEnabled, false);
}

void EditState::setIsAutomationPreviewEnabled (bool enabled, juce::UndoManager* undoManager)
{
    globals.setProperty (prop::isPreviewEnabled, enabled, undoManager);
}

bool EditState::getIsAutomationSuspendEnabled() const
{
    return (bool) globals.getProperty (prop::isAutomationSuspendEnabled, true);
}

void EditState::setIsAutomationSuspendEnabled (bool enabled, juce::UndoManager* undoManager)
{
    globals.setProperty (prop::isAutomationSuspendEnabled, enabled, undoManager);
}

AutomationMode EditState::getAutomationMode() const
{
    // Read without a default text: the automation bridge asks once per parameter of a graph
    // build, and a default would be a new string each time.
    const auto* stored = globals.getPropertyPointer (prop::automationMode);
    const auto text = stored != nullptr ? stored->toString() : juce::String();
    if (text == "Latch")
        return AutomationMode::Latch;
    if (text == "Touch")
        return AutomationMode::Touch;
    // Reached for the stored text "Read" as well as for a missing property or an unknown text.
    return AutomationMode::Read;
}

void EditState::setAutomationMode (AutomationMode mode, juce::UndoManager* undoManager)
{
    // These words must match the ones compared in getAutomationMode letter for letter; a changed
    // spelling would read back as Read.
    const char* text = mode == AutomationMode::Touch ? "Touch" : mode == AutomationMode::Latch ? "Latch" : "Read";
    globals.setProperty (prop::automationMode, text, undoManager);
}

//==============================================================================
std::vector<EditState::SelectedClipEntry> EditState::getSelectedClipEntries() const
{
    std::vector<SelectedClipEntry> entries;
    for (const auto& node : selectedClips)
    {
        if (! node.hasType (type::selectedClip))
            continue;
        auto entry = entryFromNode (node);
        if (entry.clipId.isEmpty() || entry.trackId.isEmpty())
            continue;
        if (! entry.clipSelected && ! entry.fadeInSelected && ! entry.fadeOutSelected)
            continue;
        entries.push_back (std::move (entry));
    }
    return entries;
}

// Replaces the clip selection as a whole. Selected crossfades are left alone, and children of
// another type stay in the branch.
void EditState::setSelectedClipEntries (const std::vector<SelectedClipEntry>& entries)
{
    removeChildrenWhere (selectedClips, [] (const juce::ValueTree& node) { return node.hasType (type::selectedClip); });

    for (const auto& entry : entries)
    {
        // Applies the same two tests as getSelectedClipEntries, so nothing is stored that could
        // not be read back. Duplicates in the list are not merged.
        if (entry.clipId.isEmpty() || entry.trackId.isEmpty())
            continue;
        if (! entry.clipSelected && ! entry.fadeInSelected && ! entry.fadeOutSelected)
            continue;

        juce::ValueTree node (type::selectedClip);
        node.setProperty (prop::clipId, entry.clipId, nullptr);
        node.setProperty (prop::clipTrackId, entry.trackId, nullptr);
        // All three facets are written even when false, so the node never falls under the rule
        // that a node without facets means the body is selected.
        node.setProperty (prop::clipSelected, entry.clipSelected, nullptr);
        node.setProperty (prop::fadeInSelected, entry.fadeInSelected, nullptr);
        node.setProperty (prop::fadeOutSelected, entry.fadeOutSelected, nullptr);
        selectedClips.appendChild (node, nullptr);
    }
}

namespace
{
// Compares with the entry type's own operator== in a linear search, which suits the short lists of
// changed entries rather than a whole selection.
template <typename Entry>
bool selectionListContains (const std::vector<Entry>& entries, const Entry& entry)
{
    return std::find (entries.begin(), entries.end(), entry) != entries.end();
}

/** One pass over one selection list: removes the valid entries among `removed`, then appends
    the valid `added` ones not selected afterwards. `idOf` reads the id a node is looked up
    by, `read` a whole node, `write` makes one. */
template <typename Entry, typename IdOf, typename Read, typename IsValid, typename Write>
void changeSelectionList (juce::ValueTree& parent, const juce::Identifier& nodeType, const std::vector<Entry>& removed,
                          const std::vector<Entry>& added, std::vector<Entry>& reallyRemoved,
                          std::vector<Entry>& reallyAdded, IdOf idOf, Read read, IsValid isValid, Write write)
{
    // With nothing to change, even the walk over the current selection is saved.
    if (removed.empty() && added.empty())
        return;

    // Gathers the ids of both lists so that an untouched node costs one property read and one hash
    // lookup. Only nodes with a named id are read in full and compared with the entries.
    std::unordered_set<juce::String, TrackIdHash> named;
    for (const auto* list : {&removed, &added})
        for (const auto& entry : *list)
            named.insert (idOf (entry));

    std::vector<Entry> kept; // the named entries that stay
    // Walks backwards so that removing a child does not shift the ones still to be visited.
    for (int i = parent.getNumChildren(); --i >= 0;)
    {
        const auto node = parent.getChild (i);
        // idOf.property must name the property that holds the id idOf returns for an entry. If the
        // two differed, the nodes concerned would be passed over here and neither removed nor
        // recognised as already selected.
        if (! node.hasType (nodeType) || named.count (node.getProperty (idOf.property).toString()) == 0)
            continue;
        const auto entry = read (node);
        // Incomplete nodes are neither removed nor counted as kept, so they cannot block an added
        // entry.
        if (! isValid (entry))
            continue;
        // The id alone does not decide; the whole entry has to match. A node with a named id that
        // equals no removed entry is kept.
        if (selectionListContains (removed, entry))
        {
            parent.removeChild (i, nullptr);
            // Going from last to first, inserting at the front reports the removed entries in tree
            // order. A second node with the same entry is removed too, but reported once.
            if (! selectionListContains (reallyRemoved, entry))
                reallyRemoved.insert (reallyRemoved.begin(), entry);
        }
        else
        {
            kept.push_back (entry);
        }
    }

    for (const auto& entry : added)
    {
        // Looking in the kept entries is enough: a selected node outside that list has an id named
        // by neither list, so it cannot be the entry added here.
        if (! isValid (entry) || selectionListContains (kept, entry))
            continue;
        parent.appendChild (write (entry), nullptr);
        // Recording the entry also stops a duplicate later in the added list from being appended
        // twice.
        kept.push_back (entry);
        // An entry both removed and added is no net change and appears in neither result. With A
        // and B selected, removing A and adding A and C first takes A out, then appends A and
        // drops it from the removed list, then appends C. The tree holds B, A, C and only C is
        // reported as added.
        if (const auto wasRemoved = std::find (reallyRemoved.begin(), reallyRemoved.end(), entry);
            wasRemoved != reallyRemoved.end())
            reallyRemoved.erase (wasRemoved);
        else
            reallyAdded.push_back (entry);
    }
}
} // namespace

// Changes both selections by difference, touching only the nodes concerned, where
// setSelectedClipEntries rebuilds the list. The result holds the net changes, so entries that were
// not selected, or were already selected, do not appear in it. Facets are written exactly as the
// entries give them.
SelectionChanges applySelectionChanges (EditState& state,
                                        const std::vector<EditState::SelectedClipEntry>& removedEntries,
                                        const std::vector<EditState::SelectedClipEntry>& addedEntries,
                                        const std::vector<EditState::SelectedCrossfade>& removedCrossfadeList,
                                        const std::vector<EditState::SelectedCrossfade>& addedCrossfadeList)
{
    using SelectedClipEntry = EditState::SelectedClipEntry;
    using SelectedCrossfade = EditState::SelectedCrossfade;
    // The branches are looked up by type under the root because this is a free function using the
    // public tree. The returned trees are handles, so changes made through them reach the state
    // itself.
    auto selectedClips = state.getRoot().getChildWithName (type::selectedClips);
    auto selectedCrossfades = state.getRoot().getChildWithName (type::selectedCrossfades);
    SelectionChanges changes;

    // Pairs the id property of a node with the matching id of an entry, as changeSelectionList
    // needs both. The reference member points at a constant that outlives the call.
    struct ClipIdOf
    {
        const juce::Identifier& property = prop::clipId;
        const juce::String& operator() (const SelectedClipEntry& entry) const { return entry.clipId; }
    };
    changeSelectionList (
        selectedClips, type::selectedClip, removedEntries, addedEntries, changes.removedClipEntries,
        changes.addedClipEntries, ClipIdOf {}, entryFromNode,
        [] (const SelectedClipEntry& entry)
        {
            // The same rule as in getSelectedClipEntries, so the reported changes agree with what
            // that method returns before and after.
            return entry.clipId.isNotEmpty() && entry.trackId.isNotEmpty() &&
                   (entry.clipSelected || entry.fadeInSelected || entry.fadeOutSelected);
        },
        [] (const SelectedClipEntry& entry)
        {
            juce::ValueTree node (type::selectedClip);
            node.setProperty (prop::clipId, entry.clipId, nullptr);
            node.setProperty (prop::clipTrackId, entry.trackId, nullptr);
            node.setProperty (prop::clipSelected, entry.clipSelected, nullptr);
            node.setProperty (prop::fadeInSelected, entry.fadeInSelected, nullptr);
            node.setProperty (prop::fadeOutSelected, entry.fadeOutSelected, nullptr);
            return node;
        });

    // Plays the part of ClipIdOf for crossfades, which are looked up by their own id, not by that
    // of a clip.
    struct CrossfadeIdOf
    {
        const juce::Identifier& property = prop::crossfadeId;
        const juce::String& operator() (const SelectedCrossfade& crossfade) const { return crossfade.crossfadeId; }
    };
    changeSelectionList (
        selectedCrossfades, type::selectedCrossfade, removedCrossfadeList, addedCrossfadeList,
        changes.removedCrossfades, changes.addedCrossfades, CrossfadeIdOf {},
        [] (const juce::ValueTree& node)
        {
            return SelectedCrossfade {node.getProperty (prop::crossfadeId).toString(),
                                      node.getProperty (prop::trackId).toString()};
        },
        [] (const SelectedCrossfade& crossfade)
        { return crossfade.crossfadeId.isNotEmpty() && crossfade.trackId.isNotEmpty(); },
        [] (const SelectedCrossfade& crossfade)
        {
            juce::ValueTree node (type::selectedCrossfade);
            node.setProperty (prop::crossfadeId, crossfade.crossfadeId, nullptr);
            node.setProperty (prop::trackId, crossfade.trackId, nullptr);
            return node;
        });
    return changes;
}

// Returns a handle to the live node, so writing to it changes the selection. If nothing matches,
// the tree is invalid and callers test isValid before writing.
juce::ValueTree EditState::getSelectedClipEntry (const juce::String& clipId, const juce::String& trackId) const
{
    for (const auto& node : selectedClips)
        if (node.hasType (type::selectedClip) && node.getProperty (prop::clipId).toString() == clipId &&
            node.getProperty (prop::clipTrackId).toString() == trackId)
            return node;
    return {};
}

juce::ValueTree EditState::getOrCreateSelectedClipEntry (const juce::String& clipId, const juce::String& trackId)
{
    // An entry without both ids could never be read back as a selection.
    if (clipId.isEmpty() || trackId.isEmpty())
        return {};

    if (auto existing = getSelectedClipEntry (clipId, trackId); existing.isValid())
        return existing;

    juce::ValueTree node (type::selectedClip);
    node.setProperty (prop::clipId, clipId, nullptr);
    node.setProperty (prop::clipTrackId, trackId, nullptr);
    // The facets are written as false, not left out, because a node without them would count as a
    // selected body. The new node therefore selects nothing until the caller switches a facet on.
    node.setProperty (prop::clipSelected, false, nullptr);
    node.setProperty (prop::fadeInSelected, false, nullptr);
    node.setProperty (prop::fadeOutSelected, false, nullptr);
    selectedClips.appendChild (node, nullptr);
    return node;
}

// Asks for one facet only: a clip with just its fade in selected answers false for the body.
bool EditState::isClipFacetSelected (const juce::String& clipId, const juce::String& trackId,
                                     SelectedClipFacet facet) const
{
    const auto node = getSelectedClipEntry (clipId, trackId);
    if (! node.isValid())
        return false;

    const auto& property = facetProperty (facet);
    // A node without facet properties means the body is selected. For a fade the same node falls
    // through to the read below and gives false.
    if (property == prop::clipSelected && ! hasAnyFacetProperty (node))
        return true;
    return (bool) node.getProperty (property, false);
}

void EditState::setClipFacetSelected (const juce::String& clipId, const juce::String& trackId, SelectedClipFacet facet,
                                      bool selected)
{
    if (clipId.isEmpty() || trackId.isEmpty())
        return;

    // Deselecting never creates a node, since a missing one already means that nothing is
    // selected.
    auto node = selected ? getOrCreateSelectedClipEntry (clipId, trackId) : getSelectedClipEntry (clipId, trackId);
    if (! node.isValid())
        return;

    // Has to run before the write. Take a node with only its ids and switch its fade in off: it
    // becomes body true and both fades false, and it stays. Written the other way round, the node
    // would hold a single false facet and be dropped at the end as empty.
    makeFacetsExplicit (node);

    const auto& property = facetProperty (facet);
    node.setProperty (property, selected, nullptr);

    // The body and its fades are edited by different commands, so they are never
    // selected together; the two fades can be.
    if (selected)
    {
        if (property == prop::clipSelected)
        {
            node.setProperty (prop::fadeInSelected, false, nullptr);
            node.setProperty (prop::fadeOutSelected, false, nullptr);
        }
        else
        {
            node.setProperty (prop::clipSelected, false, nullptr);
        }
    }

    // Matters when the last facet was switched off, because the node is then taken out. After
    // selecting, one facet is on and the node stays.
    removeSelectedClipNodeIfEmpty (node);
}

// Decides whether a node is worth keeping. An invalid node selects nothing, while a valid one
// without facet properties counts as a selected body.
bool EditState::hasAnySelectedFacet (const juce::ValueTree& node)
{
    if (! node.isValid())
        return false;
    if (! hasAnyFacetProperty (node))
        return true;
    return (bool) node.getProperty (prop::clipSelected, false) ||
           (bool) node.getProperty (prop::fadeInSelected, false) ||
           (bool) node.getProperty (prop::fadeOutSelected, false);
}

// Takes the whole node out, and with it the body and both fades of this clip on this track.
void EditState::clearSelectionForClip (const juce::String& clipId, const juce::String& trackId)
{
    if (auto node = getSelectedClipEntry (clipId, trackId); node.isValid())
        selectedClips.removeChild (node, nullptr);
}

// Keeps a selected body. A node without facets ends up with the body on and both fades off, while
// a node that had only fades selected is removed.
void EditState::clearFadeSelectionForClip (const juce::String& clipId, const juce::String& trackId)
{
    auto node = getSelectedClipEntry (clipId, trackId);
    if (! node.isValid())
        return;
    makeFacetsExplicit (node);
    node.setProperty (prop::fadeInSelected, false, nullptr);
    node.setProperty (prop::fadeOutSelected, false, nullptr);
    removeSelectedClipNodeIfEmpty (node);
}

// The counterpart for the body: selected fades survive. A node without facets becomes explicit,
// loses its body flag, has nothing left and is removed.
void EditState::clearClipSelectionForClip (const juce::String& clipId, const juce::String& trackId)
{
    auto node = getSelectedClipEntry (clipId, trackId);
    if (! node.isValid())
        return;
    makeFacetsExplicit (node);
    node.setProperty (prop::clipSelected, false, nullptr);
    removeSelectedClipNodeIfEmpty (node);
}

// Clips with only a fade selected are left out; getSelectedClipEntries and getSelectedObjects
// report those.
std::vector<EditState::SelectedClip> EditState::getSelectedClips() const
{
    std::vector<SelectedClip> clips;
    for (const auto& entry : getSelectedClipEntries())
        if (entry.clipSelected)
            clips.push_back ({entry.clipId, entry.trackId});
    return clips;
}

// Each clip is entered with the body on and the fades off. As the whole list is replaced, earlier
// fade selections go as well.
void EditState::setSelectedClips (const std::vector<SelectedClip>& clips)
{
    std::vector<SelectedClipEntry> entries;
    entries.reserve (clips.size());
    for (const auto& clip : clips)
        entries.push_back ({clip.clipId, clip.trackId, true, false, false});
    setSelectedClipEntries (entries);
}

// Goes through the facet setter, so an existing node is reused and any selected fades of this clip
// are switched off.
void EditState::addSelectedClip (const SelectedClip& clip)
{
    setClipFacetSelected (clip.clipId, clip.trackId, SelectedClipFacet::Clip, true);
}

void EditState::removeSelectedClip (const juce::String& clipId)
{
    if (clipId.isEmpty())
        return;
    // Matches by clip id alone, so the entries of this id go on whatever track they name, fades
    // included.
    removeChildrenWhere (
        selectedClips, [&] (const juce::ValueTree& node)
        { return node.hasType (type::selectedClip) && node.getProperty (prop::clipId).toString() == clipId; });
}

// Clears the crossfades too. Passing an empty list to setSelectedClipEntries empties only the clip
// part.
void EditState::clearSelectedClips()
{
    removeChildrenWhere (selectedClips, [] (const juce::ValueTree& node) { return node.hasType (type::selectedClip); });
    clearSelectedCrossfades();
}

void EditState::clearSelectedClipEntries()
{
    clearSelectedClips();
}

// Flattens the selection to one object per selected facet, so a clip with both fades selected
// yields two. Clips come first in tree order, each as body, fade in, fade out; crossfades follow
// and carry no clip id.
std::vector<EditState::SelectedObject> EditState::getSelectedObjects() const
{
    std::vector<SelectedObject> objects;
    for (const auto& entry : getSelectedClipEntries())
    {
        if (entry.clipSelected)
            objects.push_back ({SelectedObject::Kind::ClipBody, entry.clipId, entry.trackId, {}});
        if (entry.fadeInSelected)
            objects.push_back ({SelectedObject::Kind::FadeIn, entry.clipId, entry.trackId, {}});
        if (entry.fadeOutSelected)
            objects.push_back ({SelectedObject::Kind::FadeOut, entry.clipId, entry.trackId, {}});
    }
    for (const auto& crossfade : getSelectedCrossfades())
        objects.push_back ({SelectedObject::Kind::Crossfade, {}, crossfade.trackId, crossfade.crossfadeId});
    return objects;
}

//==============================================================================
std::vector<EditState::SelectedCrossfade> EditState::getSelectedCrossfades() const
{
    std::vector<SelectedCrossfade> crossfades;
    for (const auto& node : selectedCrossfades)
    {
        if (! node.hasType (type::selectedCrossfade))
            continue;
        SelectedCrossfade crossfade {node.getProperty (prop::crossfadeId).toString(),
                                     node.getProperty (prop::trackId).toString()};
        // Nodes lacking either id are skipped, which matches the test setSelectedCrossfades makes
        // before writing.
        if (crossfade.crossfadeId.isNotEmpty() && crossfade.trackId.isNotEmpty())
            crossfades.push_back (std::move (crossfade));
    }
    return crossfades;
}

void EditState::setSelectedCrossfades (const std::vector<SelectedCrossfade>& crossfades)
{
    clearSelectedCrossfades();
    for (const auto& crossfade : crossfades)
    {
        if (crossfade.crossfadeId.isEmpty() || crossfade.trackId.isEmpty())
            continue;
        juce::ValueTree node (type::selectedCrossfade);
        node.setProperty (prop::crossfadeId, crossfade.crossfadeId, nullptr);
        node.setProperty (prop::trackId, crossfade.trackId, nullptr);
        selectedCrossfades.appendChild (node, nullptr);
    }
}

// An empty id is never selected. Without this test two empty ids could match an incomplete node
// that getSelectedCrossfades leaves out.
bool EditState::isCrossfadeSelected (const juce::String& crossfadeId, const juce::String& trackId) const
{
    if (crossfadeId.isEmpty() || trackId.isEmpty())
        return false;
    for (const auto& node : selectedCrossfades)
        if (node.hasType (type::selectedCrossfade) && node.getProperty (prop::crossfadeId).toString() == crossfadeId &&
            node.getProperty (prop::trackId).toString() == trackId)
            return true;
    return false;
}

// Writes the whole list anew with the crossfade at its end, so listeners see the existing nodes
// removed and added again. A crossfade without both ids is dropped by setSelectedCrossfades.
void EditState::addSelectedCrossfade (const SelectedCrossfade& crossfade)
{
    if (isCrossfadeSelected (crossfade.crossfadeId, crossfade.trackId))
        return;
    auto crossfades = getSelectedCrossfades();
    crossfades.push_back (crossfade);
    setSelectedCrossfades (crossfades);
}

void EditState::removeSelectedCrossfade (const juce::String& crossfadeId, const juce::String& trackId)
{
    removeChildrenWhere (selectedCrossfades,
                         [&] (const juce::ValueTree& node)
                         {
                             return node.hasType (type::selectedCrossfade) &&
                                    node.getProperty (prop::crossfadeId).toString() == crossfadeId &&
                                    node.getProperty (prop::trackId).toString() == trackId;
                         });
}

void EditState::clearSelectedCrossfades()
{
    removeChildrenWhere (selectedCrossfades,
                         [] (const juce::ValueTree& node) { return node.hasType (type::selectedCrossfade); });
}

//==============================================================================
juce::ValueTree EditState::getTrackState (const juce::String& trackId) const
{
    // Asks the index built over the tracks branch instead of searching its children, as the many
    // track getters below all come through here.
    return trackStateIndex.find (trackId);
}

// The node is created without undo even when the calling setter has an undo manager. Undoing the
// setter's change then restores the default value and leaves the node in place. An empty id gives
// an invalid tree, which the setters test for.
juce::ValueTree EditState::getOrCreateTrackState (const juce::String& trackId)
{
    if (trackId.isEmpty())
        return {};

    if (auto existing = getTrackState (trackId); existing.isValid())
        return existing;

    juce::ValueTree node (type::track);
    // The node is filled before it is appended, so whatever watches the tracks branch sees it
    // complete, with its id and all defaults.
    node.setProperty (prop::trackId, trackId, nullptr);
    node.setProperty (prop::trackArmState, 0, nullptr);
    node.setProperty (prop::trackInputMonitoringState, 0, nullptr);
    node.setProperty (prop::trackSoloState, 0, nullptr);
    node.setProperty (prop::trackSoloSafeState, false, nullptr);
    node.setProperty (prop::trackMuteState, 0, nullptr);
    node.setProperty (prop::trackUserMuteState, 0, nullptr);
    node.setProperty (prop::selectedTrackDisplayMode, TrackContentTypeStore::contentDisplayModeId(), nullptr);
    node.setProperty (prop::selectedTrackContentType, TrackContentTypeStore::waveformContentTypeId(), nullptr);
    node.setProperty (prop::selectedAutomationParameterId, juce::String(), nullptr);
    tracks.appendChild (node, nullptr);
    return node;
}

void EditState::ensureTrackState (const juce::String& trackId)
{
    getOrCreateTrackState (trackId);
}

// Also drops what other places hold for the track: the selected clips on it and its collapsed
// mark. A later track with the same id would otherwise start out with them.
void EditState::removeTrackState (const juce::String& trackId)
{
    if (trackId.isEmpty())
        return;

    removeChildrenWhere (tracks, [&] (const juce::ValueTree& node)
                         { return node.getProperty (prop::trackId).toString() == trackId; });
    removeSelectedClipNodesOfTrack (trackId);
    collapsedFolderIds.erase (trackId);
}

// For an unknown track the lookup gives an invalid tree, whose getProperty returns the fallback.
// The getters in this group therefore never create a node, in contrast to the setters.
int EditState::getTrackArmState (const juce::String& trackId) const
{
    return (int) getTrackState (trackId).getProperty (prop::trackArmState, 0);
}

int EditState::getTrackInputMonitoringState (const juce::String& trackId) const
{
    return (int) getTrackState (trackId).getProperty (prop::trackInputMonitoringState, 0);
}

int EditState::getTrackSoloState (const juce::String& trackId) const
{
    return (int) getTrackState (trackId).getProperty (prop::trackSoloState, 0);
}

int EditState::getTrackMuteState (const juce::String& trackId) const
{
    return (int) getTrackState (trackId).getProperty (prop::trackMuteState, 0);
}

int EditState::getTrackUserMuteState (const juce::String& trackId) const
{
    return (int) getTrackState (trackId).getProperty (prop::trackUserMuteState, 0);
}

bool EditState::getTrackSoloSafeState (const juce::String& trackId) const
{
    return (bool) getTrackState (trackId).getProperty (prop::trackSoloSafeState, false);
}

bool EditState::isClipGainVisible (const juce::String& trackId) const
{
    // New track nodes do not contain this property, so clip gain reads as hidden until
    // setTrackClipGainVisibility writes it.
    return (bool) getTrackState (trackId).getProperty (kClipGainVisibleId, false);
}

juce::String EditState::getTrackSelectedDisplayMode (const juce::String& trackId) const
{
    return getTrackState (trackId)
        .getProperty (prop::selectedTrackDisplayMode, TrackContentTypeStore::contentDisplayModeId())
        .toString();
}

juce::String EditState::getTrackSelectedContentType (const juce::String& trackId) const
{
    return getTrackState (trackId)
        .getProperty (prop::selectedTrackContentType, TrackContentTypeStore::waveformContentTypeId())
        .toString();
}

std::optional<ParameterId> EditState::getTrackSelectedAutomationParameterId (const juce::String& trackId) const
{
    // Read without a fallback, because a missing property turns into empty text and so means the
    // same as the default: no parameter chosen.
    const auto text = getTrackState (trackId).getProperty (prop::selectedAutomationParameterId).toString();
    if (text.isEmpty())
        return std::nullopt;
    return ParameterId::fromString (text);
}

void EditState::setTrackArmState (const juce::String& trackId, int state, juce::UndoManager* undoManager)
{
    // The pattern of the track setters: the node is created on demand, and an empty track id
    // yields an invalid node, so the call does nothing.
    if (auto node = getOrCreateTrackState (trackId); node.isValid())
        node.setProperty (prop::trackArmState, state, undoManager);
}

void EditState::setTrackInputMonitoringState (const juce::String& trackId, int state, juce::UndoManager* undoManager)
{
    if (auto node = getOrCreateTrackState (trackId); node.isValid())
        node.setProperty (prop::trackInputMonitoringState, state, undoManager);
}

void EditState::setTrackSoloState (const juce::String& trackId, int state, juce::UndoManager* undoManager)
{
    if (auto node = getOrCreateTrackState (trackId); node.isValid())
        node.setProperty (prop::trackSoloState, state, undoManager);
}

void EditState::setTrackSoloSafeState (const juce::String& trackId, bool soloSafe, juce::UndoManager* undoManager)
{
    if (auto node = getOrCreateTrackState (trackId); node.isValid())
        node.setProperty (prop::trackSoloSafeState, soloSafe, undoManager);
}

void EditState::setTrackMuteState (const juce::String& trackId, int state, juce::UndoManager* undoManager)
{
    if (auto node = getOrCreateTrackState (trackId); node.isValid())
        node.setProperty (prop::trackMuteState, state, undoManager);
}

void EditState::setTrackUserMuteState (const juce::String& trackId, int state, juce::UndoManager* undoManager)
{
    if (auto node = getOrCreateTrackState (trackId); node.isValid())
        node.setProperty (prop::trackUserMuteState, state, undoManager);
}

void EditState::setTrackSelectedDisplayMode (const juce::String& trackId, const juce::String& mode)
{
    auto node = getOrCreateTrackState (trackId);
    if (! node.isValid())
        return;

    // The old mode has to be read before it is overwritten, since the test below depends on the
    // change.
    const auto previous =
        node.getProperty (prop::selectedTrackDisplayMode, TrackContentTypeStore::contentDisplayModeId()).toString();
    node.setProperty (prop::selectedTrackDisplayMode, mode, nullptr);

    // Clip selections on the track are dropped only on the switch into automation display. Setting
    // that mode again, or going to another mode, keeps them.
    if (previous != mode && mode == TrackContentTypeStore::automationDisplayModeId())
        removeSelectedClipNodesOfTrack (trackId);
}

void EditState::setTrackSelectedContentType (const juce::String& trackId, const juce::String& contentType)
{
    if (auto node = getOrCreateTrackState (trackId); node.isValid())
        node.setProperty (prop::selectedTrackContentType, contentType, nullptr);
}

void EditState::setTrackSelectedAutomationParameterId (const juce::String& trackId, const ParameterId& parameterId)
{
    if (auto node = getOrCreateTrackState (trackId); node.isValid())
        node.setProperty (prop::selectedAutomationParameterId, parameterId.toString(), nullptr);
}

void EditState::setTrackClipGainVisibility (const juce::String& trackId, bool visible)
{
    if (auto node = getOrCreateTrackState (trackId); node.isValid())
        node.setProperty (kClipGainVisibleId, visible, nullptr);
}

//==============================================================================
bool EditState::isFolderCollapsed (const juce::String& trackId) const
{
    return trackId.isNotEmpty() && collapsedFolderIds.count (trackId) > 0;
}

void EditState::setFolderCollapsed (const juce::String& trackId, bool collapsed)
{
    if (trackId.isEmpty())
        return;
    // The set lives outside the tree, so no listener is told and undo does not cover it. Repeating
    // a call with the same value changes nothing.
    if (collapsed)
        collapsedFolderIds.insert (trackId);
    else
        collapsedFolderIds.erase (trackId);
}

void EditState::toggleFolderCollapsed (const juce::String& trackId)
{
    if (trackId.isEmpty())
        return;
    // erase returns the number of ids removed. Zero means the folder was not collapsed, so it is
    // collapsed now; one means it has just been opened.
    if (collapsedFolderIds.erase (trackId) == 0)
        collapsedFolderIds.insert (trackId);
}

//==============================================================================
juce::String EditState::getSelectedEditTool() const
{
    // The first node with the flag wins.
    for (const auto& tool : editTools)
        if (tool.hasType (type::editTool) && (bool) tool.getProperty (prop::selected, false))
            return tool.getProperty (prop::toolId).toString();
    return kTimeSelectionToolId;
}

// An unknown tool id is not refused but gets a node of its own. It starts unselected, so that two
// tools do not carry the flag until setSelectedEditTool has moved it.
juce::ValueTree EditState::getOrCreateEditToolState (const juce::String& toolId, juce::UndoManager* undoManager)
{
    for (const auto& tool : editTools)
        if (tool.hasType (type::editTool) && tool.getProperty (prop::toolId).toString() == toolId)
            return tool;

    juce::ValueTree tool (type::editTool);
    tool.setProperty (prop::toolId, toolId, undoManager);
    tool.setProperty (prop::selected, false, undoManager);
    editTools.appendChild (tool, undoManager);
    return tool;
}

void EditState::setSelectedEditTool (const juce::String& toolId, juce::UndoManager* undoManager)
{
    if (toolId.isEmpty())
        return;

    // The node must exist before the loop, which sets the flag only on nodes it finds. Without
    // this call an unknown id would clear the flag everywhere and select nothing.
    getOrCreateEditToolState (toolId, undoManager);
    // The loop variable is a copy of the handle, not of the node, so setProperty reaches the
    // stored tool. One pass clears the other tools and sets this one.
    for (auto tool : editTools)
        if (tool.hasType (type::editTool))
            tool.setProperty (prop::selected, tool.getProperty (prop::toolId).toString() == toolId, undoManager);
}

//==============================================================================
std::optional<ImportClipDraft> EditState::getImportClipDraft() const
{
    // The flag alone says whether a draft exists; the other properties always hold something, even
    // if only their cleared values.
    if (! (bool) globals.getProperty (prop::hasImportClipDraft, false))
        return std::nullopt;

    // Only full paths are ever stored; anything else cannot name the file.
    const auto path = globals.getProperty (prop::importClipSourcePath).toString();
    // Tested before the juce::File is built, as its constructor expects an absolute path and
    // asserts in debug builds on a relative one.
    if (! juce::File::isAbsolutePath (path))
        return std::nullopt;

    ImportClipDraft draft;
    draft.sourceFile = juce::File (path);
    draft.sampleIn = readInt64 (globals, prop::importClipSampleIn);
    draft.sampleOut = readInt64 (globals, prop::importClipSampleOut);
    draft.sampleRate = (double) globals.getProperty (prop::importClipSampleRate, 0.0);

    // The setter makes the same check, but the properties can also be changed through the tree, so
    // the draft is tested again as a whole.
    if (! draft.isValid())
        return std::nullopt;
    return draft;
}

void EditState::setImportClipDraft (const ImportClipDraft& draft, juce::UndoManager* undoManager)
{
    // An invalid draft is ignored and a draft stored earlier stays. Use clearImportClipDraft to
    // remove one.
    if (! draft.isValid())
        return;

    globals.setProperty (prop::hasImportClipDraft, true, undoManager);
    globals.setProperty (prop::importClipSourcePath, draft.sourceFile.getFullPathName(), undoManager);
    globals.setProperty (prop::importClipSampleIn, int64Var (draft.sampleIn), undoManager);
    globals.setProperty (prop::importClipSampleOut, int64Var (draft.sampleOut), undoManager);
    globals.setProperty (prop::importClipSampleRate, draft.sampleRate, undoManager);
}

// Resets the values along with the flag, so no old path or range is left behind in the tree.
void EditState::clearImportClipDraft (juce::UndoManager* undoManager)
{
    globals.setProperty (prop::hasImportClipDraft, false, undoManager);
    globals.setProperty (prop::importClipSourcePath, "", undoManager);
    globals.setProperty (prop::importClipSampleIn, int64Var (0), undoManager);
    globals.setProperty (prop::importClipSampleOut, int64Var (0), undoManager);
    globals.setProperty (prop::importClipSampleRate, 0.0, undoManager);
}

//==============================================================================
void EditState::setTrackHierarchyTrackInfos (const std::vector<TrackHierarchyTrackInfo>& infos)
{
    // Replaces the storage that getTrackHierarchyTrackInfo points into, so pointers obtained
    // earlier must not be used after this call.
    trackHierarchyInfos = infos;

    trackHierarchyIndexById.clear();
    trackHierarchyIndexById.reserve (trackHierarchyInfos.size());
    // Rows without an id stay in the list but cannot be looked up. try_emplace leaves an existing
    // key alone, so with a repeated id the first row is the one found.
    for (size_t i = 0; i < trackHierarchyInfos.size(); ++i)
        if (trackHierarchyInfos[i].trackId.isNotEmpty())
            trackHierarchyIndexById.try_emplace (trackHierarchyInfos[i].trackId, i);

    // Must come before the property write, which calls listeners at once. They would otherwise
    // find the splice of an earlier update and take it for this change.
    lastTrackHierarchyInfoSplice.reset();
    globals.setProperty (kTrackHierarchyRevisionId, getTrackHierarchyRevision() + 1, nullptr);
}

// Expects the complete new list in infos, of which only the rows from first on, insertedCount of
// them, are copied. They take the place of replacedCount old rows at the same position, and the
// rest must be unchanged.
void EditState::updateTrackHierarchyTrackInfos (const std::vector<TrackHierarchyTrackInfo>& infos, size_t first,
                                                size_t replacedCount, size_t insertedCount)
{
    // The order of the tests keeps the unsigned subtractions from wrapping. The last one demands
    // equally many untouched rows on both sides: with 10 old rows, 2 replaced and 4 inserted, the
    // new list must have 12, since 12 - 4 equals 10 - 2. Only counts are compared, not the
    // contents of the untouched rows.
    if (first > trackHierarchyInfos.size() || replacedCount > trackHierarchyInfos.size() - first
        || first + insertedCount > infos.size()
        || infos.size() - insertedCount != trackHierarchyInfos.size() - replacedCount)
    {
        // Stops in a debugger in debug builds. Otherwise the full replacement takes over, which
        // gives the right list whatever the counts were.
        jassertfalse; // not a change of the list kept here
        setTrackHierarchyTrackInfos (infos);
        return;
    }

    // The old ids leave the index while their rows still exist, because the ids are read from
    // those rows.
    for (size_t i = first; i < first + replacedCount; ++i)
        trackHierarchyIndexById.erase (trackHierarchyInfos[i].trackId);

    const auto begin = trackHierarchyInfos.begin() + (std::ptrdiff_t) first;
    trackHierarchyInfos.erase (begin, begin + (std::ptrdiff_t) replacedCount);
    // The position is worked out again from begin(), since the erase above invalidates iterators
    // from that point on.
    trackHierarchyInfos.insert (trackHierarchyInfos.begin() + (std::ptrdiff_t) first,
                                infos.begin() + (std::ptrdiff_t) first,
                                infos.begin() + (std::ptrdiff_t) (first + insertedCount));

    // Every row from the change onwards may have moved. With 2 rows replaced by 4 at position 3,
    // old row 5 is now row 7. Rows before first keep their index.
    for (size_t i = first; i < trackHierarchyInfos.size(); ++i)
        if (trackHierarchyInfos[i].trackId.isNotEmpty())
            trackHierarchyIndexById[trackHierarchyInfos[i].trackId] = i;

    const auto revision = getTrackHierarchyRevision() + 1;
    // The splice records the revision it leads to, so an observer can tell whether it describes
    // the step just seen. It is stored before the property is written, because listeners run
    // during that write and may ask for it.
    lastTrackHierarchyInfoSplice = TrackHierarchyInfoSplice {revision, first, replacedCount, insertedCount};
    globals.setProperty (kTrackHierarchyRevisionId, revision, nullptr);
}

int EditState::getTrackHierarchyRevision() const
{
    return (int) globals.getProperty (kTrackHierarchyRevisionId, 0);
}

// Returns a pointer into the list, or nullptr for an unknown id. It holds only until the next
// change of the hierarchy infos, so callers should not store it.
const TrackHierarchyTrackInfo* EditState::getTrackHierarchyTrackInfo (const juce::String& trackId) const
{
    const auto found = trackHierarchyIndexById.find (trackId);
    return found != trackHierarchyIndexById.end() ? &trackHierarchyInfos[found->second] : nullptr;
}

// Counting up makes the value differ from the stored one, and that is what makes the tree notify:
// setProperty stays silent when the value is equal.
void EditState::bumpVideoTrackRevision()
{
    globals.setProperty (kVideoTrackRevisionId, (int) globals.getProperty (kVideoTrackRevisionId, 0) + 1, nullptr);
}

void EditState::bumpTrackFormatRevision()
{
    globals.setProperty (kTrackFormatRevisionId, (int) globals.getProperty (kTrackFormatRevisionId, 0) + 1, nullptr);
}

void EditState::bumpTrackNameRevision()
{
    globals.setProperty (kTrackNameRevisionId, (int) globals.getProperty (kTrackNameRevisionId, 0) + 1, nullptr);
}

//==============================================================================
void EditState::removeSelectedClipNodesOfTrack (const juce::String& trackId)
{
    removeChildrenWhere (
        selectedClips, [&] (const juce::ValueTree& node)
        { return node.hasType (type::selectedClip) && node.getProperty (prop::clipTrackId).toString() == trackId; });
}

// The parameter is a copied handle, so the node can be removed from the branch while the caller
// still holds it.
void EditState::removeSelectedClipNodeIfEmpty (juce::ValueTree node)
{
    if (! hasAnySelectedFacet (node))
        selectedClips.removeChild (node, nullptr);
}
