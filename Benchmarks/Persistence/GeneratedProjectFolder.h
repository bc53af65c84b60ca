#pragma once

#include "../../Tests/Fixtures/PersistenceCrashChild/GeneratedProject.h"
#include "Model/PeakCacheManager.h"
#include "Persistence/PersistenceService.h"

#include "BenchmarkFiles.h"

/** A generated project saved once into a temporary folder with its media, then opened once,
    so that the peak files exist before anything is measured. Removed with the folder. */
struct GeneratedProjectFolder
{
    GeneratedProjectFolder (const generatedproject::Shape& shapeToMake, const char* name) : shape (shapeToMake)
    {
        folder = benchsupport::makeTemporaryFolder (name);
        media = folder.getChildFile ("Media");
        root = folder.getChildFile ("Project/exports");
        if (! generatedproject::writeMedia (media, shape)
            || ! generatedproject::registerMedia (service.getProjectAudioService(), media, shape))
        {
            error = "media could not be written";
            return;
        }
        edit = generatedproject::makeEdit (shape, 0);
        if (! service.saveEdit (*edit, root, &error) || service.loadEdit (root, &error) == nullptr)
            error = "first save and open failed: " + error;
    }

    ~GeneratedProjectFolder()
    {
        PeakCacheManager::get().setResolvePeakStorageTargetFn ({});
        folder.deleteRecursively();
    }

    generatedproject::Shape shape;
    PersistenceService service;
    juce::File folder, media, root;
    std::shared_ptr<Edit> edit;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (GeneratedProjectFolder)
};
