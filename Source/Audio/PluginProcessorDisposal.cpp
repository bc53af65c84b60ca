#include "Audio/PluginProcessorDisposal.h"

#include <pluginterfaces/vst/ivstcomponent.h>

namespace
{
/** The VST3 component of a hosted plug-in, kept referenced while it lives. */
class VST3ComponentHold final : private juce::ExtensionsVisitor
{
public:
    explicit VST3ComponentHold (juce::AudioPluginInstance& processor) { processor.getExtensions (*this); }

    ~VST3ComponentHold()
    {
        if (component != nullptr)
            component->release();
    }

private:
    void visitVST3Client (const VST3Client& client) override
    {
        component = client.getIComponentPtr();
        if (component != nullptr)
            component->addRef();
    }

    Steinberg::Vst::IComponent* component = nullptr;

    JUCE_DECLARE_NON_COPYABLE (VST3ComponentHold)
};
} // namespace

void PluginProcessorDisposal::dispose (PluginProcessorHandle processor)
{
    processor.reset();
}

void PluginProcessorDeleter::operator() (juce::AudioPluginInstance* processor) const noexcept
{
    if (processor == nullptr)
        return;

    // An editor outliving its processor keeps the plug-in's view attached (and its timers
    // running) after the plug-in is gone.
    delete processor->getActiveEditor();

    processor->releaseResources();

    // The component is let go last, after the plug-in has released what it took from it.
    const VST3ComponentHold component (*processor);
    delete processor;
}
