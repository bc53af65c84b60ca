#include "Audio/RenderWaitPolicy.h"

#include "Platform/LoadedLibrary.h"

#include <mutex>
#include <vector>

namespace RenderWaitPolicy
{
void abandonPointer (void* object)
{
    // Deliberately never freed, and never destroyed at exit either: the render thread may
    // still be inside what these point at.
    static auto* mutex = new std::mutex();
    static auto* abandoned = new std::vector<void*>();

    const std::lock_guard<std::mutex> lock (*mutex);
    abandoned->push_back (object);

    // What is given up may hold a plug-in whose code still runs (the stuck call, or the
    // plug-in's own threads): its library must outlive the process's own shutdown.
    platform::keepLoadedLibrariesUntilExit();
}

void logAbandoned (const juce::String& who, const juce::String& what)
{
    juce::Logger::writeToLog ("[" + who + "] " + what + " renderCallStillRunning=true objectsAbandoned=true");
}
} // namespace RenderWaitPolicy
