#pragma once

#include "Model/AudioMetadataReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/** A table-based file browser: a breadcrumb bar of the root folder on top, and below it one
    row per file or folder, folders first, sortable by any column, with folders that expand
    in place as an indented tree. Audio files show their duration and channel count;
    check-box columns keep a tick per file; the selected rows are reported to the owner.

    It only reads: folders are listed without opening any file (links followed, hidden files
    included), and the durations and channel counts are read on a thread of its own
    (AudioMetadataReader) through the media layer's checks. A row appears at once with those
    cells empty and they fill in as they are read; what was read is kept per path, size and
    modification time for the process, so listing a folder again (a sort, a reopened window)
    opens no file. A listed folder is kept until the next reload: expanding it again reads
    nothing from disk.

    Message thread only. */
class FileExplorerComponent : public juce::Component,
                              private juce::TableListBoxModel,
                              private juce::KeyListener
{
public:
    //==============================================================================
    /** One column of the table. */
    struct ColumnConfig
    {
        juce::String key;      ///< what the column shows: "name", "size", "type", "modified", "duration", ...
        juce::String title;    ///< the header text
        int width = 100;
        int minimumWidth = 30;
        bool visible = true;
        bool checkBox = false; ///< a tick per row instead of text
        int headerFlags = 23;  ///< the framework's header flags: 23 = visible, resizable, draggable, sortable
    };

    /** What the owner passes to the constructor. */
    struct Config
    {
        juce::File rootDirectory;
        std::vector<ColumnConfig> columns;     ///< empty: the default columns
        bool showFolders = true;
        juce::StringArray allowedExtensions;   ///< empty: every file is listed
    };

    /** A visible column with its header id (1 for the first, counting up). */
    struct RuntimeColumn
    {
        ColumnConfig config;
        int id = 0;
    };

    /** One listed file or folder. */
    struct RowEntry
    {
        juce::File file;
        bool isDirectory = false;
        bool isAudio = false;  ///< an audio extension (never a folder)
        int64_t size = 0;      ///< bytes; 0 for folders
        int duration = -1;     ///< whole seconds; -1 while unknown
        int channels = 0;      ///< 0 while unknown
        juce::Time modified;   ///< to the millisecond
        int depth = 0;         ///< 0 for the root's own children
    };

    /** What the explorer reports. */
    struct SelectionEntry
    {
        juce::File file;
        bool isDirectory = false;
    };

    using CellTextResolver = std::function<juce::String (const SelectionEntry&, const juce::String& columnKey)>;
    using SelectionCallback = std::function<void (const std::vector<SelectionEntry>&)>;

    //==============================================================================
    /** An empty root (the home folder), the default columns, folders shown, every file. */
    FileExplorerComponent();
    /** Roots at the configured folder when it is an existing folder, else the home folder,
        and lists it. */
    explicit FileExplorerComponent (const Config& config);
    ~FileExplorerComponent() override;

    /** An existing folder becomes the root and is listed; anything else is ignored. */
    void setRootDirectory (const juce::File& directory);
    const juce::File& getRootDirectory() const noexcept { return rootDirectory; }

    /** Replaces the columns (empty: the defaults), puts them in the header and repaints. */
    void setColumns (const std::vector<ColumnConfig>& columns);
    static std::vector<ColumnConfig> getDefaultColumns();

    /** From now on every cell's text comes from the resolver. */
    void setCellTextResolver (CellTextResolver resolver);
    void setOnSelectionChanged (SelectionCallback callback);

    /** The selected rows in row order. */
    std::vector<SelectionEntry> getSelection() const;
    /** The visible rows, in row order, ticked in that column. */
    std::vector<SelectionEntry> getCheckedEntries (const juce::String& columnKey) const;
    bool isCheckboxChecked (const juce::File& file, const juce::String& columnKey) const;

    /** 320 when the header is narrower than 303 px, else its width + 18. */
    int getPreferredContentWidth() const;
    /** clamp (rows, minimum, max (minimum, maximum)) × 24 + the header height + 24. */
    int getPreferredContentHeight (int minimumRows, int maximumRows) const;

    /** Lists the root again: every folder collapses, the kept listings are dropped, the
        selection is cleared (and reported); the ticks stay. Cost: one listing of the root
        and a sort of it, O(n log n); no file is opened. */
    void reloadEntries();
    /** Shows the root in the breadcrumb bar. */
    void refreshBreadcrumbPath();
    /** The first selected row, when a folder (and Command is held or not required): it
        becomes the root if it exists, and the result is true. False otherwise. */
    bool enterSelectedDirectory (bool requireCommand);

    //==============================================================================
    /** The rows in display order. */
    const std::vector<RowEntry>& getVisibleRows() const noexcept { return visibleRows; }
    const std::vector<RuntimeColumn>& getRuntimeColumns() const noexcept { return runtimeColumns; }
    const juce::String& getSortKey() const noexcept { return sortKey; }
    bool isSortedForwards() const noexcept { return sortForwards; }
    juce::TableListBox& getTable() noexcept { return table; }
    /** The cell text as painted. */
    juce::String getCellText (const RowEntry& row, const juce::String& columnKey) const;

    /** Folders read from disk so far (each listing counts one). */
    int getFolderListingCount() const noexcept { return folderListings; }
    /** True while durations and channel counts are still being read. */
    bool isReadingMetadata() const;

    /** The bar of path segments above the table; clicking a segment makes it the root. */
    class BreadcrumbBar : public juce::Component
    {
    public:
        struct Segment
        {
            juce::String label;
            juce::File target;
            juce::Rectangle<int> bounds; ///< set while painting: the click target
        };

        explicit BreadcrumbBar (std::function<void (const juce::File&)> onNavigate);

        void setPath (const juce::File& path);
        const std::vector<Segment>& getSegments() const noexcept { return segments; }

        void paint (juce::Graphics& g) override;
        void mouseUp (const juce::MouseEvent& event) override;

    private:
        void rebuildSegments();

        juce::File path;
        std::function<void (const juce::File&)> onNavigate;
        std::vector<Segment> segments;
    };

    BreadcrumbBar& getBreadcrumbBar() noexcept { return *breadcrumb; }

    void resized() override;

private:
    //==============================================================================
    friend class FileExplorerComponentTestAccess;

    class HeaderLookAndFeel;

    // TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent& event) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent& event) override;
    void returnKeyPressed (int lastRowSelected) override;

    // KeyListener (the table's)
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    void applyColumnsToHeader();
    juce::String getColumnKeyForId (int columnId) const;
    const RuntimeColumn* getRuntimeColumn (int columnId) const;
    bool isExpanded (const juce::File& file) const;
    void notifySelectionChanged();
    void toggleCheckbox (const juce::File& file, const juce::String& columnKey);
    void toggleExpanded (const juce::File& file);
    void rebuildVisibleRows();
    void appendChildren (const juce::File& folder, int depth, std::vector<AudioMetadataReader::Request>& missing);
    std::vector<RowEntry> loadChildrenForDirectory (const juce::File& folder,
                                                    std::vector<AudioMetadataReader::Request>& missing);
    void sortEntries (std::vector<RowEntry>& entries) const;
    bool showsMetadata() const;
    void applyMetadata (const std::vector<AudioMetadataReader::Result>& results);
    void drawIcon (juce::Graphics& g, const RowEntry& row, bool selected, juce::Rectangle<float> area) const;

    //==============================================================================
    struct PathHash
    {
        // Over the UTF-8 bytes: the framework's own hash decodes every character.
        size_t operator() (const juce::String& path) const noexcept
        {
            return std::hash<std::string_view> {}(std::string_view (path.toRawUTF8()));
        }
    };
    template <typename Value>
    using PathMap = std::unordered_map<juce::String, Value, PathHash>;
    using PathSet = std::unordered_set<juce::String, PathHash>;

    juce::File rootDirectory;
    std::unique_ptr<BreadcrumbBar> breadcrumb;
    std::unique_ptr<HeaderLookAndFeel> headerLookAndFeel;
    juce::TableListBox table {"FileExplorer", nullptr};

    std::vector<RowEntry> visibleRows;
    PathMap<std::vector<RowEntry>> childrenCache; ///< by folder path
    PathSet expandedFolders;
    PathSet checkedCells; ///< path + "|" + column key

    /** Where each file whose metadata is being read sits: its folder's key and its index
        there; and each visible row by path, made when metadata first arrives after a
        rebuild. Arriving metadata finds its rows in constant time. */
    PathMap<std::pair<juce::String, size_t>> listedFiles;
    PathMap<size_t> visibleRowOfFile;

    bool showFolders = true;
    PathSet allowedExtensions;
    std::vector<ColumnConfig> configuredColumns;
    std::vector<RuntimeColumn> runtimeColumns;
    juce::String sortKey {"name"};
    bool sortForwards = true;
    CellTextResolver cellTextResolver;
    SelectionCallback selectionCallback;

    std::unique_ptr<AudioMetadataReader> metadataReader;
    int folderListings = 0;
    bool reportingSelection = true; ///< false while the explorer changes the selection itself

    std::unique_ptr<juce::Drawable> folderIcon, audioIcon, fileIcon;
    std::unique_ptr<juce::Drawable> folderIconSelected, audioIconSelected, fileIconSelected;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileExplorerComponent)
};
