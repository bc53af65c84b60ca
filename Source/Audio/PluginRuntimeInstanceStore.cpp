/*
 * Keeps the plug-in processors in one vector, searched linearly by id, and moves settings between
 * them and the edit. A track insert enters through getOrCreate, which asks the factory for a
 * prepared processor and then attaches a watch for reported changes; storeStatesInto later uses
 * that watch to decide which plug-ins to ask for their state. The four removing operations differ
 * only in the predicate they pass to removeIf, which moves the processors out to the caller. The
 * destructor is the exception: it disposes of what is left itself.
 */
#include "Audio/PluginRuntimeInstanceStore.h"

#include "Audio/PluginProcessorDisposal.h"
#include "Audio/PluginStateTransfer.h"
#include "Model/Edit.h"
#include "Model/Track.h"

#include <algorithm>
#include <utility>

PluginRuntimeInstance* PluginRuntimeInstanceStore::get (const juce::String& pluginInstanceId)
{
    const auto found = std::find_if (instances.begin(), instances.end(),
                                     [&] (const PluginRuntimeInstance& instance)
                                     { return instance.pluginInstanceId == pluginInstanceId; });
    return found != instances.end() ? &*found : nullptr;
}

PluginRuntimeInstance* PluginRuntimeInstanceStore::getOrCreate (const juce::String& trackId,
                                                                const TrackPluginInstance& instance, double sampleRate,
                                                                int blockSize, juce::String* errorMessage)
{
    const auto fail = [errorMessage] (const juce::String& message) -> PluginRuntimeInstance*
    {
        if (errorMessage != nullptr)
            *errorMessage = message;
        return nullptr;
    };

    const auto& instanceId = instance.getInstanceId();
    if (instanceId.isEmpty())
        return fail ("Track plugin instance id must not be empty");

    // The search covers ad-hoc instances too, so one registered under this id is returned here and
    // no track instance is made.
    if (auto* existing = get (instanceId))
        return existing;

    // Settings that could not be read are told of whether or not the plug-in can be made.
    if (instance.getStateProblem() != PluginStateProblem::none)
        noteStateProblem (trackId, instance, instance.getStateProblem());

    // The processor is made before the vector is touched, so a failure leaves no half-filled entry
    // behind and a later call with the same id tries again.
    auto created = factory.createProcessor (instance, sampleRate, blockSize);
    if (created.processor == nullptr)
        return fail (created.errorMessage.isNotEmpty() ? created.errorMessage
                                                       : "Plugin runtime creation returned a null processor");
    if (created.stateProblem != PluginStateProblem::none)
        noteStateProblem (trackId, instance, created.stateProblem);

    // Growing the vector may move the entries, which invalidates instance pointers handed out
    // earlier. The processors stay at their addresses because the entries hold them by handle.
    auto& added = instances.emplace_back();
    added.trackId = trackId;
    added.pluginInstanceId = instanceId;
    added.entry = instance.getEntry();
    added.processor = std::move (created.processor);
    // From here on: what the plug-in reported while its settings went back is not a change.
    added.stateWatch = std::make_unique<PluginStateChangeWatch> (*added.processor);
    return &added;
}

void PluginRuntimeInstanceStore::noteStateProblem (const juce::String& trackId, const TrackPluginInstance& instance,
                                                   PluginStateProblem problem)
{
    juce::Logger::writeToLog ("[PluginState] defaults track=" + trackId + " instanceId=" + instance.getInstanceId()
                              + " plugin={" + instance.getEntry().name + "} reason={"
                              + pluginStateTransfer::describe (problem) + "}");
    // The id set outlives takeStateProblems, so an insert made again after a purge is logged again
    // but not listed again. When one creation notes two problems, the unreadable settings first
    // and then the factory's, only the first is listed.
    if (stateProblemIds.insert (instance.getInstanceId()).second)
        stateProblems.push_back ({trackId, instance.getInstanceId(), instance.getEntry().name, problem});
}

std::vector<InsertStateProblem> PluginRuntimeInstanceStore::takeStateProblems()
{
    return std::exchange (stateProblems, {});
}

std::vector<PluginRuntimeInstance*> PluginRuntimeInstanceStore::collectForStateCapture (bool onlyReportedChanges)
{
    std::vector<PluginRuntimeInstance*> collected;
    for (auto& instance : instances)
    {
        if (instance.isAdHoc || instance.processor == nullptr || instance.stateWatch == nullptr)
            continue;
        // Taken before the state is read: a change reported meanwhile is reported again.
        const bool changed = instance.stateWatch->takeChanged();
        // The report is taken even when every instance is wanted, so a full copy also clears the
        // flags and a following copy of changes only skips plug-ins that have stayed quiet.
        if (changed || ! onlyReportedChanges)
            collected.push_back (&instance);
    }
    return collected;
}

int PluginRuntimeInstanceStore::storeStatesInto (Edit& edit, bool onlyReportedChanges)
{
    int asked = 0;
    // The collected pointers stay valid through the loop because it changes the edit and never
    // this store.
    for (auto* instance : collectForStateCapture (onlyReportedChanges))
    {
        const auto track = TrackLookup::findTrackById (edit, instance->trackId);
        if (track == nullptr)
            continue;
        const auto record = track->getPlugins().get (instance->pluginInstanceId);
        if (! record)
            continue; // the insert was removed; its plug-in stays here until the graph goes

        // Counted before the outcome is known: with three collected instances, one whose insert is
        // gone and one whose state equals its record, the result is 2 although only one record is
        // written.
        ++asked;
        auto state = pluginStateTransfer::capture (*instance->processor);
        // States are compared by content, not by pointer, since a capture can yield a new object
        // with the same settings.
        if (state == nullptr || (record->getState() != nullptr && *record->getState() == *state))
            continue;
        track->getPlugins().setState (instance->pluginInstanceId, std::move (state));
    }
    return asked;
}

void PluginRuntimeInstanceStore::prepareTrackInstances (double sampleRate, int blockSize)
{
    for (auto& instance : instances)
    {
        auto* processor = instance.processor.get();
        // Both values must match exactly to skip: a processor at 44100 Hz and 512 samples is
        // prepared again for 48000 Hz and 512, while one already at 48000 and 512 is not
        // interrupted.
        if (instance.isAdHoc || processor == nullptr ||
            (processor->getSampleRate() == sampleRate && processor->getBlockSize() == blockSize))
            continue;

        processor->releaseResources();
        processor->prepareToPlay (sampleRate, blockSize);
    }
}

juce::AudioProcessorEditor* PluginRuntimeInstanceStore::getOrCreatePluginEditor (const juce::String& pluginInstanceId)
{
    auto* instance = get (pluginInstanceId);
    if (instance == nullptr || instance->processor == nullptr || ! instance->processor->hasEditor())
        return nullptr;

    return instance->processor->createEditorIfNeeded();
}

PluginRuntimeInstanceStore::RetiredProcessors
PluginRuntimeInstanceStore::registerAdHoc (const juce::String& key, PluginProcessorHandle processor)
{
    auto retired = unregisterAdHoc (key);
    // Appended at the end, so a track instance already holding this id is still the one get()
    // finds. The null watch and the ad-hoc flag keep the entry out of state capture.
    instances.push_back ({{}, key, PluginCatalogEntry {}, std::move (processor), true, nullptr});
    return retired;
}

PluginRuntimeInstanceStore::RetiredProcessors PluginRuntimeInstanceStore::unregisterAdHoc (const juce::String& key)
{
    return removeIf ([&key] (const PluginRuntimeInstance& instance)
                     { return instance.isAdHoc && instance.pluginInstanceId == key; });
}

PluginRuntimeInstanceStore::RetiredProcessors
PluginRuntimeInstanceStore::purgeUnused (const std::set<juce::String>& pluginInstanceIdsToKeep)
{
    return removeIf ([&pluginInstanceIdsToKeep] (const PluginRuntimeInstance& instance)
                     { return ! instance.isAdHoc && pluginInstanceIdsToKeep.count (instance.pluginInstanceId) == 0; });
}

PluginRuntimeInstanceStore::~PluginRuntimeInstanceStore()
{
    for (auto& instance : instances)
    {
        // The watch listens to the processor, so it has to go before dispose destroys the
        // processor in the next step; member order alone would end it too late here.
        instance.stateWatch.reset();
        PluginProcessorDisposal::dispose (std::move (instance.processor));
    }
}

void PluginRuntimeInstanceStore::deleteEditor (juce::AudioProcessor& processor)
{
    delete processor.getActiveEditor();
}

PluginRuntimeInstanceStore::RetiredProcessors PluginRuntimeInstanceStore::clear()
{
    return removeIf ([] (const PluginRuntimeInstance&) { return true; });
}

template <typename Predicate>
PluginRuntimeInstanceStore::RetiredProcessors PluginRuntimeInstanceStore::removeIf (Predicate shouldRemove)
{
    // Hand the processors out before erasing, so none is destroyed here. Their editors go
    // now, on the message thread: an editor outliving its processor keeps the plug-in's
    // view attached (and its timers running) after the plug-in is gone.
    RetiredProcessors retired;
    // The predicate runs twice per entry, here and in the erase below, and by then the processor
    // has been moved out. It must therefore decide by id and flags, never by the processor, or
    // emptied entries would remain.
    for (auto& instance : instances)
        if (shouldRemove (instance) && instance.processor != nullptr)
        {
            instance.stateWatch.reset();
            deleteEditor (*instance.processor);
            retired.push_back (std::move (instance.processor));
        }

    // Entries that had no processor are erased as well, so fewer handles may be returned than
    // entries removed.
    instances.erase (std::remove_if (instances.begin(), instances.end(), shouldRemove), instances.end());
    return retired;
}
