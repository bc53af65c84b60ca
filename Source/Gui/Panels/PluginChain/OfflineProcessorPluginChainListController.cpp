#include "Gui/Panels/PluginChain/OfflineProcessorPluginChainListController.h"

#include "Audio/OfflineRenderJob.h"
#include "Audio/PluginRuntimeFactory.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <algorithm>

OfflineProcessorPluginChainListController::OfflineProcessorPluginChainListController (Edit& editToUse,
                                                                                      PluginEditorWindowsManager& w)
    : PluginChainListController (w), edit (editToUse), chainId (juce::Uuid().toString())
{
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
    refresh();
}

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

void OfflineProcessorPluginChainListController::refresh()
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
        row.position = i;
        if (const auto reason = unavailableReasons.find (instance.getInstanceId()); reason != unavailableReasons.end())
            row.presentation.unavailableReason = reason->second;
        row.refs.push_back ({chainId, instance.getInstanceId()});
        rows.push_back (std::move (row));
    }
    setRows (std::move (rows), ! chainLocked);
}

void OfflineProcessorPluginChainListController::requestAddPlugin (const juce::Rectangle<int>& anchor)
{
    if (! requestPluginPickerFn || chainLocked)
        return;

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

    if (! plugins.append (entry, getInsertFormat()))
        return false;

    const auto instanceId = plugins.getInstances().back().getInstanceId();
    auto made = processorMaker (plugins.getInstances().back(), edit.getEditState().getProjectSampleRate(),
                                getPreparedBlockSize());
    if (! made.wasSuccessful())
    {
        unavailableReasons[instanceId] = made.errorMessage;
    }
    else
    {
        // The registration takes the processor: a refused one is gone by the time it returns,
        // so its pointer is kept only once the engine holds it.
        auto* processor = made.processor.get();
        if (! windows.registerAdHocProcessor (instanceId, std::move (made.processor)))
        {
            plugins.remove (instanceId);
            showMessage ("Plug-in not added",
                         entry.name + " was not added: the audio engine is not running, so nothing can host it.");
            return false;
        }
        processors[instanceId] = processor;
    }
    refresh();
    return true;
}

bool OfflineProcessorPluginChainListController::performRemove (const std::vector<TrackPluginRef>& refs)
{
    if (refs.empty() || chainLocked)
        return false;

    const auto id = refs.front().pluginId;
    processors.erase (id);
    unavailableReasons.erase (id);
    windows.unregisterAdHocProcessor (id);
    return plugins.remove (id);
}

bool OfflineProcessorPluginChainListController::performMove (const std::vector<TrackPluginRef>& refs, int newIndex)
{
    if (refs.empty() || chainLocked)
        return false;
    return plugins.move (refs.front().pluginId, newIndex);
}
