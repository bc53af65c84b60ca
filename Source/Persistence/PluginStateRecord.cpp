/*
 * Turns a plug-in's settings into a JSON object of base64 texts plus a checksum, and back. Writing
 * encodes the three parts and hashes their raw bytes. Reading decodes each part into a fresh
 * PluginState, checks the combined size, then recomputes the hash with the same function. The
 * insert receives either the complete settings or one problem code, so a part that decoded before
 * a later failure never reaches it.
 */
#include "Persistence/PluginStateRecord.h"

#include "Model/TrackPluginInstance.h"
#include "Persistence/CityHash64.h"
#include "Persistence/PersistedValueReader.h"

namespace
{
namespace pluginStateKeys
{
const juce::Identifier component ("component");
const juce::Identifier controller ("controller");
const juce::Identifier parameters ("parameters");
const juce::Identifier checksum ("checksum");

/** The longest base64 text of a part that can hold maxBytes. */
constexpr size_t longestText = (PluginState::maxBytes + 2) / 3 * 4;

// A missing or empty part also counts as read, leaving its block empty.
enum class PartRead
{
    read,
    tooLarge,
    damaged
};

PartRead readPart (const juce::var& state, const juce::Identifier& part, juce::MemoryBlock& out)
{
    out.reset();
    if (! persistedValues::hasProperty (state, part))
        return PartRead::read;
    const auto& value = state[part];
    if (! value.isString())
        return PartRead::damaged;

    const auto text = value.toString();
    // Measured in characters before anything is decoded: a base64 character is one byte.
    if ((size_t) text.length() > longestText)
        return PartRead::tooLarge;
    if (text.isEmpty())
        return PartRead::read;
    // Padded base64 comes in groups of four characters, so a text of 10 is refused before
    // decoding.
    if (text.length() % 4 != 0)
        return PartRead::damaged;

    juce::MemoryOutputStream decoded (out, false);
    if (! juce::Base64::convertFromBase64 (decoded, text))
        return PartRead::damaged;
    // Trims the block to the bytes written; spare capacity would otherwise count in the size check
    // and the checksum.
    decoded.flush();
    return PartRead::read;
}
} // namespace pluginStateKeys
} // namespace

const juce::Identifier pluginStateRecord::key ("state");

juce::String pluginStateRecord::checksumOf (const PluginState& state)
{
    const auto hashOf = [] (const juce::MemoryBlock& bytes)
    { return cityHash64 (static_cast<const char*> (bytes.getData()), bytes.getSize()); };

    // Order matters: the same bytes moved from one part to another are other settings.
    auto hash = hashOf (state.component);
    for (const auto* part : {&state.controller, &state.parameters})
        hash ^= hashOf (*part) + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    // Zero-padded lowercase hex, so 0x1f becomes "000000000000001f". Reading compares the texts
    // exactly, so changing this format would make stored settings read as damaged.
    return juce::String::formatted ("%016llx", (unsigned long long) hash);
}

juce::var pluginStateRecord::write (const PluginState& state)
{
    using namespace pluginStateKeys;
    auto* record = new juce::DynamicObject();
    record->setProperty (component, juce::Base64::toBase64 (state.component.getData(), state.component.getSize()));
    record->setProperty (controller, juce::Base64::toBase64 (state.controller.getData(), state.controller.getSize()));
    record->setProperty (parameters, juce::Base64::toBase64 (state.parameters.getData(), state.parameters.getSize()));
    record->setProperty (checksum, checksumOf (state));
    return juce::var (record);
}

void pluginStateRecord::read (const juce::var& pluginRecord, TrackPluginInstance& insert)
{
    using namespace pluginStateKeys;
    if (! persistedValues::hasProperty (pluginRecord, key))
        return;

    const auto& stored = pluginRecord[key];
    if (stored.getDynamicObject() == nullptr)
    {
        insert.setStateProblem (PluginStateProblem::damaged);
        return;
    }

    auto state = std::make_shared<PluginState>();
    for (const auto& [part, bytes] : {std::pair {&component, &state->component},
                                      std::pair {&controller, &state->controller},
                                      std::pair {&parameters, &state->parameters}})
    {
        switch (readPart (stored, *part, *bytes))
        {
            case PartRead::read: break;
            case PartRead::tooLarge: insert.setStateProblem (PluginStateProblem::tooLarge); return;
            case PartRead::damaged: insert.setStateProblem (PluginStateProblem::damaged); return;
        }
    }

    // The length test covers one part at a time: three parts of half the limit each pass it, yet
    // total one and a half times maxBytes.
    if (state->getTotalSize() > PluginState::maxBytes)
    {
        insert.setStateProblem (PluginStateProblem::tooLarge);
        return;
    }
    // Compared even when all parts are empty, so an object without a checksum is damaged, not
    // merely without settings.
    const auto& storedChecksum = stored[checksum];
    if (! storedChecksum.isString() || storedChecksum.toString() != checksumOf (*state))
    {
        insert.setStateProblem (PluginStateProblem::damaged);
        return;
    }
    // Empty settings with a matching checksum leave the insert untouched, with neither state nor
    // problem set.
    if (state->getTotalSize() > 0)
        insert.setState (std::move (state));
}
