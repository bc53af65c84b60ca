#include "Platform/ProcessMemory.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
/** Drops the log lines nothing else catches: graph builds and application start-up write
    thousands, which would go to the terminal while they are timed. A benchmark that reads
    the log installs a logger of its own over this one. BRINDLEMOOR_BENCH_LOG=1 keeps them. */
class QuietLogger final : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace

int main (int argc, char** argv)
{
    platform::keepFreedMemoryForReuse(); // as the application does at start-up
    juce::ScopedJuceInitialiser_GUI juce;
    QuietLogger quiet;
    const auto* keepLog = std::getenv ("BRINDLEMOOR_BENCH_LOG");
    if (keepLog == nullptr || std::string (keepLog) != "1")
        juce::Logger::setCurrentLogger (&quiet);
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
