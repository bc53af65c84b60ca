#pragma once

#include <juce_core/juce_core.h>

class Edit;

/** Writes a session's structure as a template file (".bmtemplate", schema 1): tracks with
    their kinds, names, formats, heights, colours, arm states, outputs and sends, group
    folders and aux bus tracks, the aux bus families, the hierarchy and, optionally, the
    insert chains with the registered plug-in parameters. No clips, audio, automation,
    videos or project settings. Message thread only; the edit is only read.
*/
class TemplateExporter
{
public:
    /** The template's JSON value; empty with "Hierarchy does not account for every track"
        when the hierarchy misses a track (the template would silently lose it). */
    static juce::var toVar (const Edit& edit, const juce::String& templateName, bool includePlugins,
                            juce::String* error = nullptr);

    /** Writes the file (a checked write: the old file stays whole on failure), creating its
        folder. Fails with "Failed to create destination directory" or "Failed to write
        template file". */
    static bool exportTemplate (const Edit& edit, const juce::File& destination, const juce::String& templateName,
                                bool includePlugins, juce::String* error = nullptr);
};
