// Opening a project folder as the application does. The input is the folder's five files
// packed in the order of fuzz::projectFiles (the manifest, then the session core,
// automation, audio and video buckets), separated by fuzz::projectFileSeparator; they are
// written into a project folder and opened through the persistence service: the manifest's
// guarded parse, the byte parser of the buckets, the video preflight and the four bucket
// readers. Every bucket's bytes must parse as the framework's string of them does. Whatever
// opens must save; the saved project must open again and save the same four buckets.

#include "FuzzSupport.h"

#include "Model/Edit.h"
#include "Persistence/PersistenceService.h"

#include <array>

namespace
{
/** A fresh, empty persistence root inside the scratch folder (its parent holds the local
    caches, as a project folder does). */
juce::File freshRoot (const char* name)
{
    const auto project = fuzz::scratchFolder().getChildFile (name);
    project.deleteRecursively();
    const auto root = project.getChildFile ("exports");
    return root.createDirectory().wasOk() ? root : juce::File();
}

/** The four bucket files of a saved root, read back; empty when one is missing. (The
    manifest may tell one save from the next.) */
std::optional<std::array<juce::MemoryBlock, 4>> readBuckets (const juce::File& root)
{
    std::array<juce::MemoryBlock, 4> files;
    for (size_t i = 0; i < files.size(); ++i)
        if (! root.getChildFile (fuzz::projectFiles()[i + 1].fileName).loadFileAsData (files[i]))
            return std::nullopt;
    return files;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto pieces = fuzz::splitProjectInput (data, size);
    const auto root = freshRoot ("opened");
    if (root == juce::File())
        return 0;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*> (pieces[i].data());
        if (! fuzz::writeInput (root.getChildFile (fuzz::projectFiles()[i].fileName), bytes, pieces[i].size()))
            return 0;
        if (i > 0)
            fuzz::parseBucketBytes (bytes, pieces[i].size());
    }

    PersistenceService service;
    juce::String error;
    const auto edit = service.loadEdit (root, &error);
    if (edit == nullptr)
        return 0;

    const auto saved = freshRoot ("saved");
    if (saved == juce::File() || ! service.saveEdit (*edit, saved, &error))
        __builtin_trap(); // whatever opens must save
    const auto first = readBuckets (saved);

    const auto reopened = service.loadEdit (saved, &error);
    if (reopened == nullptr || ! first)
        __builtin_trap(); // a saved project must open
    if (! service.saveEdit (*reopened, saved, &error))
        __builtin_trap();
    const auto second = readBuckets (saved);
    if (! second || *first != *second)
        __builtin_trap(); // nothing changes from one open and save to the next
    return 0;
}
