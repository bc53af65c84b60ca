#pragma once

#include "Persistence/AutomationRepository.h"

/** The automation bucket "automation.bmjson" (schema 1): the committed points of every
    lane. Preview points, touch and latch state and the mode are not stored. Stateless;
    message thread only.
*/
class AutomationPersistenceRepository : public AutomationRepository
{
public:
    static constexpr int schemaVersion = 1;

    /** Every valid lane in the manager's order. Never fails. */
    juce::var serialize (const Edit& edit, juce::String* error = nullptr) const override;

    /** Refills the lanes the edit already has; never creates one. Fails only for a root that
        is no object ("Automation bucket root must be an object"), another schema version
        ("Unsupported automation bucket schemaVersion") or a list or object member in
        another shape ("Automation bucket lanes must be an array", "Automation lane
        committedPoints must be an array: <owner id>/<key>"), changing nothing. Unusable
        lanes and points (a negative sample, a value outside 0..1) are skipped. */
    bool deserialize (const juce::var& value, Edit& edit, juce::String* error = nullptr) const override;
};
