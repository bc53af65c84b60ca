#include "Persistence/AutomationPersistenceRepository.h"

#include "Automation/AutomationManager.h"
#include "Model/Edit.h"
#include "Persistence/PersistedValueReader.h"
#include "Persistence/PersistenceError.h"

juce::var AutomationPersistenceRepository::serialize (const Edit& edit, juce::String*) const
{
    const auto& manager = edit.getAutomationManager();
    juce::Array<juce::var> lanes;
    for (const auto& id : manager.getRegisteredParameterIds())
    {
        if (! id.isValid())
            continue;

        auto* parameterId = new juce::DynamicObject();
        const auto owner = (int) id.ownerType;
        parameterId->setProperty ("ownerType", owner >= 0 && owner <= 2
                                                   ? ParameterId::automationOwnerTypeToToken (id.ownerType)
                                                   : juce::String ("unknown"));
        parameterId->setProperty ("ownerId", id.ownerId);
        parameterId->setProperty ("key", id.key);

        const auto committed = manager.getCommittedPoints (id);
        juce::Array<juce::var> points;
        points.ensureStorageAllocated ((int) committed.size());
        for (const auto& point : committed)
        {
            auto* record = new juce::DynamicObject();
            record->setProperty ("sample", (juce::int64) point.sample);
            record->setProperty ("normalizedValue", (double) point.value);
            points.add (juce::var (record));
        }

        auto* lane = new juce::DynamicObject();
        lane->setProperty ("parameterId", juce::var (parameterId));
        lane->setProperty ("committedPoints", points);
        lanes.add (juce::var (lane));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("schemaVersion", schemaVersion);
    root->setProperty ("lanes", lanes);
    return juce::var (root);
}

bool AutomationPersistenceRepository::deserialize (const juce::var& value, Edit& edit, juce::String* error) const
{
    using namespace persistedValues;
    if (value.getDynamicObject() == nullptr)
        return failWith (error, "Automation bucket root must be an object");
    if (readIntProperty (value, "schemaVersion", 0) != schemaVersion)
        return failWith (error, "Unsupported automation bucket schemaVersion");

    const auto* lanes = value.getProperty ("lanes", {}).getArray();
    if (lanes == nullptr)
        return true;

    auto& manager = edit.getAutomationManager();
    for (const auto& lane : *lanes)
    {
        const auto parameterId = lane.getProperty ("parameterId", {});
        if (lane.getDynamicObject() == nullptr || parameterId.getDynamicObject() == nullptr)
            continue;

        const auto ownerType = ParameterId::automationOwnerTypeFromToken (
            readStringProperty (parameterId, "ownerType", {}));
        const ParameterId id (ownerType.value_or (AutomationOwnerType::track),
                              readStringProperty (parameterId, "ownerId", {}),
                              readStringProperty (parameterId, "key", {}));
        if (! ownerType || ! id.isValid() || ! manager.hasAutomationLane (id))
            continue;

        std::vector<Automation::Point> points;
        if (const auto* stored = lane.getProperty ("committedPoints", {}).getArray())
        {
            points.reserve ((size_t) stored->size());
            for (const auto& point : *stored)
            {
                if (point.getDynamicObject() == nullptr)
                    continue;
                const auto sample = readInt64Property (point, "sample", 0);
                const auto normalised = readDoubleProperty (point, "normalizedValue", 0.0);
                if (sample && *sample >= 0 && normalised >= 0.0 && normalised <= 1.0)
                    points.push_back ({(juce::int64) *sample, (float) normalised});
            }
        }
        manager.restoreCommittedPoints (id, points);
    }
    return true;
}
