/*
 * Keeps one plug-in chain that belongs to no track. The insert list gives the order, and three
 * maps keyed by instance id hold each insert's processor, its failure reason and the format it was
 * last tried for. Adding an insert makes a processor and hands it to the windows manager, so only
 * a borrowed pointer stays here. An insert has either a processor or a reason with its tried
 * format, and judgeFor tries the second kind again when the track's format differs. Locking,
 * adding and judging all end in buildRows, which turns the list and the maps into rows for the
 * base class.
 */
#include "Gui/Panels/PluginChain/OfflineProcessorPluginChainListController.h"

#include "Audio/OfflineRenderJob.h"
#include "Audio/PluginInsertChannels.h"
#include "Audio/PluginRuntimeFactory.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <algorithm>

OfflineProcessorPluginChainListController::OfflineProcessorPluginChainListController (Edit& editToUse,
                                                                                      PluginEditorWindowsManager& w)
    : PluginChainListController (w), edit (editToUse), chainId (juce::Uuid().toString())
{
    // The factory sits in a shared_ptr because std::function needs a copyable callable; the
    // closure keeps it alive until another maker replaces this one.
    processorMaker = [factory = std::make_shared<PluginRuntimeFactory>()] (const TrackPluginInstance& instance,
                                                                            double sampleRate, int blockSize)
    { return factory->createProcessor (instance, sampleRate, blockSize); };
}

OfflineProcessorPluginChainListController::~OfflineProcessorPluginChainListController() = default;

void OfflineProcessorPluginChainListController::setChainLocked (bool locked)
{
    if (chainLocked == locked)
        return;
    chainLocked = locked;
    // The remove and move flags are worked out from chainLocked while the rows are built, so the
    // new state shows only after a rebuild.
    refresh();
}

// Walks the insert list, not the map, because an unordered map has no chain order. With inserts A,
// B and C and no processor for B the result is A, C. The pointers are borrowed and must not be
// kept past the removal of their insert.
std::vector<juce::AudioPluginInstance*> OfflineProcessorPluginChainListController::getOrderedProcessors() const
{
    std::vector<juce::AudioPluginInstance*> ordered;
    for (const auto& instance : plugins.getInstances())
        if (const auto found = processors.find (instance.getInstanceId()); found != processors.end())
            ordered.push_back (found->second);
    return ordered;
}

int OfflineProcessorPluginChainListController::getPreparedBlockSize() const
{
    // The renders process blocks of their own size with the same processors.
    return std::max (edit.getEditState().getBufferSize(), OfflineRenderJob::maxBlockSize);
}

bool OfflineProcessorPluginChainListController::canAddPlugin() const
{
    return ! chainLocked;
}

std::vector<PluginChainListController::InternalRow> OfflineProcessorPluginChainListController::buildRows() const
{
    std::vector<InternalRow> rows;
    const auto& instances = plugins.getInstances();
    const int count = (int) instances.size();
    for (int i = 0; i < count; ++i)
    {
        const auto& instance = instances[(size_t) i];
        InternalRow row;
        row.presentation.rowId = instance.getInstanceId();
        row.presentation.name = instance.getEntry().name;
        row.presentation.detail = instance.getEntry().manufacturer;
        row.presentation.canOpen = true;
        row.presentation.canRemove = ! chainLocked;
        // Every insert gets a row here, so the position equals the row index and can be passed
        // straight to plugins.move.
        row.position = i;
        row.presentation.unavailableReason = whyCannotProcess (instance);
        // One reference per row: the chain id fills the place of the track id, and performRemove
        // and performMove read only the front one.
        row.refs.push_back ({chainId, instance.getInstanceId()});
        rows.push_back (std::move (row));
    }
    return rows;
}

// Goes through setRows, so rowsChangedFn is called even when the rows come out equal; judgeFor
// takes the quieter way.
void OfflineProcessorPluginChainListController::refresh()
{
    setRows (buildRows(), ! chainLocked);
}

void OfflineProcessorPluginChainListController::requestAddPlugin (const juce::Rectangle<int>& anchor)
{
    if (! requestPluginPickerFn || chainLocked)
        return;

    // The picker answers later, when the controller may be gone, hence the weak reference. The
    // cast down is valid because the reference was made from this very object.
    requestPluginPickerFn (anchor, [weak = juce::WeakReference<PluginChainListController> (this)] (
                                       const PluginCatalogEntry& entry)
                           {
                               if (auto* self = static_cast<OfflineProcessorPluginChainListController*> (weak.get()))
                                   self->addPlugin (entry);
                           });
}

bool OfflineProcessorPluginChainListController::addPlugin (const PluginCatalogEntry& entry)
{
    // A preview or a render may have started while the picker was open.
    if (chainLocked)
        return false;

    const auto format = getInsertFormat();
    if (! plugins.append (entry, format))
        return false;

    // A copy, so the id can still be used after the list has changed.
    const auto instance = plugins.getInstances().back();
    auto made = processorMaker (instance, edit.getEditState().getProjectSampleRate(), getPreparedBlockSize());
    if (! made.wasSuccessful())
    {
        // A plug-in that could not be made still counts as added: its row shows the reason, and
        // the format is kept so that judgeFor can try another one.
        unavailableReasons[instance.getInstanceId()] = made.errorMessage;
        triedFormats[instance.getInstanceId()] = format;
    }
    else
    {
        // The registration takes the processor: a refused one is gone by the time it returns,
        // so its pointer is kept only once the engine holds it.
        auto* processor = made.processor.get();
        if (! windows.registerAdHocProcessor (instance.getInstanceId(), std::move (made.processor)))
        {
            // Takes back the append. The maps have not been touched yet and the rows never showed
            // the insert, so no refresh is needed.
            plugins.remove (instance.getInstanceId());
            showMessage ("Plug-in not added",
                         entry.name + " was not added: the audio engine is not running, so nothing can host it.");
            return false;
        }
        processors[instance.getInstanceId()] = processor;
    }
    refresh();
    return true;
}

bool OfflineProcessorPluginChainListController::makeProcessor (const TrackPluginInstance& instance,
                                                               ChannelsFormat format)
{
    const auto& id = instance.getInstanceId();
    // Noted before the attempt, so that a failure of either kind counts for this format and
    // judgeFor does not repeat it on every selection.
    triedFormats[id] = format;
    // A temporary instance carries the new format under the same id. The list itself is not
    // altered, so judgeFor can go on iterating over it.
    auto made = processorMaker (TrackPluginInstance (id, instance.getEntry(), format, format),
                                edit.getEditState().getProjectSampleRate(), getPreparedBlockSize());
    if (! made.wasSuccessful())
    {
        unavailableReasons[id] = made.errorMessage;
        return false;
    }

    auto* processor = made.processor.get();
    if (! windows.registerAdHocProcessor (id, std::move (made.processor)))
    {
        unavailableReasons[id] = "the audio engine is not running, so nothing can host it";
        return false;
    }
    processors[id] = processor;
    // With both entries gone judgeFor stops retrying this insert, and whyCannotProcess goes on to
    // check the processor's channels.
    unavailableReasons.erase (id);
    triedFormats.erase (id);
    return true;
}

// Only the last tried format is remembered. An insert that failed for Stereo is tried for a track
// of another format; if that fails too, going back to Stereo tries it once more.
void OfflineProcessorPluginChainListController::judgeFor (std::optional<ChannelsFormat> trackFormat)
{
    judgedFormat = trackFormat;

    // A plug-in refused for the track chosen when it was added may take this one. Never
    // while locked: the processors are in use.
    if (trackFormat.has_value() && ! chainLocked)
        for (const auto& instance : plugins.getInstances())
            if (const auto tried = triedFormats.find (instance.getInstanceId());
                tried != triedFormats.end() && tried->second != *trackFormat)
                makeProcessor (instance, *trackFormat);

    // Judged on every selection and edit: the list is told only when a row changed.
    setRowsIfChanged (buildRows(), ! chainLocked);
}

juce::String OfflineProcessorPluginChainListController::whyCannotProcess() const
{
    for (const auto& instance : plugins.getInstances())
    {
        const auto why = whyCannotProcess (instance);
        if (why.isEmpty())
            continue;
        // A row stands under its plug-in's name; a message must name it.
        const auto& name = instance.getEntry().name;
        // An insert named "Echo" with the reason "not found" gives "Echo is unavailable: not
        // found"; a reason that already contains the name is returned as it is.
        return why.contains (name) ? why : name + " is unavailable: " + why;
    }
    return {};
}

juce::String OfflineProcessorPluginChainListController::whyCannotProcess (const TrackPluginInstance& instance) const
{
    // A failure to make the processor comes before the channel check and is reported even when no
    // track format is judged.
    if (const auto reason = unavailableReasons.find (instance.getInstanceId()); reason != unavailableReasons.end())
        return reason->second;

    const auto processor = processors.find (instance.getInstanceId());
    if (! judgedFormat.has_value() || processor == processors.end() || processor->second == nullptr)
        return {};
    if (PluginInsertChannels::supportsTrackChannels (*processor->second, getChannelCount (*judgedFormat)))
        return {};
    return PluginInsertChannels::makeUnsupportedFormatMessage (instance.getEntry().name,
                                                               ChannelsFormatToToken (*judgedFormat));
}

bool OfflineProcessorPluginChainListController::performRemove (const std::vector<TrackPluginRef>& refs)
{
    if (refs.empty() || chainLocked)
        return false;

    const auto id = refs.front().pluginId;
    // The borrowed pointer is dropped before the processor is unregistered, so the map never holds
    // one to a deleted processor.
    processors.erase (id);
    unavailableReasons.erase (id);
    triedFormats.erase (id);
    windows.unregisterAdHocProcessor (id);
    return plugins.remove (id);
}

// The maps need no update, since they are keyed by id and the order is read from the list. Moving
// the third row up arrives here with newIndex 1.
bool OfflineProcessorPluginChainListController::performMove (const std::vector<TrackPluginRef>& refs, int newIndex)
{
    if (refs.empty() || chainLocked)
        return false;
    return plugins.move (refs.front().pluginId, newIndex);
}
