#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>

namespace test
{
/** Runs the message loop until the condition holds or the timeout passes.
    Returns whether the condition held. Message thread only (the test thread). */
bool pumpMessagesUntil (const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds (5));

/** Runs the message loop for the given time. */
void pumpMessagesFor (std::chrono::milliseconds duration);

/** A fresh folder under the system temp folder, deleted with the object. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& getFolder() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
    JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
};

/** The in-tree VST3 test plug-in bundle and the folder that holds it. */
juce::File getTestPluginBundle();
juce::File getTestPluginFolder();
} // namespace test
