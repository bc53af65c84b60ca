/*
 * Forwards reads and writes of track parameters to the tree manager reached from the engine
 * through its graph instance and graph manager. Both directions share that one lookup. A null at
 * any step of it ends the call with an empty result or false, so callers need not test the
 * engine's state first.
 */
#include "Audio/NativeTrackParameterValueAccessor.h"

#include "Audio/AudioEngine.h"
#include "Audio/GraphInstance.h"
#include "Audio/GraphManager.h"
#include "Audio/ValueTreeManager.h"

NativeTrackParameterValueAccessor::NativeTrackParameterValueAccessor (AudioEngine& engineToUse) : engine (engineToUse)
{
}

std::optional<float> NativeTrackParameterValueAccessor::getValue (const ParameterId& id) const
{
    const auto* manager = findValueTreeManager();
    if (manager == nullptr)
        return std::nullopt;

    // Unlike setValue, this does not test that the tree holds the id, so a returned 0 can mean a
    // real zero or an unknown parameter.
    return manager->getParameterValue (id);
}

bool NativeTrackParameterValueAccessor::setValue (const ParameterId& id, float plainValue)
{
    auto* manager = findValueTreeManager();
    if (manager == nullptr)
        return false;

    // A parameter the tree does not hold cannot be set: say so instead of reporting a
    // write that never happened.
    if (manager->getRawParameterValue (id) == nullptr)
        return false;

    manager->setParameterValue (id, plainValue);
    return true;
}

ValueTreeManager* NativeTrackParameterValueAccessor::findValueTreeManager() const
{
    auto* instance = engine.getGraphInstance();
    if (instance == nullptr)
        return nullptr;

    auto* graphManager = instance->getGraphManager();
    return graphManager != nullptr ? graphManager->getValueTreeManager() : nullptr;
}
