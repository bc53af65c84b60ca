/*
 * Writes an edit's track layout to a template file, without its clips or crossfades. toVar builds
 * the JSON value from the same track record helpers the session core uses, and exportTemplate
 * turns it into text on disk. A void value from toVar is how a failure reaches exportTemplate.
 */
#include "Persistence/TemplateExporter.h"

#include "Model/Edit.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/PersistedTextFile.h"
#include "Persistence/PersistenceError.h"
#include "Persistence/TrackRecordCodec.h"

juce::var TemplateExporter::toVar (const Edit& edit, const juce::String& templateName, bool includePlugins,
                                   juce::String* error)
{
    std::vector<std::shared_ptr<Track>> ordered;
    // Gives up here with a void value and the reason in error, so no template with missing tracks
    // is written.
    if (! trackRecords::collectTracksInHierarchyOrder (edit, ordered, error))
        return {};

    juce::DynamicObject::Ptr root = new juce::DynamicObject();
    // The template's own version number, separate from the session core's 3.
    root->setProperty ("schemaVersion", 1);
    root->setProperty ("templateName", templateName);

    juce::Array<juce::var> tracks;
    for (const auto& track : ordered)
    {
        auto record = trackRecords::writeTrackHead (*track, trackRecords::IdPosition::first);
        // Empty lists keep the record in the same form as a session core track.
        record->setProperty ("clips", juce::Array<juce::var>());
        record->setProperty ("crossFades", juce::Array<juce::var>());
        // With plug-ins, only their identities are stored and not their settings.
        trackRecords::appendInsertsAndSends (*record, *track,
                                            includePlugins ? trackRecords::InsertContent::identities
                                                           : trackRecords::InsertContent::none);
        tracks.add (juce::var (record.get()));
    }
    root->setProperty ("tracks", tracks);
    root->setProperty ("auxBusFamilies", trackRecords::writeAuxBusFamilies (edit));
    trackRecords::appendHierarchy (*root, edit, ordered);
    // Stored as an empty list when plug-ins are left out, so the key is present either way.
    root->setProperty ("registeredPluginParameters", includePlugins
                                                         ? trackRecords::writeRegisteredPluginParameters (edit)
                                                         : juce::var (juce::Array<juce::var>()));
    return juce::var (root.get());
}

bool TemplateExporter::exportTemplate (const Edit& edit, const juce::File& destination,
                                       const juce::String& templateName, bool includePlugins, juce::String* error)
{
    // toVar has already set the error text when the value is void.
    const auto value = toVar (edit, templateName, includePlugins, error);
    if (value.isVoid())
        return false;

    // Succeeds when the folder already exists, and creates missing parents as well.
    if (! destination.getParentDirectory().createDirectory().wasOk())
        return failWith (error, "Failed to create destination directory");
    if (! PersistedTextFile::write (destination, PersistedJsonWriter::toText (value)))
        return failWith (error, "Failed to write template file");
    return true;
}
