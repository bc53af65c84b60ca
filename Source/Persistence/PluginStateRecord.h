#pragma once

#include "Model/PluginState.h"

#include <juce_core/juce_core.h>

class TrackPluginInstance;

/** An insert's settings in the session core bucket: the "state" member of its plug-in
    record, an object written after the record's other keys, so that a reader that knows
    only those keys passes over it and loses nothing of them:

        "state": { "component": <base64>, "controller": <base64>, "parameters": <base64>,
                   "checksum": <16 hex digits> }

    "component", "controller" and "parameters" hold the three parts of the settings
    (PluginState) in standard base64 (RFC 4648, padded); "checksum" is a 64-bit hash of the
    parts, which tells settings cut short, or otherwise changed, from those written.
    Templates do not carry settings.

    Message thread (it reads and fills insert records); nothing shared.
*/
namespace pluginStateRecord
{
/** The member's key, "state". */
extern const juce::Identifier key;

/** The "state" object for the settings. */
juce::var write (const PluginState& state);

/** Reads the plug-in record's "state" into the insert: nothing when the record has none (a
    project saved without settings opens as it always did); otherwise the settings, or, when
    they cannot be used, the reason (TrackPluginInstance::setStateProblem): tooLarge when
    a part is longer than PluginState::maxBytes allows (measured before anything is decoded)
    or the parts together decode to more, damaged when the member is not such an object, a
    part is not base64, or the checksum is missing or does not match. A missing part is
    empty; settings of no bytes are none. Never fails the load: the insert itself is kept. */
void read (const juce::var& pluginRecord, TrackPluginInstance& insert);

/** The checksum written for the settings. */
juce::String checksumOf (const PluginState& state);
} // namespace pluginStateRecord
