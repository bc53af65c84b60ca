/*
 * Writes the committed automation points of an edit's registered parameters as JSON lanes and
 * restores them. Reading takes two passes: the first checks the lanes and gathers their points in
 * a local list, the second hands the points to the automation manager. A stored lane is matched by
 * owner type, owner id and key against the lanes the manager already has, so those must exist
 * before the read; a lane without a match is skipped.
 */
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
        // The number is checked first so that only owner types 0 to 2 reach the token function;
        // another value is written as "unknown".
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

    const juce::var* lanes = nullptr;
    if (! findMember (value, "lanes", Shape::array, lanes, "Automation bucket", {}, error))
        return false;
    // A bucket without a lane list is accepted, and the edit keeps the points it has. The same
    // holds for a lane of the edit that the list does not mention.
    if (lanes == nullptr)
        return true;

    // Every lane is checked before any is changed: a failed read changes nothing.
    struct LaneRead
    {
        ParameterId id;
        std::vector<Automation::Point> points;
    };
    std::vector<LaneRead> reads;
    auto& manager = edit.getAutomationManager();
    for (const auto& lane : *lanes->getArray())
    {
        // A lane that names no parameter holds nothing the edit could use: it is skipped.
        const auto* parameterId = lane.getDynamicObject() != nullptr
                                      ? lane.getDynamicObject()->getProperties().getVarPointer ("parameterId")
                                      : nullptr;
        if (parameterId == nullptr || parameterId->getDynamicObject() == nullptr)
            continue;
        const juce::var* stored = nullptr;

        const auto ownerType = ParameterId::automationOwnerTypeFromToken (
            readStringProperty (*parameterId, "ownerType", {}));
        // The fallback to track only lets an id be built for the error text below. A lane with an
        // unknown owner token is still skipped by the ownerType test further down.
        const ParameterId id (ownerType.value_or (AutomationOwnerType::track),
                              readStringProperty (*parameterId, "ownerId", {}),
                              readStringProperty (*parameterId, "key", {}));
        // This comes before the test whether the edit has the lane, so a committedPoints member of
        // the wrong type fails the whole read even for a lane that would have been skipped.
        if (! findMember (lane, "committedPoints", Shape::array, stored, "Automation lane",
                         id.ownerId + "/" + id.key, error))
            return false;
        if (! ownerType || ! id.isValid() || ! manager.hasAutomationLane (id))
            continue;

        std::vector<Automation::Point> points;
        // A known lane without stored points still goes on the list, so the second pass hands the
        // manager an empty set of points for it.
        if (stored != nullptr)
        {
            points.reserve ((size_t) stored->getArray()->size());
            for (const auto& point : *stored->getArray())
            {
                if (point.getDynamicObject() == nullptr)
                    continue;
                const auto sample = readInt64Property (point, "sample", 0);
                const auto normalised = readDoubleProperty (point, "normalizedValue", 0.0);
                // Bad points are dropped one by one and the rest of the lane is kept: sample 480
                // with 0.5 passes, sample -1 or a value of 1.2 does not. A NaN value fails both
                // comparisons and is dropped too.
                if (sample && *sample >= 0 && normalised >= 0.0 && normalised <= 1.0)
                    points.push_back ({(juce::int64) *sample, (float) normalised});
            }
        }
        reads.push_back ({id, std::move (points)});
    }
    // No failure is returned once this loop has begun, which keeps the read all or nothing. If two
    // stored lanes name the same parameter, both are passed on in stored order.
    for (const auto& read : reads)
        manager.restoreCommittedPoints (read.id, read.points);
    return true;
}
