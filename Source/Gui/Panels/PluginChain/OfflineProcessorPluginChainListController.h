#pragma once

#include "Audio/PluginCreationResult.h"
#include "Gui/Panels/PluginChain/PluginChainListController.h"
#include "Model/ChannelsFormat.h"
#include "Model/TrackPluginList.h"

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class Edit;
class TrackPluginInstance;

/** The chain of the offline processor, which belongs to no track: its inserts, a prepared
    processor for each (made when it is added, at the project's sample rate, for blocks of
    up to getPreparedBlockSize samples) registered with the plug-in editor windows manager
    so that its editor opens like a track insert's, and the processors in chain order for
    the preview and the renders.

    A plug-in that cannot be made stays in the chain as a row without a processor, marked
    unavailable with the reason. One whose processor the editor access refuses (no audio
    graph to keep it) is not added at all, and the message host says so.

    The chain is judged against the track it is to process (judgeFor), whatever track was
    chosen when its plug-ins were added: an insert whose processor cannot take that track's
    channels is marked unavailable for it, and one whose plug-in could not be made for
    another format is made again for this one. Preview and Apply ask whyCannotProcess
    first and start nothing while it says why. While
    the chain is locked (a preview plays or a render runs with its processors) it refuses
    every change: "+" and every row menu entry are disabled, and a plug-in chosen in a
    picker opened before is not added.

    The processors belong to the editor access once registered; the chain's own are
    unregistered (and so deleted) when their insert is removed. Those still in the chain
    when the controller goes stay registered. Message thread only.
*/
class OfflineProcessorPluginChainListController final : public PluginChainListController
{
public:
    /** Makes a prepared processor for an insert; by default the plug-in runtime factory. */
    using ProcessorMaker =
        std::function<PluginCreationResult (const TrackPluginInstance& instance, double sampleRate, int blockSize)>;

    OfflineProcessorPluginChainListController (Edit& edit, PluginEditorWindowsManager& windows);
    ~OfflineProcessorPluginChainListController() override;

    /** The format of the next insert; Stereo without one. */
    void setChannelsFormatProvider (std::function<ChannelsFormat()> provider) { channelsFormatProvider = std::move (provider); }

    /** The format the next insert gets (what the picker marks plug-ins against). */
    ChannelsFormat getInsertFormat() const
    {
        return channelsFormatProvider ? channelsFormatProvider() : ChannelsFormat::Stereo;
    }

    /** Replaces how processors are made (tests give in-process ones). */
    void setProcessorMaker (ProcessorMaker maker) { processorMaker = std::move (maker); }

    /** Refuses or allows chain changes; the rows follow. */
    void setChainLocked (bool locked);
    bool isChainLocked() const noexcept { return chainLocked; }

    /** The id that stands in place of a track id in the chain's refs and editor sessions. */
    const juce::String& getChainId() const noexcept { return chainId; }

    const TrackPluginList& getPlugins() const noexcept { return plugins; }

    /** The processors of the chain's inserts in chain order; inserts without one are left out. */
    std::vector<juce::AudioPluginInstance*> getOrderedProcessors() const;

    /** The block size the processors are prepared for: the project's buffer size, at least
        the offline jobs' block. */
    int getPreparedBlockSize() const;

    /** Judges the chain against a track of that format (none: no track to process, nothing
        judged) and shows the outcome in the rows. Unless the chain is locked, each insert
        without a processor whose plug-in was last tried for another format is made again
        for this one (its processor registered as when it was added). */
    void judgeFor (std::optional<ChannelsFormat> trackFormat);

    /** Why the chain cannot process a track of the format last judged for: its first
        insert, in chain order, without a processor ("<name> is unavailable: <reason>", or
        the unsupported-format text when that is the reason) or whose processor has fewer
        inputs or outputs than the track has channels ("Plug-in does not support this
        track's channel format: <name> (<format>)"). Empty when every insert can, or when
        nothing was judged. */
    juce::String whyCannotProcess() const;

    //==============================================================================
    /** True unless the chain is locked. */
    bool canAddPlugin() const override;
    void refresh() override;
    void requestAddPlugin (const juce::Rectangle<int>& anchor) override;
    bool performRemove (const std::vector<TrackPluginRef>& refs) override;
    bool performMove (const std::vector<TrackPluginRef>& refs, int newIndex) override;

    /** Appends an insert of the entry with its processor (as a choice in the picker does);
        false when the chain is locked, the entry cannot be appended or the processor's
        registration is refused (the chain then stays as it was). */
    bool addPlugin (const PluginCatalogEntry& entry);

private:
    //==============================================================================
    std::vector<InternalRow> buildRows() const;
    /** Why the insert cannot process a track of the judged format, as its row says it;
        empty when it can. */
    juce::String whyCannotProcess (const TrackPluginInstance& instance) const;
    /** Makes the insert's processor for the format and registers it; false, with the
        reason kept, when either fails. */
    bool makeProcessor (const TrackPluginInstance& instance, ChannelsFormat format);

    Edit& edit;
    ProcessorMaker processorMaker;
    juce::String chainId;
    TrackPluginList plugins;
    std::unordered_map<juce::String, juce::AudioPluginInstance*> processors;
    std::unordered_map<juce::String, juce::String> unavailableReasons; ///< inserts whose processor could not be made
    std::unordered_map<juce::String, ChannelsFormat> triedFormats;     ///< the format each of those was last tried for
    std::optional<ChannelsFormat> judgedFormat;                        ///< the track format the chain is judged for
    std::function<ChannelsFormat()> channelsFormatProvider;
    bool chainLocked = false;

    JUCE_DECLARE_NON_COPYABLE (OfflineProcessorPluginChainListController)
};
