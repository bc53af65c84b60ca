#include "Audio/PluginStateTransfer.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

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
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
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
