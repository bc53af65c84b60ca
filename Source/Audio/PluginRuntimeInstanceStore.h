#pragma once

#include "Audio/InsertStateProblems.h"
#include "Audio/PluginRuntimeFactory.h"
#include "Audio/PluginRuntimeInstance.h"
#include "Model/TrackPluginInstance.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <set>
#include <vector>

class Edit;

/** The live plug-in processors of the graph, one per plug-in instance id: the track
    inserts the graph's insert chains run, and processors registered from outside the
    graph (ad hoc, e.g. the offline processor's chain). Kept across graph rebuilds, so a
    rebuilt graph reuses the same processors and their state.

    Message thread only, except get(), which the plug-in automation runtime also calls on the
    render thread; whoever owns the store keeps such reads apart from every change (the
    store itself does not lock). Pointers to instances are valid until the next change of
    the store; a processor itself stays where it is until it is removed.

    Retiring processors: the render thread runs the processors through the graph's insert
    chains, and the plug-in automation runtime resolves its write targets through get().
    Removal (unregisterAdHoc, purgeUnused, clear, and the replacement in registerAdHoc)
    therefore never destroys a processor: it hands the removed processors back to the caller
    as RetiredProcessors. The caller may remove only processors that no live graph node
    refers to any more (rebuild or shut down the graph first), and must keep what it gets
    back alive until the render thread has finished the block it may still be running;
    only then may it release and destroy them. The store must not change while a block is
    rendered with its processors.
*/
class PluginRuntimeInstanceStore
{
public:
    /** Processors taken out of the store, still alive; the caller decides when the render
        thread has let go of them and destroys them then. */
    using RetiredProcessors = std::vector<PluginProcessorHandle>;

    PluginRuntimeInstanceStore() = default;
    /** Destroys the processors still held (PluginProcessorDisposal): only after the graph
        that ran them is gone. */
    ~PluginRuntimeInstanceStore();

    //==============================================================================
    /** The first instance (track or ad hoc) with that id; null when there is none.
        Allocation-free; safe on the render thread only while the store does not change. */
    PluginRuntimeInstance* get (const juce::String& pluginInstanceId);

    /** The instance with the insert's instance id, created and prepared when absent, with
        the insert's settings given back (PluginRuntimeFactory). An existing instance is
        returned unchanged, whatever track, entry, settings, rate or block size is given
        now. Returns null with the reason in errorMessage when the id is empty ("Track
        plugin instance id must not be empty") or the processor cannot be made (the
        factory's messages, or "Plugin runtime creation returned a null processor").

        An insert whose settings could not be read or given back runs at its defaults; the
        first time that happens to an instance id, it is noted for takeStateProblems, also
        when its plug-in cannot be made at all. */
    PluginRuntimeInstance* getOrCreate (const juce::String& trackId, const TrackPluginInstance& instance,
                                        double sampleRate, int blockSize, juce::String* errorMessage = nullptr);

    /** Prepares every track instance's processor again whose sample rate or block size
        differs from these (the device changed); ad-hoc processors belong to offline jobs
        and are left alone. Only while no block is rendered with the processors. */
    void prepareTrackInstances (double sampleRate, int blockSize);

    /** The editor of the instance's processor: its active editor, or a new one. Null when
        there is no such instance, it has no processor or the processor has no editor. */
    juce::AudioProcessorEditor* getOrCreatePluginEditor (const juce::String& pluginInstanceId);

    //==============================================================================
    /** The problems noted since the last call, in the order they arose; then forgets them. */
    std::vector<InsertStateProblem> takeStateProblems();

    /** The track instances whose settings a copy into the edit is to take: every one, or
        only those whose plug-in reported a change (PluginStateChangeWatch) since it was
        last handed out here. The reports of those handed out are cleared. Pointers as for
        get(). */
    std::vector<PluginRuntimeInstance*> collectForStateCapture (bool onlyReportedChanges);

    /** Copies the state of each collected instance's plug-in (pluginStateTransfer::capture)
        into the edit's record of its insert; a record that holds that state already, an
        insert no longer in the edit and a plug-in that gives none are left alone. Returns
        how many plug-ins were asked: each costs a call into the plug-in, which builds its
        state. */
    int storeStatesInto (Edit& edit, bool onlyReportedChanges);

    //==============================================================================
    /** Takes over a processor under the key, after removing the ad-hoc instances already
        registered under it; track instances with the same id are not touched. Returns the
        replaced processors (see Retiring processors). */
    [[nodiscard]] RetiredProcessors registerAdHoc (const juce::String& key, PluginProcessorHandle processor);

    /** Removes every ad-hoc instance with that key and returns their processors. */
    [[nodiscard]] RetiredProcessors unregisterAdHoc (const juce::String& key);

    /** Removes every track instance whose id is not in the set, keeping the order of the
        rest, and returns their processors. Ad-hoc instances stay. */
    [[nodiscard]] RetiredProcessors purgeUnused (const std::set<juce::String>& pluginInstanceIdsToKeep);

    /** Removes every instance and returns their processors. */
    [[nodiscard]] RetiredProcessors clear();

private:
    //==============================================================================
    template <typename Predicate>
    RetiredProcessors removeIf (Predicate shouldRemove);

    /** Deletes the processor's editor, if it has one. Message thread. */
    static void deleteEditor (juce::AudioProcessor& processor);

    /** Notes the problem once per instance id (logged each time it is noted). */
    void noteStateProblem (const juce::String& trackId, const TrackPluginInstance& instance,
                           PluginStateProblem problem);

    PluginRuntimeFactory factory;
    std::vector<PluginRuntimeInstance> instances;
    std::vector<InsertStateProblem> stateProblems;
    std::set<juce::String> stateProblemIds; ///< instance ids whose problem was noted once

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginRuntimeInstanceStore)
};
