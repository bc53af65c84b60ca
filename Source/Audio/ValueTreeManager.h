#pragma once

#include "Audio/ParameterOnlyProcessor.h"
#include "Automation/ParameterDefinition.h"
#include "Automation/ParameterId.h"
#include "Model/TrackIdHash.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class Edit;

/** The plain-value parameter tree of the native track parameters (volume, pan, width,
    mute and one level per send): one juce::AudioParameterFloat per parameter of every
    track, with the parameter's ParameterId text as its id. The atomic raw values are the
    fallback levels of the channel strips and follow the last value of each automation
    curve during playback.

    Every graph build starts every native parameter at its definition's default. A build
    whose edit has the same tracks, in the same order, with the same definitions as the
    previous build's takes the previous tree over (takeOverUnchangedTree) rather than
    making it again: the raw-value pointers stay valid, which keeps the nodes of the
    previous build, still rendering, safe. Otherwise raw-value pointers of an earlier tree
    must not outlive it.

    A tree is made in two steps, so that a graph build can make it on another thread while
    it builds the strips: gatherParameters reads the edit into a ParameterList (message
    thread), makeTree makes the tree of a list (any thread). Strips find their parameters'
    positions in the list first and their raw values by position once the tree is in
    (adoptTree). registerNativeParametersForAudioGraph does both steps at once.

    Threads: gathering, adopting, registration, the lookups and setters on the message
    thread; makeTree on any thread; the render thread reads and writes only through the
    raw-value pointers, which are atomics.
*/
class ValueTreeManager
{
public:
    /** A processor that exists only to own the parameters: it processes nothing, has no
        editor, no MIDI, one unnamed program and no state, and accepts every layout. */
    class ParameterHost : public ParameterOnlyProcessor
    {
    public:
        ParameterHost() = default;

        const juce::String getName() const override { return "ValueTreeManagerHost"; }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterHost)
    };

    /** Every track parameter of the edit, in the order the tree adds them, and where each
        (track id, key) sits among them. Never changed once gathered, so any thread may read
        it. The id texts are left to makeTree: it is the part of gathering that costs. */
    class ParameterList
    {
    public:
        /** One track parameter. */
        struct Entry
        {
            juce::String trackId;
            ParameterDefinition definition; ///< key, name, range and default
        };

        const std::vector<Entry>& getEntries() const noexcept { return entries; }

        /** Whether gathering the edit now would give this list: the same tracks in the same
            order, and a parameter store at the revision it was gathered at. Linear in the
            tracks; no allocation. */
        bool isGatheredFrom (const Edit& edit) const;

        /** The position of the track's parameter in getEntries(); -1 when it is not listed.
            One hash of the track id's bytes and a byte comparison with each of that track's
            few keys; no allocation. */
        int find (const juce::String& trackId, const juce::String& key) const;

    private:
        friend class ValueTreeManager;

        std::vector<Entry> entries; ///< one track's contiguous
        std::unordered_map<juce::String, std::pair<size_t, size_t>, TrackIdHash> entriesByTrack; ///< first entry, count
        std::vector<juce::String> trackIds; ///< the edit's track ids, in its order
        uint64_t storeRevision = 0;         ///< the parameter store's, when gathered
    };

    /** A tree made from a list: its host, the framework's tree state, and each list
        position's raw value (an id that repeats an earlier one, possible with ids that
        contain ":", is one parameter: both positions read it). Destroyed on the message
        thread: the tree state is a timer. */
    class Tree
    {
    public:
        ~Tree();

        juce::AudioProcessorValueTreeState& getState() const noexcept { return *state; }

        /** The raw value at the list position; null outside the list. No lookup. */
        std::atomic<float>* getRawValue (int position) const noexcept
        {
            return position >= 0 && (size_t) position < rawValues.size() ? rawValues[(size_t) position] : nullptr;
        }

    private:
        friend class ValueTreeManager;
        Tree() = default;

        // The tree stays attached to its host for life (the host keeps its parameters);
        // the tree goes before its host.
        std::unique_ptr<ParameterHost> host;
        std::unique_ptr<juce::AudioProcessorValueTreeState> state;
        std::vector<std::atomic<float>*> rawValues;          ///< by list position, from firstPosition
        std::vector<juce::RangedAudioParameter*> parameters; ///< by list position, from firstPosition
        int firstPosition = 0;                               ///< the list position of the tree's first parameter

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tree)
    };

    /** No tree until the first registration. */
    ValueTreeManager();
    ~ValueTreeManager();

    //==============================================================================
    /** Builds a new tree of type "BM_Parameters" from the parameter store's definitions of
        every track of the edit, in the edit's track order, each id once (a repeated id is
        skipped), each parameter at its definition's default; the previous tree and its
        raw values are destroyed. Message thread, while no node reads the previous tree.

        Only the edit is needed: the parameters come from its tracks and its parameter
        store. */
    void registerNativeParametersForAudioGraph (const Edit& edit);

    /** The first step: the parameters registerNativeParametersForAudioGraph would put in
        the tree, in its order. Message thread. Linear in the edit's track parameters. */
    static std::shared_ptr<const ParameterList> gatherParameters (const Edit& edit);

    /** The second step: a tree of type "BM_Parameters" holding the list's parameters at
        their defaults, each id once (a repeated id is skipped), every raw value resolved by
        position. Any thread: it touches nothing but what it makes. The tree state starts a
        timer whose callbacks run on the message thread when it next dispatches messages: a
        caller off the message thread keeps the message thread from dispatching until the
        tree is made (a graph build waits for it). Destroy the result on the message
        thread. */
    static std::unique_ptr<Tree> makeTree (const ParameterList& list);

    /** Takes the list the next tree will be made of, dropping the current tree and its raw
        values: until adoptTree, positions are found but raw values are null. Message thread,
        while no node reads the current tree. */
    void setParameterList (std::shared_ptr<const ParameterList> list);

    /** Takes the tree made from the current list. Message thread. */
    void adoptTree (std::unique_ptr<Tree> tree);

    /** When this (empty) manager has no list yet and the previous manager's tree was made
        from a list gathered from the edit as it is now, moves that list and tree here, puts
        every parameter back at its default, and returns true; the previous manager is left
        without them. Otherwise changes nothing and returns false. Message thread, while
        the previous build's nodes may still render: they keep reading and writing the same
        raw values, which this manager now owns. */
    bool takeOverUnchangedTree (ValueTreeManager& previous, const Edit& edit);

    /** takeOverUnchangedTree, or, when the edit only gained tracks since (every track the
        previous list holds is still there, in the same order, with the same definitions),
        the same with the new tracks' parameters appended to the list and made as a tree of
        their own: the previous positions and raw values stay. False, changing nothing, in any
        other case (a track gone or moved, a definition changed, a new parameter id that an
        earlier one already has). O(parameters) plus the new tree. Message thread, as
        takeOverUnchangedTree. */
    bool takeOverTreeWithAddedTracks (ValueTreeManager& previous, const Edit& edit);

    /** The track parameter's position in the current list; -1 without a list or when it is
        not listed. */
    int findInList (const juce::String& trackId, const juce::String& key) const;

    /** The raw value at a position of the current list; null without a tree or outside the
        list. No lookup (a step per tree added by takeOverTreeWithAddedTracks). */
    std::atomic<float>* getRawValueAt (int position) const noexcept
    {
        if (tree == nullptr)
            return nullptr;
        for (auto added = addedTrees.rbegin(); added != addedTrees.rend(); ++added)
            if (position >= (*added)->firstPosition)
                return (*added)->getRawValue (position - (*added)->firstPosition);
        return tree->getRawValue (position);
    }

    //==============================================================================
    /** The atomic plain value of the track's parameter, or null when there is no tree or no
        such parameter. The pointer lives as long as the current tree. */
    std::atomic<float>* getRawParameterValue (const juce::String& trackId, const juce::String& key) const;
    std::atomic<float>* getRawParameterValue (const ParameterId& id) const;

    /** The parameter's plain value (its normalised value through its range); 0 when there
        is no tree or no such parameter. */
    float getParameterValue (const ParameterId& id) const;

    /** Sets the parameter to the plain value (through its range, notifying the host);
        nothing when there is no tree or no such parameter. */
    void setParameterValue (const ParameterId& id, float plainValue);

    /** The current tree (of the parameters listed first, without those of the tracks that
        takeOverTreeWithAddedTracks added), or null before the first registration. */
    juce::AudioProcessorValueTreeState* getState() const noexcept { return tree != nullptr ? tree->state.get() : nullptr; }

private:
    //==============================================================================
    juce::RangedAudioParameter* findParameter (const ParameterId& id) const;
    /** The tree and the added ones, in list order; none without a tree. */
    std::vector<const Tree*> allTrees() const;
    /** Puts every parameter of the tree back at its default value. */
    void resetToDefaults();

    std::shared_ptr<const ParameterList> list;
    std::unique_ptr<Tree> tree;
    /** Trees of the tracks added since `tree` was made, each of the list positions after the
        one before; at most maxAddedTrees. */
    std::vector<std::unique_ptr<Tree>> addedTrees;
    static constexpr size_t maxAddedTrees = 16;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeManager)
};
