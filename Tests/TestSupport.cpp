#include "TestSupport.h"

#include <juce_events/juce_events.h>

namespace test
{
bool pumpMessagesUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void pumpMessagesFor (std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

TemporaryFolder::TemporaryFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("brindlemoor-test", "", false))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

juce::File getTestPluginBundle()
{
    // The define points inside the bundle build folder; normalise it.
    return juce::File (juce::File (BRINDLEMOOR_TEST_PLUGIN_PATH).getFullPathName());
}

juce::File getTestPluginFolder()
{
    return getTestPluginBundle().getParentDirectory();
}
} // namespace test
