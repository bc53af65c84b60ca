/*
 * Shows a folder tree as a flat table with a clickable path bar above it. Changing the root or the
 * sort order goes through reloadEntries(), which drops the cached listings, the selection and the
 * expansion state, then rebuilds the rows. Opening or closing a folder only calls
 * rebuildVisibleRows(), which walks the cached listings and reads from disk just the folders not
 * cached yet. Audio details missing from the shared cache are requested from a reader, and
 * applyMetadata() later writes them into both the cached and the shown copy of a row. Columns are
 * found by id, but sorting, cell text and tick marks go by column key.
 */
#include "Gui/Windows/FileManager/FileExplorerComponent.h"

#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/SvgFactory.h"
#include "Platform/FolderListing.h"
#include "Platform/ViewModifiers.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace explorer
{
    const juce::Colour listBackground {0xff252129};
    const juce::Colour headerBackground {0xff332e38};
    const juce::Colour headerText {0xff8e8694};
    const juce::Colour headerOutline {0xff2a262e};
    const juce::Colour accent {0xffd7a256};
    const juce::Colour cellText {0xffe0dde3};
    const juce::Colour onSelection {0xff0d0b0e};
    const juce::Colour icon {0xff8e8694};
    const juce::Colour checkFrame {0xff2a262e};

    constexpr int rowHeight = 24;
    constexpr int breadcrumbHeight = 24;
    constexpr int indentPerDepth = 14;
    /** A header title starts 6 px into its column and ends 6 px before its right edge. */
    constexpr int headerTitleMargins = 12;

    juce::Font headerFont()
    {
        return Fonts::p (14.0f, Fonts::regular);
    }

    // Compared with extensions that are already lower-cased and have no dot, so entries must be
    // written the same way.
    const char* const audioExtensions[] = {"wav", "aif", "aiff", "mp3", "flac", "ogg", "m4a", "aac", "caf", "bwf"};

    /** Trimmed, lower-cased, one leading "." removed. */
    juce::String normaliseExtension (const juce::String& extension)
    {
        auto text = extension.trim().toLowerCase();
        return text.startsWithChar ('.') ? text.substring (1) : text;
    }

    /** The text after the name's last ".", lower-cased; empty without one. */
    juce::String extensionOfName (const juce::String& name)
    {
        // "take.1.WAV" has its last dot at index 6, so the text from index 7 gives "wav".
        const auto dot = name.lastIndexOfChar ('.');
        return dot < 0 ? juce::String() : name.substring (dot + 1).toLowerCase();
    }

    bool isAudioExtension (const juce::String& extension)
    {
        for (const auto* known : audioExtensions)
            if (extension == known)
                return true;
        return false;
    }

    // One set holds the ticks of all checkbox columns, so the key joins path and column:
    // "/a/b.wav" in column "use" is stored as "/a/b.wav|use". Writers and readers of the set must
    // both build their keys here.
    juce::String getCheckboxEntryKey (const juce::File& file, const juce::String& columnKey)
    {
        return file.getFullPathName() + "|" + columnKey;
    }

    juce::String formatModifiedTime (juce::Time time)
    {
        // A time at or before the epoch counts as unknown and shows a dash instead of a 1970 date.
        if (time.toMilliseconds() < 1)
            return "-";
        return time.formatted ("%Y-%m-%d %H:%M");
    }

    juce::Colour getIconColour (bool selected)
    {
        return selected ? onSelection : icon;
    }

    /** A filled triangle in the box reduced by 1 px: pointing down when expanded, right when
        collapsed. */
    void drawDisclosureTriangle (juce::Graphics& g, juce::Rectangle<float> box, bool expanded, juce::Colour colour)
    {
        const auto r = box.reduced (1.0f);
        juce::Path triangle;
        if (expanded)
            triangle.addTriangle (r.getX(), r.getY(), r.getRight(), r.getY(), r.getCentreX(), r.getBottom());
        else
            triangle.addTriangle (r.getX(), r.getY(), r.getRight(), r.getCentreY(), r.getX(), r.getBottom());
        g.setColour (colour);
        g.fillPath (triangle);
    }
} // namespace explorer
} // namespace

//==============================================================================
class FileExplorerComponent::HeaderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Draws the background, a 1 px frame and a 1 px divider inside the right edge of each visible
    // column. Columns of zero width are passed over.
    void drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header) override
    {
        g.fillAll (header.findColour (juce::TableHeaderComponent::backgroundColourId));
        const auto outline = header.findColour (juce::TableHeaderComponent::outlineColourId);
        g.setColour (outline);
        g.drawRect (header.getLocalBounds(), 1);
        for (int i = header.getNumColumns (true); --i >= 0;)
        {
            auto column = header.getColumnPosition (i);
            if (column.getWidth() > 0)
                g.fillRect (column.removeFromRight (1));
        }
    }

    // Draws one title, and a sort triangle when the column flags carry a sort direction. Hovering
    // or pressing fills the cell with the highlight colour and switches the text to the dark
    // colour used on selected rows.
    void drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                                int, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override
    {
        auto textColour = header.findColour (juce::TableHeaderComponent::textColourId);
        if (isMouseOver || isMouseDown)
        {
            g.setColour (header.findColour (juce::TableHeaderComponent::highlightColourId));
            g.fillRect (0, 0, width, height);
            textColour = explorer::onSelection;
        }

        auto textWidth = std::max (0, width - explorer::headerTitleMargins);
        const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
        const bool backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
        if (forwards || backwards)
        {
            // The triangle takes its room from the title. With width 110 and height 28, textWidth
            // is 98 and a is 14, so the box starts at 98 - 14 + 8 = 92 and is 10 wide, while the
            // title keeps 84 px and ends at 90.
            const auto a = std::min ((float) textWidth, (float) height / 2.0f);
            juce::Path triangle;
            // A negative y lies upwards on screen, so a forward sort points up and a backward sort
            // points down.
            triangle.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
            const juce::Rectangle<float> box ((float) textWidth - a + 8.0f, 2.0f, std::max (a, 4.0f) - 4.0f,
                                              std::max ((float) height, 4.0f) - 4.0f);
            g.setColour (textColour);
            g.fillPath (triangle, triangle.getTransformToScaleToFit (box, true));
            textWidth = std::max (0, textWidth - (int) a);
        }

        g.setColour (textColour);
        g.setFont (explorer::headerFont());
        g.drawFittedText (columnName, 6, 0, textWidth, height, juce::Justification::centredLeft, 1);
    }
};

//==============================================================================
FileExplorerComponent::BreadcrumbBar::BreadcrumbBar (std::function<void (const juce::File&)> navigate)
    : onNavigate (std::move (navigate))
{
}

// The rebuilt segments have empty bounds until the next paint() measures them, so the repaint is
// also what makes them clickable.
void FileExplorerComponent::BreadcrumbBar::setPath (const juce::File& newPath)
{
    path = newPath;
    rebuildSegments();
    repaint();
}

// Splits the path into clickable parts, each holding the full path up to itself. "/tmp/take" gives
// "/" for "/", "tmp" for "/tmp" and "take" for "/tmp/take". An empty path gives no segments.
void FileExplorerComponent::BreadcrumbBar::rebuildSegments()
{
    segments.clear();
    const auto full = path.getFullPathName();
    if (full.isEmpty())
        return;

    const auto separator = juce::File::getSeparatorString();
    juce::StringArray parts;
    parts.addTokens (full, separator, {});
    parts.removeEmptyStrings();

    juce::String accumulated;
    // Dropping the empty tokens also loses the leading separator, so the root gets its own segment
    // here and starts the accumulated path.
    if (full.startsWith (separator))
    {
        segments.push_back ({separator, juce::File (separator), {}});
        accumulated = separator;
    }
    for (const auto& part : parts)
    {
        // The check keeps the separator single after the root: "/" plus "tmp" is "/tmp", and only
        // the next part needs a separator added.
        if (accumulated.isNotEmpty() && ! accumulated.endsWith (separator))
            accumulated << separator;
        accumulated << part;
        segments.push_back ({part, juce::File (accumulated), {}});
    }
}

// Lays the segments out from left to right while drawing them and stores the bounds that mouseUp()
// tests. Layout and hit areas therefore cannot drift apart, but a segment needs one paint before
// it can be clicked.
void FileExplorerComponent::BreadcrumbBar::paint (juce::Graphics& g)
{
    g.fillAll (explorer::listBackground);
    const auto font = Fonts::p (14.0f, Fonts::regular);
    g.setFont (font);
    g.setColour (explorer::headerText);

    const auto widthOf = [&font] (const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        // Rounded up so that the fraction of a pixel lost in the int conversion does not cut the
        // text.
        return (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
    };

    int x = 0;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        // No divider after the root's own "/": the path reads "/tmp/take", not "//tmp/take".
        if (i > 0 && segments[i - 1].label != juce::File::getSeparatorString())
        {
            const auto slash = widthOf ("/");
            g.drawText ("/", x, 0, slash, getHeight(), juce::Justification::centred, false);
            x += slash;
        }
        auto& segment = segments[i];
        segment.bounds = {x, 0, widthOf (segment.label), getHeight()};
        g.drawText (segment.label, segment.bounds, juce::Justification::centredLeft, true);
        x += segment.bounds.getWidth();
    }
}

void FileExplorerComponent::BreadcrumbBar::mouseUp (const juce::MouseEvent& event)
{
    for (const auto& segment : segments)
        if (segment.bounds.contains (event.getPosition()))
        {
            if (onNavigate)
                onNavigate (segment.target);
            // Navigating rebuilds the segments through setPath(), which invalidates this loop's
            // iterators, so the loop must not go on after the callback.
            return;
        }
}

//==============================================================================
FileExplorerComponent::FileExplorerComponent() : FileExplorerComponent (Config {}) {}

FileExplorerComponent::FileExplorerComponent (const Config& config)
{
    // A configured root that is not an existing directory is replaced by the user's home folder.
    rootDirectory = config.rootDirectory.isDirectory() ? config.rootDirectory
                                                       : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    table.setModel (this);
    showFolders = config.showFolders;
    // Extensions that are blank after normalising are dropped. If none remain the set is empty,
    // which loadChildrenForDirectory() takes as "show files of every extension".
    for (const auto& extension : config.allowedExtensions)
        if (const auto normalised = explorer::normaliseExtension (extension); normalised.isNotEmpty())
            allowedExtensions.insert (normalised);

    breadcrumb = std::make_unique<BreadcrumbBar> (
        [this] (const juce::File& target)
        {
            if (target.isDirectory())
            {
                // The target refers into the breadcrumb's own segments, and reloadEntries()
                // rebuilds those. The copy into rootDirectory must therefore come first, and
                // target must not be used afterwards.
                rootDirectory = target;
                reloadEntries();
            }
        });
    addAndMakeVisible (*breadcrumb);

    table.setMultipleSelectionEnabled (true);
    table.setRowHeight (explorer::rowHeight);
    table.setOutlineThickness (0);
    table.setColour (juce::ListBox::backgroundColourId, explorer::listBackground);
    headerLookAndFeel = std::make_unique<HeaderLookAndFeel>();
    auto& header = table.getHeader();
    header.setLookAndFeel (headerLookAndFeel.get());
    header.setColour (juce::TableHeaderComponent::backgroundColourId, explorer::headerBackground);
    header.setColour (juce::TableHeaderComponent::textColourId, explorer::headerText);
    header.setColour (juce::TableHeaderComponent::outlineColourId, explorer::headerOutline);
    header.setColour (juce::TableHeaderComponent::highlightColourId, explorer::accent.withAlpha (0.6f));
    // Lets keyPressed() see the arrow keys before the table handles them itself.
    table.addKeyListener (this);
    addAndMakeVisible (table);

    // The colour is given when an icon is loaded, so each icon exists twice, and drawIcon() picks
    // the one that suits the row's selection state.
    folderIcon = SvgFactory::load (SVG_Assets::folder, explorer::getIconColour (false));
    audioIcon = SvgFactory::load (SVG_Assets::audio, explorer::getIconColour (false));
    fileIcon = SvgFactory::load (SVG_Assets::file, explorer::getIconColour (false));
    folderIconSelected = SvgFactory::load (SVG_Assets::folder, explorer::getIconColour (true));
    audioIconSelected = SvgFactory::load (SVG_Assets::audio, explorer::getIconColour (true));
    fileIconSelected = SvgFactory::load (SVG_Assets::file, explorer::getIconColour (true));

    // The columns must be set before the first listing: loadChildrenForDirectory() asks
    // showsMetadata(), which looks at the columns in use, whether audio details are wanted.
    setColumns (config.columns);
    reloadEntries();
}

FileExplorerComponent::~FileExplorerComponent()
{
    // The reader's callback captures this and writes to the row containers, so the reader goes
    // first, while those still exist.
    metadataReader.reset();
    table.removeKeyListener (this);
    // The header holds a plain pointer to the look and feel, which this class owns, so it must be
    // detached before that object is destroyed. The model pointer is cleared below for the same
    // reason.
    table.getHeader().setLookAndFeel (nullptr);
    table.setModel (nullptr);
}

//==============================================================================
void FileExplorerComponent::setRootDirectory (const juce::File& directory)
{
    // Anything that is not an existing directory is ignored, and the current root stays.
    if (! directory.isDirectory())
        return;
    // Callers pass a reference to a file inside visibleRows, which reloadEntries() clears, so the
    // path is copied before the reload and directory must not be read after it.
    rootDirectory = directory;
    reloadEntries();
}

// Replaces the columns without listing the folders again. An empty list selects the default
// columns.
void FileExplorerComponent::setColumns (const std::vector<ColumnConfig>& columns)
{
    configuredColumns = columns.empty() ? getDefaultColumns() : columns;
    applyColumnsToHeader();
    table.updateContent();
    repaint();
}

// None of these is keyed "duration" or "channels", so with the default columns a listing requests
// no audio details.
std::vector<FileExplorerComponent::ColumnConfig> FileExplorerComponent::getDefaultColumns()
{
    return {
        {"name", "Name", 320, 120, true, false, 23},
        {"size", "Size", 110, 80, true, false, 23},
        {"type", "Type", 110, 80, true, false, 23},
        {"modified", "Modified", 170, 120, true, false, 23},
    };
}

// A resolver replaces the built-in text of every cell that shows text, the name column included.
// Sorting does not use it and still compares the row's own fields.
void FileExplorerComponent::setCellTextResolver (CellTextResolver resolver)
{
    cellTextResolver = std::move (resolver);
    repaint();
    table.repaint();
}

void FileExplorerComponent::setOnSelectionChanged (SelectionCallback callback)
{
    selectionCallback = std::move (callback);
}

// Returns the selected rows from top to bottom. Row numbers outside visibleRows are left out, so
// the result holds only rows that can be looked up.
std::vector<FileExplorerComponent::SelectionEntry> FileExplorerComponent::getSelection() const
{
    std::vector<SelectionEntry> selection;
    const auto rows = table.getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
    {
        const auto row = rows[i];
        if (row >= 0 && (size_t) row < visibleRows.size())
            selection.push_back ({visibleRows[(size_t) row].file, visibleRows[(size_t) row].isDirectory});
    }
    return selection;
}

std::vector<FileExplorerComponent::SelectionEntry>
FileExplorerComponent::getCheckedEntries (const juce::String& columnKey) const
{
    // Only rows now in the list are reported. The tick of a file inside a closed folder stays in
    // checkedCells and counts again once the file is shown.
    std::vector<SelectionEntry> checked;
    for (const auto& row : visibleRows)
        if (checkedCells.count (explorer::getCheckboxEntryKey (row.file, columnKey)) != 0)
            checked.push_back ({row.file, row.isDirectory});
    return checked;
}

bool FileExplorerComponent::isCheckboxChecked (const juce::File& file, const juce::String& columnKey) const
{
    return checkedCells.count (explorer::getCheckboxEntryKey (file, columnKey)) != 0;
}

int FileExplorerComponent::getPreferredContentWidth() const
{
    const auto total = table.getHeader().getTotalWidth();
    // The result is never below 320: a total of 302 gives 320, and 303 gives 321.
    return total < 303 ? 320 : total + 18;
}

int FileExplorerComponent::getPreferredContentHeight (int minimumRows, int maximumRows) const
{
    // std::clamp needs its upper bound not to be below the lower one, so a maximum under the
    // minimum is raised to it. With 3 rows, a minimum of 5 and a maximum of 12, the height is
    // worked out for 5 rows, or 120 px.
    const auto rows = std::clamp ((int) visibleRows.size(), minimumRows, std::max (minimumRows, maximumRows));
    return rows * explorer::rowHeight + table.getHeader().getHeight() + 24;
}

// Starts again from the current root with everything collapsed and nothing selected. Tick marks
// are not cleared, since they are stored by path and outlive a listing.
void FileExplorerComponent::reloadEntries()
{
    // The selection is reported once, below, not for each change the framework makes.
    {
        const juce::ScopedValueSetter<bool> quiet (reportingSelection, false);
        // Deselecting comes before the rows are cleared, so rebuildVisibleRows() finds no
        // selection to carry over and sends no report of its own. The callback then runs once, at
        // the end.
        table.deselectAllRows();
    }
    visibleRows.clear();
    childrenCache.clear();
    listedFiles.clear();
    expandedFolders.clear();
    // Requests still waiting belong to the listing just dropped. This must precede the rebuild,
    // which may queue new ones.
    if (metadataReader != nullptr)
        metadataReader->cancelPending();

    rebuildVisibleRows();
    refreshBreadcrumbPath();
    notifySelectionChanged();
}

void FileExplorerComponent::refreshBreadcrumbPath()
{
    breadcrumb->setPath (rootDirectory);
}

// Makes the topmost selected row the new root and returns whether it did. Other selected rows are
// not considered, and with requireCommand set the command key must be held at this moment.
bool FileExplorerComponent::enterSelectedDirectory (bool requireCommand)
{
    if (requireCommand && ! platform::realtimeModifierKeys().isCommandDown())
        return false;
    const auto row = table.getSelectedRow (0);
    if (row < 0 || (size_t) row >= visibleRows.size() || ! visibleRows[(size_t) row].isDirectory)
        return false;
    setRootDirectory (visibleRows[(size_t) row].file);
    return true;
}

bool FileExplorerComponent::isReadingMetadata() const
{
    // The reader is created on the first request, so a null pointer means that nothing has been
    // asked for yet.
    return metadataReader != nullptr && metadataReader->isBusy();
}

// Gives the text for a column key, from the resolver alone when there is one. A key not known here
// gives an empty string.
juce::String FileExplorerComponent::getCellText (const RowEntry& row, const juce::String& key) const
{
    if (cellTextResolver)
        return cellTextResolver ({row.file, row.isDirectory}, key);

    if (key == "name")
        return row.file.getFileName();
    if (key == "size")
        return row.isDirectory ? juce::String ("-") : juce::File::descriptionOfSizeInBytes (row.size);
    if (key == "type")
        return row.isDirectory ? "Folder" : row.isAudio ? "Audio" : "File";
    // Minutes are not wrapped into hours: 125 s shows as "02:05" and 3725 s as "62:05". A negative
    // duration means not known and leaves the cell blank, while 0 shows "00:00".
    if (key == "duration")
        return row.isAudio && row.duration >= 0
                   ? juce::String::formatted ("%02d:%02d", row.duration / 60, row.duration % 60)
                   : juce::String();
    if (key == "channels")
        return row.isAudio && row.channels >= 1 ? juce::String (row.channels) : juce::String();
    if (key == "modified")
        return explorer::formatModifiedTime (row.modified);
    return {};
}

//==============================================================================
void FileExplorerComponent::resized()
{
    auto area = getLocalBounds();
    // In a component lower than 24 px the path bar takes all the height and the table gets none.
    breadcrumb->setBounds (area.removeFromTop (std::min (area.getHeight(), explorer::breadcrumbHeight)));
    table.setBounds (area);
}

int FileExplorerComponent::getNumRows()
{
    return (int) visibleRows.size();
}

void FileExplorerComponent::paintRowBackground (juce::Graphics& g, int, int, int, bool selected)
{
    if (selected)
        g.fillAll (explorer::accent.withAlpha (0.8f));
}

void FileExplorerComponent::drawIcon (juce::Graphics& g, const RowEntry& row, bool selected,
                                      juce::Rectangle<float> area) const
{
    const auto* drawable = row.isDirectory ? (selected ? folderIconSelected : folderIcon).get()
                           : row.isAudio   ? (selected ? audioIconSelected : audioIcon).get()
                                           : (selected ? fileIconSelected : fileIcon).get();
    if (drawable != nullptr && ! area.isEmpty())
        drawable->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

// Draws one cell in one of three ways: a tick box without text, the name cell with its indent,
// triangle and icon, or plain text. An unknown column or a row number out of range draws nothing.
void FileExplorerComponent::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                                       bool selected)
{
    const auto* column = getRuntimeColumn (columnId);
    if (rowNumber < 0 || (size_t) rowNumber >= visibleRows.size() || column == nullptr || column->config.key.isEmpty())
        return;
    const auto& row = visibleRows[(size_t) rowNumber];
    const auto& key = column->config.key;

    g.setFont (Fonts::p (14.0f, Fonts::regular));
    g.setColour (selected ? explorer::onSelection : explorer::cellText);

    if (column->config.checkBox)
    {
        // The 12 px frame is centred: a cell of 40 by 24 puts it at (14, 6), and the 8 px tick
        // fill starts 2 px further in, at (16, 8).
        const juce::Rectangle<int> frame ((width - 12) / 2, (height - 12) / 2, 12, 12);
        g.setColour (explorer::checkFrame);
        g.drawRect (frame, 1);
        if (isCheckboxChecked (row.file, key))
        {
            g.setColour (explorer::accent);
            g.fillRect (frame.getX() + 2, frame.getY() + 2, 8, 8);
        }
        return;
    }

    if (key == "name")
    {
        // Each part takes at most the width the parts before it left, so a narrow column shrinks
        // them to 0 and never below. At width 200 and depth 1 the indent is 14, the gap 12, the
        // slot 20 and the text gap 8, so the text starts at 54 and has 146 px.
        const auto indent = std::min (width, row.depth * explorer::indentPerDepth);
        const auto gap = std::min (width - indent, 12);
        // The triangle's place is repeated as a hit area in cellClicked(), so the two must change
        // together.
        if (row.isDirectory)
            explorer::drawDisclosureTriangle (g, juce::Rectangle<float> ((float) indent + 2.0f, (float) (height - 8) / 2.0f, 8.0f, 8.0f),
                                              isExpanded (row.file), explorer::getIconColour (selected));
        const auto slot = std::min (width - indent - gap, 20);
        drawIcon (g, row, selected,
                  juce::Rectangle<int> (indent + gap + 6, (height - 14) / 2, std::max (0, slot - 6), 14).toFloat());
        const auto textGap = std::min (width - indent - gap - slot, 8);
        // Set again because drawing the triangle left its own colour in the graphics context.
        g.setColour (selected ? explorer::onSelection : explorer::cellText);
        g.drawText (getCellText (row, key), indent + gap + slot + textGap, 0, width - indent - gap - slot - textGap,
                    height, juce::Justification::centredLeft, true);
        return;
    }

    g.drawText (getCellText (row, key), 4, 0, std::max (0, width - 8), std::max (0, height),
                key == "size" ? juce::Justification::centredRight : juce::Justification::centredLeft, true);
}

void FileExplorerComponent::selectedRowsChanged (int)
{
    // The flag is off while this class changes the selection itself, which keeps half-finished
    // states from reaching the callback.
    if (reportingSelection)
        notifySelectionChanged();
}

void FileExplorerComponent::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    const auto key = getColumnKeyForId (newSortColumnId);
    // The header reports the order it was given too; only a change re-lists.
    if (key.isEmpty() || (key == sortKey && isForwards == sortForwards))
        return;
    // The key is stored rather than the column id, because applyColumnsToHeader() hands out the
    // ids anew.
    sortKey = key;
    sortForwards = isForwards;
    childrenCache.clear();
    reloadEntries();
}

// A click on a tick box flips it, one on a folder's triangle opens or closes the folder, and a
// command-click elsewhere on a folder row makes that folder the root. Other clicks are left to the
// table's own selection.
void FileExplorerComponent::cellClicked (int rowNumber, int columnId, const juce::MouseEvent& event)
{
    const auto* column = getRuntimeColumn (columnId);
    if (rowNumber < 0 || (size_t) rowNumber >= visibleRows.size() || column == nullptr)
        return;
    // A copy, because the calls below rebuild visibleRows and would leave a reference dangling.
    const auto row = visibleRows[(size_t) rowNumber];

    if (column->config.checkBox)
    {
        toggleCheckbox (row.file, column->config.key);
        table.repaintRow (rowNumber);
        return;
    }
    if (! row.isDirectory)
        return;

    if (column->config.key == "name")
    {
        auto& header = table.getHeader();
        // The event's x counts from the left edge of the row, not of the cell, so the column's own
        // position is added. Columns can be moved, which is why it is looked up on each click.
        const auto columnX = header.getColumnPosition (header.getIndexOfColumnId (columnId, true)).getX();
        const auto left = columnX + row.depth * explorer::indentPerDepth + 2;
        // The same 8 by 8 px box that paintCell() draws: with the column at 0 and depth 2, x runs
        // from 30 to 37, and in a 24 px row y runs from 8 to 15.
        if (event.x >= left && event.x < left + 8 && event.y >= 8 && event.y < 16)
        {
            toggleExpanded (row.file);
            rebuildVisibleRows();
            return;
        }
    }

    // Asks the disk again, since the folder may have gone after it was listed.
    if (event.mods.isCommandDown() && row.file.isDirectory())
        setRootDirectory (row.file);
}

void FileExplorerComponent::cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    if (rowNumber < 0 || (size_t) rowNumber >= visibleRows.size() || getRuntimeColumn (columnId) == nullptr)
        return;
    const auto& row = visibleRows[(size_t) rowNumber];
    if (! row.isDirectory)
        return;
    // The row refers into visibleRows, so it must not be used once the rebuild below has run.
    toggleExpanded (row.file);
    rebuildVisibleRows();
}

void FileExplorerComponent::returnKeyPressed (int)
{
    if (! platform::realtimeModifierKeys().isCommandDown())
        return;
    const auto row = table.getSelectedRow (0);
    if (row >= 0 && (size_t) row < visibleRows.size() && visibleRows[(size_t) row].isDirectory)
        setRootDirectory (visibleRows[(size_t) row].file);
}

// Right opens and left closes the topmost selected row when it is a folder. Returning false passes
// the key on to the table.
bool FileExplorerComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto rowNumber = table.getSelectedRow (0);
    if (rowNumber < 0 || (size_t) rowNumber >= visibleRows.size() || ! visibleRows[(size_t) rowNumber].isDirectory)
        return false;
    // Copied because rebuildVisibleRows() replaces the row it comes from.
    const auto folder = visibleRows[(size_t) rowNumber].file;

    if (key.getKeyCode() == juce::KeyPress::rightKey)
    {
        if (! isExpanded (folder))
        {
            toggleExpanded (folder);
            rebuildVisibleRows();
        }
        // The key is used up even when the folder is already open, so it does not also act on the
        // table.
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::leftKey)
    {
        if (isExpanded (folder))
        {
            toggleExpanded (folder);
            rebuildVisibleRows();
        }
        return true;
    }
    return false;
}

//==============================================================================
void FileExplorerComponent::applyColumnsToHeader()
{
    runtimeColumns.clear();
    auto& header = table.getHeader();
    header.removeAllColumns();

    const auto addVisible = [&] (const std::vector<ColumnConfig>& columns)
    {
        for (const auto& column : columns)
        {
            if (! column.visible)
                continue;
            // Ids follow the order of the visible columns and start at 1, because the JUCE header
            // does not accept 0 as a column id. Hidden columns take no id.
            const auto id = (int) runtimeColumns.size() + 1;
            runtimeColumns.push_back ({column, id});
            // A column opens wide enough for its whole title: one narrower than that showed it
            // squeezed and cut ("Search in F...").
            const auto titleWidth = (int) std::ceil (explorer::headerFont().getStringWidthFloat (column.title)) +
                                    explorer::headerTitleMargins;
            // A title 90.3 px wide needs 91 + 12 = 103 px, so a configured width of 80 opens at
            // 103 and one of 150 stays at 150.
            header.addColumn (column.title, id, std::max (column.width, titleWidth), column.minimumWidth, 2000,
                              column.headerFlags, -1);
        }
    };
    // If every configured column is hidden, the default ones are shown, so the table is not left
    // without columns.
    addVisible (configuredColumns);
    if (runtimeColumns.empty())
        addVisible (getDefaultColumns());

    // Removing the columns also removed the sort arrow, so it is set again from the stored key. If
    // that column is no longer shown there is no arrow, but the rows are still sorted by the key.
    for (const auto& column : runtimeColumns)
        if (column.config.key == sortKey)
            header.setSortColumnId (column.id, sortForwards);
}

juce::String FileExplorerComponent::getColumnKeyForId (int columnId) const
{
    const auto* column = getRuntimeColumn (columnId);
    return column != nullptr ? column->config.key : juce::String();
}

// The pointer leads into runtimeColumns and is valid only until the columns are next applied. An
// id that is not in use gives null, which callers must check.
const FileExplorerComponent::RuntimeColumn* FileExplorerComponent::getRuntimeColumn (int columnId) const
{
    for (const auto& column : runtimeColumns)
        if (column.id == columnId)
            return &column;
    return nullptr;
}

bool FileExplorerComponent::isExpanded (const juce::File& file) const
{
    return expandedFolders.count (file.getFullPathName()) != 0;
}

void FileExplorerComponent::notifySelectionChanged()
{
    if (selectionCallback)
        selectionCallback (getSelection());
}

void FileExplorerComponent::toggleCheckbox (const juce::File& file, const juce::String& columnKey)
{
    const auto key = explorer::getCheckboxEntryKey (file, columnKey);
    // erase() returns how many entries it removed, so 0 means the cell was not ticked and is to be
    // ticked now.
    if (checkedCells.erase (key) == 0)
        checkedCells.insert (key);
}

// Changes only the set; the caller must call rebuildVisibleRows() for the table to follow. Folders
// further down keep their entries, so opening a parent again shows them open as before.
void FileExplorerComponent::toggleExpanded (const juce::File& file)
{
    const auto& key = file.getFullPathName();
    if (expandedFolders.erase (key) == 0)
        expandedFolders.insert (key);
}

// Decides whether a listing looks up audio details at all, so that folders are not probed for
// columns nobody sees.
bool FileExplorerComponent::showsMetadata() const
{
    for (const auto& column : runtimeColumns)
        if (column.config.key == "duration" || column.config.key == "channels")
            return true;
    return false;
}

// Flattens the open part of the tree into visibleRows, moves the selection to the rows' new
// numbers, and then requests the audio details that the walk found missing.
void FileExplorerComponent::rebuildVisibleRows()
{
    // The selected files stay selected where they are still shown.
    PathSet selectedPaths;
    // The paths must be collected before the rows are cleared, because the table knows its
    // selection only by row number.
    for (const auto& entry : getSelection())
        selectedPaths.insert (entry.file.getFullPathName());

    visibleRows.clear();
    visibleRowOfFile.clear(); // made again when metadata arrives
    std::vector<AudioMetadataReader::Request> missing;
    appendChildren (rootDirectory, 0, missing);

    {
        // updateContent() can drop selected rows that now lie past the end and report that, so
        // reports are held back until the selection has been restored.
        const juce::ScopedValueSetter<bool> quiet (reportingSelection, false);
        table.updateContent();
        juce::SparseSet<int> rows;
        if (! selectedPaths.empty())
            for (size_t row = 0; row < visibleRows.size(); ++row)
                if (selectedPaths.count (visibleRows[row].file.getFullPathName()) != 0)
                    rows.addRange ({(int) row, (int) row + 1});
        if (rows != table.getSelectedRows())
            table.setSelectedRows (rows, juce::dontSendNotification);
    }
    // The counts differ when a selected file is no longer shown. If closing a folder hides one of
    // 3 selected files, 2 remain and the callback hears of it; if all are still shown, nothing is
    // reported.
    if ((size_t) table.getNumSelectedRows() != selectedPaths.size())
        notifySelectionChanged();
    table.repaint();

    if (! missing.empty())
    {
        if (metadataReader == nullptr)
            metadataReader = std::make_unique<AudioMetadataReader> (
                [this] (const std::vector<AudioMetadataReader::Result>& results) { applyMetadata (results); });
        metadataReader->request (std::move (missing));
    }
}

// Adds a folder's children in their sorted order, each open subfolder followed at once by its own
// children one level deeper. A folder is listed on its first visit and taken from childrenCache
// after that.
void FileExplorerComponent::appendChildren (const juce::File& folder, int depth,
                                            std::vector<AudioMetadataReader::Request>& missing)
{
    const auto& folderKey = folder.getFullPathName();
    auto cached = childrenCache.find (folderKey);
    if (cached == childrenCache.end())
    {
        // A growing count shows that this folder has files with details still to come. The
        // positions stored in listedFiles are those after sorting, so the cached vector must not
        // be reordered later.
        const auto missingBefore = missing.size();
        auto children = loadChildrenForDirectory (folder, missing);
        // Only the files whose metadata is asked for are looked up again when it arrives.
        if (missing.size() > missingBefore)
            for (size_t i = 0; i < children.size(); ++i)
                if (children[i].isAudio && children[i].duration < 0 && children[i].channels == 0)
                    listedFiles[children[i].file.getFullPathName()] = {folderKey, i};
        cached = childrenCache.emplace (folderKey, std::move (children)).first;
    }

    // References to the map's values survive the insertions of the folders walked below.
    const auto& children = cached->second;
    for (const auto& child : children)
    {
        // The shown row is a copy, and only the copy gets the depth. Later changes to a row's data
        // must reach both copies, as applyMetadata() does.
        visibleRows.push_back (child);
        visibleRows.back().depth = depth;
        if (child.isDirectory && isExpanded (child.file))
            appendChildren (child.file, depth + 1, missing);
    }
}

// Reads one folder from disk, drops what the settings hide, fills in audio details already known
// and returns the rows sorted. Files whose details are not known are added to missing.
std::vector<FileExplorerComponent::RowEntry>
FileExplorerComponent::loadChildrenForDirectory (const juce::File& folder,
                                                 std::vector<AudioMetadataReader::Request>& missing)
{
    ++folderListings;
    std::vector<RowEntry> rows;
    const auto listing = platform::listFolder (folder);
    if (! listing.has_value())
        return rows; // a folder that cannot be read lists as empty

    const bool wantsMetadata = showsMetadata();
    auto& cache = AudioMetadataCache::shared();
    const auto separator = juce::File::getSeparatorString();
    auto folderPath = folder.getFullPathName();
    // The root folder already ends in a separator, so adding another would give "//name".
    if (! folderPath.endsWith (separator))
        folderPath << separator;
    rows.reserve (listing->size());
    for (const auto& entry : *listing)
    {
        RowEntry row;
        // A listed name is a single component: the path needs no parsing.
        row.file = juce::File::createFileWithoutCheckingPath (folderPath + entry.name);
        row.modified = juce::Time (entry.modifiedMs);
        if (entry.isFolder)
        {
            // Folders are handled before the extension filter, so that filter affects files only.
            if (! showFolders)
                continue;
            row.isDirectory = true;
            rows.push_back (std::move (row));
            continue;
        }

        const auto extension = explorer::extensionOfName (entry.name);
        if (! allowedExtensions.empty() && allowedExtensions.count (extension) == 0)
            continue;
        row.isAudio = explorer::isAudioExtension (extension);
        row.size = entry.size;
        if (row.isAudio && wantsMetadata)
        {
            // Size and modification time belong to the key, so a file changed since its details
            // were stored is not found and is read again.
            const AudioMetadataCache::Key key {row.file.getFullPathName(), entry.size, entry.modifiedMs};
            if (const auto known = cache.find (key))
            {
                row.duration = known->durationSeconds;
                row.channels = known->channels;
            }
            else
                missing.push_back (key);
        }
        rows.push_back (std::move (row));
    }
    sortEntries (rows);
    return rows;
}

// Sorts a list of indexes instead of the rows, so that names[i] keeps belonging to entries[i]
// throughout, and moves each row once at the end.
void FileExplorerComponent::sortEntries (std::vector<RowEntry>& entries) const
{
    enum class Key
    {
        name,
        size,
        duration,
        channels,
        modified,
        type
    };
    // A sort key without a case of its own, such as one from a custom column, sorts by name.
    const auto key = sortKey == "size"       ? Key::size
                     : sortKey == "duration" ? Key::duration
                     : sortKey == "channels" ? Key::channels
                     : sortKey == "modified" ? Key::modified
                     : sortKey == "type"     ? Key::type
                                             : Key::name;
    const bool forwards = sortForwards;

    // Names are taken once: a file's name is cut from its path on every call.
    std::vector<juce::String> names;
    names.reserve (entries.size());
    for (const auto& entry : entries)
        names.push_back (entry.file.getFileName());

    const auto typeOrder = [] (const RowEntry& e) { return e.isDirectory ? 2 : e.isAudio ? 0 : 1; }; // "Audio" < "File" < "Folder"
    const auto numeric = [key] (const RowEntry& e) -> int64_t
    {
        switch (key)
        {
            case Key::size: return e.size;
            case Key::duration: return e.duration;
            case Key::channels: return e.channels;
            case Key::modified: return e.modified.toMilliseconds();
            case Key::name:
            case Key::type: break;
        }
        return 0;
    };

    std::vector<size_t> order (entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort (order.begin(), order.end(),
               [&] (size_t ia, size_t ib)
               {
                   const auto& a = entries[ia];
                   const auto& b = entries[ib];
                   // Folders come before files in both directions, because this test ignores the
                   // sort direction.
                   if (a.isDirectory != b.isDirectory)
                       return a.isDirectory;
                   if (key == Key::type && typeOrder (a) != typeOrder (b))
                       return forwards ? typeOrder (a) < typeOrder (b) : typeOrder (a) > typeOrder (b);
                   if (key != Key::name && key != Key::type)
                   {
                       const auto va = numeric (a), vb = numeric (b);
                       // Equal values fall through to the name, which follows the same direction:
                       // two files of 500 bytes sorted backwards appear from Z to A.
                       if (va != vb)
                           return forwards ? va < vb : va > vb;
                   }
                   const auto byName = names[ia].compareIgnoreCase (names[ib]);
                   // Backwards tests for > 0 rather than negating the forward test. Names that
                   // compare equal must give false both ways, or std::sort would get an order that
                   // contradicts itself.
                   return forwards ? byName < 0 : byName > 0;
               });

    std::vector<RowEntry> sorted;
    sorted.reserve (entries.size());
    for (const auto i : order)
        sorted.push_back (std::move (entries[i]));
    entries = std::move (sorted);
}

// Writes arrived details into the cached row, so that they survive the next rebuild, and into the
// shown copy, so that they appear now.
void FileExplorerComponent::applyMetadata (const std::vector<AudioMetadataReader::Result>& results)
{
    const auto matches = [] (const RowEntry& row, const AudioMetadataCache::Key& key)
    { return row.size == key.size && row.modified.toMilliseconds() == key.modifiedMs; };

    // Made once per listing, and only while metadata arrives for it.
    if (visibleRowOfFile.empty())
        for (size_t row = 0; row < visibleRows.size(); ++row)
            visibleRowOfFile[visibleRows[row].file.getFullPathName()] = row;

    bool changed = false;
    for (const auto& result : results)
    {
        const auto& path = result.key.path;
        if (const auto listed = listedFiles.find (path); listed != listedFiles.end())
        {
            auto folder = childrenCache.find (listed->second.first);
            // The folder may have left the cache since the request was made, so both the folder
            // and the position are checked before use.
            if (folder != childrenCache.end() && listed->second.second < folder->second.size())
            {
                auto& row = folder->second[listed->second.second];
                if (matches (row, result.key))
                {
                    row.duration = result.entry.durationSeconds;
                    row.channels = result.entry.channels;
                }
            }
        }
        // A file inside a closed folder has no shown row. Its details then wait in the cache, and
        // no repaint is asked for on its account.
        if (const auto shown = visibleRowOfFile.find (path); shown != visibleRowOfFile.end())
        {
            auto& row = visibleRows[shown->second];
            if (matches (row, result.key))
            {
                row.duration = result.entry.durationSeconds;
                row.channels = result.entry.channels;
                changed = true;
            }
        }
    }
    // Only the rows on screen are painted again.
    if (changed)
        table.repaint();
}
