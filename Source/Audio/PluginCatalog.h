#pragma once

#include "Model/PluginCatalogEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <utility>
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

    Beside each entry the catalog keeps the channels of the plug-in's own layout, as the scan
    reads them from the plug-in without making an instance: what a picker can tell of whether
    a plug-in takes a track's channels before one is made.

    Message thread only (or one thread of the owner's choosing: the catalog does not lock).
*/
class PluginCatalog
{
public:
    /** The channels of a plug-in's own layout: those of the buses it has on by default, as
        the scan reads them. A plug-in may take a wider layout when the host asks for one;
        this is only what it offers unasked. */
    struct ChannelLayout
    {
        int inputs = 0;  ///< input channels; 0 for a plug-in without audio input
        int outputs = 0; ///< output channels; 0 for a plug-in without audio output

        bool operator== (const ChannelLayout&) const = default;
    };

    explicit PluginCatalog (PluginFileFormat format);

    /** A catalog that lists the given entries, sorted as a scan sorts them, without
        scanning: for owners that are handed their plug-ins (and for tests). layouts holds
        the layout of each entry, in the order given; an entry without one has none known. */
    PluginCatalog (PluginFileFormat format, std::vector<PluginCatalogEntry> entries,
                   std::vector<ChannelLayout> layouts = {});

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

    /** The layout the scan read for the entry with that id (the first, in sorted order);
        empty when the catalog has no such entry or was handed it without one. */
    std::optional<ChannelLayout> getChannelLayout (const juce::String& id) const;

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
    void takeSorted (std::vector<std::pair<PluginCatalogEntry, std::optional<ChannelLayout>>> listed);

    PluginFileFormat format;
    std::vector<PluginCatalogEntry> entries;
    std::vector<std::optional<ChannelLayout>> layouts; ///< beside entries, in the same order

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginCatalog)
};
