#include "Audio/PluginStateTransfer.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <map>
#include <optional>
#include <vector>

namespace
{
namespace pluginStateParts
{
// The framework's VST3 host keeps a plug-in's state as one XML element, "VST3PluginState",
// with the component's and the edit controller's states as base64 text of child elements.
const juce::Identifier container ("VST3PluginState");
const juce::Identifier componentPart ("IComponent");
const juce::Identifier controllerPart ("IEditController");

/** The VST3 component of a hosted plug-in, or null for any other processor. */
class ComponentOf final : private juce::ExtensionsVisitor
{
public:
    explicit ComponentOf (juce::AudioPluginInstance& processor) { processor.getExtensions (*this); }

    Steinberg::Vst::IComponent* get() const noexcept { return component; }

private:
    void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }

    Steinberg::Vst::IComponent* component = nullptr;
};

/** Whether the component takes the state, read from a stream of its own: the framework's
    setStateInformation does not say. */
bool componentTakes (Steinberg::Vst::IComponent& component, const juce::MemoryBlock& bytes)
{
    // Reference counted as the plug-in expects of a stream it is handed; released here.
    auto* stream = new Steinberg::MemoryStream();
    Steinberg::int32 written = 0;
    stream->write (const_cast<void*> (bytes.getData()), (Steinberg::int32) bytes.getSize(), &written);
    stream->seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
    const auto result = written == (Steinberg::int32) bytes.getSize() ? component.setState (stream)
                                                                        : Steinberg::kResultFalse;
    stream->release();
    return result == Steinberg::kResultOk;
}

void appendPart (juce::XmlElement& state, const juce::Identifier& part, const juce::MemoryBlock& bytes)
{
    state.createNewChildElement (part)->addTextElement (bytes.toBase64Encoding());
}

juce::MemoryBlock readPart (const juce::XmlElement& state, const juce::Identifier& part)
{
    juce::MemoryBlock bytes;
    if (const auto* element = state.getChildByName (part))
        if (! bytes.fromBase64Encoding (element->getAllSubText()))
            bytes.reset();
    return bytes;
}

//==============================================================================
// The parameter values' layout: for each parameter, the length of its ID (16 bits), the
// ID's UTF-8 bytes and its normalised value (a 32-bit float), all little-endian.
constexpr int longestParameterId = 256;
// Plug-ins have some thousands of parameters at most; a file may claim millions.
constexpr size_t mostParameters = 65536;

struct ParameterValue
{
    juce::String id;
    float value = 0.0f;
};

/** The parameters a user can set: a plug-in keeps the others read-only (meters, the rate
    it runs at), and nothing is to be given back to them. */
template <typename Visit>
void forEachSettableParameter (juce::AudioPluginInstance& processor, Visit&& visit)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        if (hosted == nullptr || ! hosted->isAutomatable())
            continue;
        if (const auto id = hosted->getParameterID(); id.isNotEmpty() && id.getNumBytesAsUTF8() <= longestParameterId)
            visit (id, *hosted);
    }
}

juce::MemoryBlock writeParameterValues (juce::AudioPluginInstance& processor)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    forEachSettableParameter (processor,
                              [&out] (const juce::String& id, juce::AudioProcessorParameter& parameter)
                              {
                                  out.writeShort ((short) id.getNumBytesAsUTF8());
                                  out.write (id.toRawUTF8(), id.getNumBytesAsUTF8());
                                  out.writeFloat (parameter.getValue());
                              });
    out.flush();
    return bytes;
}

/** The values, or none when the bytes do not hold them in the layout (an ID empty or too
    long, a value that is not a number from 0 to 1, bytes cut short, more than
    mostParameters values). */
std::optional<std::vector<ParameterValue>> readParameterValues (const juce::MemoryBlock& bytes)
{
    std::vector<ParameterValue> values;
    juce::MemoryInputStream in (bytes, false);
    while (! in.isExhausted())
    {
        if (in.getNumBytesRemaining() < 2 || values.size() == mostParameters)
            return std::nullopt;
        const auto length = (int) (unsigned short) in.readShort();
        if (length < 1 || length > longestParameterId || in.getNumBytesRemaining() < length + 4)
            return std::nullopt;
        juce::HeapBlock<char> id ((size_t) length);
        in.read (id.get(), length);
        const auto value = in.readFloat();
        if (! (value >= 0.0f && value <= 1.0f))
            return std::nullopt;
        values.push_back ({juce::String::fromUTF8 (id.get(), length), value});
    }
    return values;
}

/** Sets each value that the plug-in, given its state, does not hold: as a host sets a
    parameter, so that its processing part takes it with its first block. */
void setParameterValues (juce::AudioPluginInstance& processor, const std::vector<ParameterValue>& values)
{
    std::map<juce::String, juce::AudioProcessorParameter*> byId;
    forEachSettableParameter (processor, [&byId] (const juce::String& id, juce::AudioProcessorParameter& parameter)
                              { byId.emplace (id, &parameter); });
    for (const auto& [id, value] : values)
        if (const auto found = byId.find (id); found != byId.end() && found->second->getValue() != value)
            found->second->setValue (value);
}
} // namespace pluginStateParts
} // namespace

std::shared_ptr<const PluginState> pluginStateTransfer::capture (juce::AudioPluginInstance& processor)
{
    using namespace pluginStateParts;
    if (ComponentOf (processor).get() == nullptr)
        return nullptr;

    juce::MemoryBlock block;
    processor.getStateInformation (block);

    // The framework's own writing, read back: trusted, and never from a file.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr || ! xml->hasTagName (container.toString()))
        return nullptr;

    auto state = std::make_shared<PluginState>();
    state->component = readPart (*xml, componentPart);
    state->controller = readPart (*xml, controllerPart);
    state->parameters = writeParameterValues (processor);
    if (state->getTotalSize() == 0)
        return nullptr; // nothing to give back
    return state;
}

PluginStateProblem pluginStateTransfer::restore (juce::AudioPluginInstance& processor, const PluginState& state)
{
    using namespace pluginStateParts;
    if (state.getTotalSize() > PluginState::maxBytes)
        return PluginStateProblem::tooLarge;
    if (state.getTotalSize() == 0)
        return PluginStateProblem::none;

    const auto parameterValues = readParameterValues (state.parameters);
    if (! parameterValues)
        return PluginStateProblem::damaged;

    const ComponentOf component (processor);
    if (component.get() == nullptr)
        return PluginStateProblem::refused;

    // An empty part is one the plug-in did not give: a plug-in is not asked to take nothing.
    if (! state.component.isEmpty() && ! componentTakes (*component.get(), state.component))
        return PluginStateProblem::refused;

    // The framework's reader gets only what its writer makes: bytes from a file reach the
    // plug-in as its state, never as markup or lengths the framework would parse.
    juce::XmlElement xml (container);
    if (! state.component.isEmpty())
        appendPart (xml, componentPart, state.component);
    if (! state.controller.isEmpty())
        appendPart (xml, controllerPart, state.controller);
    if (xml.getNumChildElements() > 0)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }
    setParameterValues (processor, *parameterValues);
    return PluginStateProblem::none;
}

juce::String pluginStateTransfer::describe (PluginStateProblem problem)
{
    switch (problem)
    {
        case PluginStateProblem::none: return {};
        case PluginStateProblem::tooLarge:
            return "its saved settings are larger than " + juce::String ((int) (PluginState::maxBytes / (1024 * 1024)))
                   + " MB";
        case PluginStateProblem::damaged: return "its saved settings are damaged";
        case PluginStateProblem::refused: return "the plug-in refused its saved settings";
    }
    return {};
}
