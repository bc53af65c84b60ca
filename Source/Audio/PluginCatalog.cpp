/*
 * Builds the sorted plug-in list of one format and answers lookups by id. A scan and the
 * constructor that is handed its entries both end in takeSorted, which fills entries and layouts
 * pairwise, so one index serves both vectors. get and getChannelLayout both search from the front
 * and so settle on the same entry when an id repeats. getShared runs the scan of the process-wide
 * catalog on first use.
 */
#include "Audio/PluginCatalog.h"

#include "Audio/PluginOutputCapture.h"
#include "Audio/PluginSearchLocations.h"
#include "Debug/DiagnosticLog.h"

#include <algorithm>
#include <atomic>

namespace
{
// Counts scans as they start, so one that returns early is included. Atomic because getScanCount
// may be called from any thread.
std::atomic<int> catalogScans {0};
}

PluginCatalog::PluginCatalog (PluginFileFormat formatToList) : format (formatToList) {}

PluginCatalog::PluginCatalog (PluginFileFormat formatToList, std::vector<PluginCatalogEntry> given,
                              std::vector<ChannelLayout> givenLayouts)
    : format (formatToList)
{
    // Each entry is tied to its layout before sorting, so the two move together. With three
    // entries and one layout, the second and third entries get no layout; surplus layouts are
    // ignored.
    std::vector<std::pair<PluginCatalogEntry, std::optional<ChannelLayout>>> listed;
    for (size_t i = 0; i < given.size(); ++i)
        listed.emplace_back (std::move (given[i]),
                             i < givenLayouts.size() ? std::optional<ChannelLayout> (givenLayouts[i]) : std::nullopt);
    takeSorted (std::move (listed));
}

void PluginCatalog::takeSorted (std::vector<std::pair<PluginCatalogEntry, std::optional<ChannelLayout>>> listed)
{
    std::sort (listed.begin(), listed.end(),
               [] (const auto& a, const auto& b) { return sortsBefore (a.first, b.first); });
    entries.clear();
    layouts.clear();
    for (auto& [entry, layout] : listed)
    {
        entries.push_back (std::move (entry));
        layouts.push_back (layout);
    }
}

const PluginCatalog& PluginCatalog::getShared()
{
    static PluginCatalog shared (PluginFileFormat::VST3);
    // The static initialiser makes the scan run once: threads calling for the first time together
    // wait here until it has finished, and later calls skip it.
    static const bool scanned = (shared.scan(), true);
    juce::ignoreUnused (scanned);
    return shared;
}

int PluginCatalog::getScanCount() noexcept
{
    return catalogScans.load();
}

void PluginCatalog::scan()
{
    ++catalogScans;
    // Cleared before the early returns below, so a scan that finds no usable format leaves an
    // empty catalog, not the previous entries.
    entries.clear();
    layouts.clear();

    const auto formatName = getJuceFormatName();
    if (formatName.isEmpty())
        return;

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::AudioPluginFormat* listed = nullptr;
    for (int i = 0; i < formats.getNumFormats(); ++i)
    {
        // A partial match is enough, and the first one wins. The pointer belongs to formats and is
        // valid only within this scan.
        if (formats.getFormat (i)->getName().containsIgnoreCase (formatName))
        {
            listed = formats.getFormat (i);
            break;
        }
    }

    if (listed == nullptr)
        return;

    const auto found = listed->searchPathsForPlugins (PluginSearchLocations::getSearchLocations(), true, false);

    // Nested search locations list a file twice; a bundle or library linked out of a
    // location is never loaded, so it is not offered either.
    juce::StringArray seen;
    std::vector<std::pair<PluginCatalogEntry, std::optional<ChannelLayout>>> scanned;
    for (const auto& file : found)
    {
        // The seen test comes first, so a repeated path is not loaded again. A file that fails to
        // load is not recorded, and is tried again if listed twice.
        if (seen.contains (file) || PluginSearchLocations::loadPluginLibrary (file) != platform::LibraryLoad::loaded)
            continue;
        seen.add (file);

        juce::OwnedArray<juce::PluginDescription> descriptions;
        {
            const PluginOutputCapture pluginOutput ("[PluginCatalog] output of " + file + ": ");
            listed->findAllTypesForFile (descriptions, file);
        }
        // Tested after the descriptions were read: on failure they are dropped, and the file stays
        // in seen, so a second listing does not bring it back.
        if (! PluginSearchLocations::isLoadedPluginInside (file))
            continue;
        // The description's channels are those the scan found the plug-in's buses to have:
        // read here once, so that no picker has to make an instance to learn them.
        for (const auto* description : descriptions)
            scanned.emplace_back (PluginCatalogEntry {makeCatalogEntryId (*description), description->name,
                                                      description->manufacturerName, description->fileOrIdentifier,
                                                      format},
                                  ChannelLayout {std::max (0, description->numInputChannels),
                                                 std::max (0, description->numOutputChannels)});
    }

    takeSorted (std::move (scanned));
}

const PluginCatalogEntry* PluginCatalog::get (const juce::String& id) const
{
    const auto found = std::find_if (entries.begin(), entries.end(),
                                     [&id] (const PluginCatalogEntry& entry) { return entry.id == id; });
    return found != entries.end() ? &*found : nullptr;
}

std::optional<PluginCatalog::ChannelLayout> PluginCatalog::getChannelLayout (const juce::String& id) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == id)
            return layouts[i];
    return std::nullopt;
}

juce::String PluginCatalog::getJuceFormatName (PluginFileFormat format)
{
    // A value outside the enumeration falls through to the empty name, which makes scan return
    // without entries.
    switch (format)
    {
        case PluginFileFormat::VST3:
            return "VST3";
    }

    return {};
}

juce::String PluginCatalog::makeCatalogEntryId (const juce::PluginDescription& description)
{
    return description.pluginFormatName + ":" + description.fileOrIdentifier;
}

bool PluginCatalog::sortsBefore (const PluginCatalogEntry& a, const PluginCatalogEntry& b)
{
    // "Acme" and "ACME" compare equal here, so the name decides next. Entries equal on all three
    // keys give false both ways, as std::sort requires.
    if (const auto byManufacturer = a.manufacturer.compareIgnoreCase (b.manufacturer); byManufacturer != 0)
        return byManufacturer < 0;

    if (const auto byName = a.name.compareIgnoreCase (b.name); byName != 0)
        return byName < 0;

    return a.path.compareIgnoreCase (b.path) < 0;
}
