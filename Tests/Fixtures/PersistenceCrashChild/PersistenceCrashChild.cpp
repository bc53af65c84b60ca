// A child process for the crash-safety tests of the persistence transactions: it saves the
// five project files and can die (_exit, or a SIGKILL from the parent) at any step.
//
//   save <root> <generation> <bytes> [<step> <index> [<failPublishIndex>]]
//       one save; _exits when the commit reaches <step> (staged, linked, journal, published,
//       rollback, cleanup) for the <index>-th time; with failPublishIndex, that publish fails
//   loop <root> <bytes>      saves generation after generation until killed, printing "saved" after each
//   hold <root>              takes the root's lock, prints "locked", sleeps
//   fsize <root> <limit>     saves under RLIMIT_FSIZE = limit and prints the error text
//   project <root> <media> <clips> <checksums>
//                            saves a generated project of that many clips through the
//                            persistence service, alternating two versions until killed; after
//                            the first save it writes both versions' checksums and how long that
//                            save took, in milliseconds, to <checksums>

#include "GeneratedProject.h"
#include "Persistence/PersistenceAdapter.h"
#include "Persistence/PersistenceService.h"
#include "PersistenceCrashChildFiles.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
PersistenceAdapter::CommitStep killStep;
int killIndex = -1;
int failPublishIndex = -1;

bool childStepHook (PersistenceAdapter::CommitStep step, int index)
{
    if (step == PersistenceAdapter::CommitStep::published && index == failPublishIndex)
        return false;
    if (step == killStep && index == killIndex)
        ::_exit (3);
    return true;
}

bool parseStep (const char* name, PersistenceAdapter::CommitStep& step)
{
    const std::pair<const char*, PersistenceAdapter::CommitStep> steps[] = {
        {"staged", PersistenceAdapter::CommitStep::staged},       {"linked", PersistenceAdapter::CommitStep::linked},
        {"journal", PersistenceAdapter::CommitStep::journal},     {"published", PersistenceAdapter::CommitStep::published},
        {"rollback", PersistenceAdapter::CommitStep::rollback},   {"cleanup", PersistenceAdapter::CommitStep::cleanup},
    };
    for (const auto& [text, value] : steps)
        if (juce::String (name) == text)
        {
            step = value;
            return true;
        }
    return false;
}

int saveOnce (const juce::File& root, int generation, size_t bytes)
{
    PersistenceAdapter adapter;
    PersistenceAdapter::DraftTransaction transaction;
    juce::String error;
    std::vector<PersistenceAdapter::StagedWrite> writes;
    bool ok = adapter.beginDraftTransaction (root, transaction, &error);
    for (int i = 0; ok && i < crashChildFiles::count; ++i)
    {
        PersistenceAdapter::StagedWrite write;
        ok = adapter.stageTextWrite (transaction, root.getChildFile (crashChildFiles::names[i]),
                                     crashChildFiles::content (generation, i, bytes), write, &error);
        writes.push_back (write);
    }
    ok = ok && adapter.commitStagedWrites (transaction, writes, &error);
    std::printf ("%s\n", ok ? "saved" : error.toRawUTF8());
    std::fflush (stdout);
    return ok ? 0 : 1;
}

int saveProjectUntilKilled (const juce::File& root, const juce::File& media, int clips, const juce::File& checksums)
{
    const auto shape = generatedproject::crashTestShape (clips);
    PersistenceService service;
    if (! generatedproject::registerMedia (service.getProjectAudioService(), media, shape))
        return 1;
    const std::shared_ptr<Edit> versions[] = {generatedproject::makeEdit (shape, 0),
                                              generatedproject::makeEdit (shape, 1)};
    for (int save = 0;; ++save)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        juce::String error;
        if (! service.saveEdit (*versions[save % 2], root, &error))
        {
            std::printf ("%s\n", error.toRawUTF8());
            return 1;
        }
        // The parent kills at a random moment within the next saves, which take about this long.
        if (save == 0
            && ! checksums.replaceWithText (generatedproject::checksumOf (*versions[0]) + "\n"
                                            + generatedproject::checksumOf (*versions[1]) + "\n"
                                            + juce::String (juce::Time::getMillisecondCounterHiRes() - started)))
            return 1;
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const juce::String mode (argv[1]);
    const juce::File root (juce::String::fromUTF8 (argv[2]));

    if (mode == "save" && argc >= 5)
    {
        if (argc >= 7 && ! parseStep (argv[5], killStep))
            return 2;
        if (argc >= 7)
            killIndex = std::atoi (argv[6]);
        if (argc >= 8)
            failPublishIndex = std::atoi (argv[7]);
        PersistenceAdapter::setStepHookForTesting (childStepHook);
        return saveOnce (root, std::atoi (argv[3]), (size_t) std::atoll (argv[4]));
    }
    if (mode == "loop" && argc >= 4)
    {
        for (int generation = crashChildFiles::currentGeneration (root) + 1;; ++generation)
        {
            if (saveOnce (root, generation, (size_t) std::atoll (argv[3])) != 0)
                return 1;
            std::printf ("saved\n");
            std::fflush (stdout);
        }
    }
    if (mode == "project" && argc >= 6)
        return saveProjectUntilKilled (root, juce::File (juce::String::fromUTF8 (argv[3])), std::atoi (argv[4]),
                                       juce::File (juce::String::fromUTF8 (argv[5])));
    if (mode == "hold")
    {
        PersistenceAdapter::DraftTransaction transaction;
        if (! PersistenceAdapter().beginDraftTransaction (root, transaction))
            return 1;
        std::printf ("locked\n");
        std::fflush (stdout);
        ::sleep (30);
        return 0;
    }
    if (mode == "fsize" && argc >= 4)
    {
        // Past the limit a write fails with EFBIG instead of the signal killing the process.
        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit {(rlim_t) std::atoll (argv[3]), (rlim_t) std::atoll (argv[3])};
        if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
            return 2;
        return saveOnce (root, 1, (size_t) std::atoll (argv[3]) * 4);
    }
    return 2;
}
