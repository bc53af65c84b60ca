#pragma once

#include "Model/PluginCatalogEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The plug-ins of one format installed in the VST3 search locations
    (PluginSearchLocations), for the plug-in pickers.

    Empty until scan; the entries stay sorted by manufacturer, then name, then path, each
    ignoring case. Entries equal on all three keep no defined order. A bundle holding
    several plug-in types gives several entries with the same id.

    Every picker of the process (the inspector's inserts, the aux bus families, the offline
    processor, the mixing preferences) lists the one catalog getShared scans on first use:
    a scan loads every plug-in library of the search locations, which is too slow to repeat
    per owner.

    Message thread only (or one thread of the owner's choosing: the catalog does not lock).
*/
class PluginCatalog
{
public:
    explicit PluginCatalog (PluginFileFormat format);

    /** A catalog that lists the given entries, sorted as a scan sorts them, without
        scanning: for owners that are handed their plug-ins (and for tests). */
    PluginCatalog (PluginFileFormat format, std::vector<PluginCatalogEntry> entries);

    /** The process's VST3 catalog: scanned on the first call, synchronously on the calling
        thread (the message thread), then shared read-only for the rest of the process. The
        search locations added after that first call are not in it. */
    static const PluginCatalog& getShared();

    /** How many scans this process has run, over every catalog. Any thread. */
    static int getScanCount() noexcept;

    //==============================================================================
    /** Replaces the entries with a fresh synchronous scan of the search locations,
        recursively, leaving out plug-ins that need asynchronous instantiation and files
        that resolve outside the locations. Files the format cannot read give no entries. */
    void scan();

    /** The first entry, in sorted order, with that id; null when there is none. Valid until
        the next scan. */
    const PluginCatalogEntry* get (const juce::String& id) const;

    /** The entries in sorted order. */
    const std::vector<PluginCatalogEntry>& getEntries() const noexcept { return entries; }

    /** The framework's name of the catalog's format. */
    juce::String getJuceFormatName() const { return getJuceFormatName (format); }

    /** The framework's name of a format: "VST3" for VST3, empty for any other value. */
    static juce::String getJuceFormatName (PluginFileFormat format);

    /** The catalog id of a description: its format name, ":" and its file or identifier. */
    static juce::String makeCatalogEntryId (const juce::PluginDescription& description);

    /** The catalog order: manufacturer, then name, then path, each compared ignoring case. */
    static bool sortsBefore (const PluginCatalogEntry& a, const PluginCatalogEntry& b);

private:
    //==============================================================================
    PluginFileFormat format;
    std::vector<PluginCatalogEntry> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginCatalog)
};
