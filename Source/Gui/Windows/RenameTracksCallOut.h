#pragma once

#include "Editing/TrackLifecycleCommands.h"
#include "Gui/Components/Common/ui/EditableText.h"
#include "Gui/Components/Common/ui/FocusTraversalController.h"
#include "Gui/Windows/ScrollingRowsCallOut.h"
#include "Model/TrackType.h"

#include <functional>
#include <memory>
#include <vector>

/** The "Rename tracks" call-out: one row per selected track with its type icon, its name,
    the folders it lies in and a "New name" field. OK hands one request per row, the text as
    typed (also when empty), to the rename callback in one call; the command trims, keeps
    the name of an empty row and makes names unique. The rows are fixed for the panel's life.

    Message thread only.
*/
class RenameTracksCallOut : public ScrollingRowsCallOut
{
public:
    /** One selected track, as the shell gathers it. */
    struct RowEntry
    {
        juce::String trackId;
        juce::String currentName;
        TrackType type = TrackType::Audio;
        int depth = 0;           ///< folders above the track; carried along, not shown
        juce::String folderPath; ///< the enclosing folders' names joined by " / ", outermost first
    };

    /** A row: its entry and the new name typed so far. */
    struct RowModel
    {
        RowEntry entry;
        juce::String newName;
    };

    using OnRename = std::function<void (const std::vector<RenameTracksCommand::Request>&)>;

    /** One track's row. */
    class RowComponent : public juce::Component
    {
    public:
        RowComponent (RowModel model, std::function<void()> onPrimary, std::function<void()> onSecondary);
        ~RowComponent() override;

        /** The row's copy with the field's text as the new name. */
        RowModel getModel() const;

        EditableText& getNewNameField() noexcept { return newNameField; }
        /** Null for a type without an icon. */
        const juce::Drawable* getIcon() const noexcept { return icon.get(); }

        /** Where the layout put the icon, the current name, the folder path and "New name". */
        juce::Rectangle<int> getIconBounds() const noexcept { return iconBounds; }
        juce::Rectangle<int> getNameBounds() const noexcept { return nameBounds; }
        juce::Rectangle<int> getPathBounds() const noexcept { return pathBounds; }
        juce::Rectangle<int> getLabelBounds() const noexcept { return labelBounds; }

        /** The one size of the "New name" label, whether or not the row shows a folder path. */
        static juce::Font labelFont();

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        RowModel model;
        std::function<void()> onPrimary;
        std::function<void()> onSecondary;
        EditableText newNameField {{}};
        std::unique_ptr<juce::Drawable> icon;
        juce::Rectangle<int> iconBounds, nameBounds, pathBounds, labelBounds;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowComponent)
    };

    RenameTracksCallOut (std::vector<RowEntry> entries, OnRename onRename);
    ~RenameTracksCallOut() override;

    /** One request per row, in row order, including rows whose new name is empty. */
    std::vector<RenameTracksCommand::Request> buildRequestsFromModels() const;
    /** Copies the fields' texts into the models. */
    void syncModelsFromComponents();
    /** Focuses the next (previous) field after the one holding the component, wrapping
        around, and scrolls it into view. */
    void focusNextField (juce::Component& current, bool backwards);

    const std::vector<RowModel>& getModels() const noexcept { return models; }
    int getNumRows() const noexcept { return (int) rows.size(); }
    /** Null for an index out of range. */
    RowComponent* getRow (int index) const;

    /** rows x 52 + 12. */
    int getRowsPreferredHeight() const;

    //==============================================================================
    int getMinWidth() const override { return 620; }
    int getPreferredContentHeight() const override { return (int) models.size() * rowHeight + 28; }
    juce::String getTitle() const override { return "Rename tracks"; }
    void contentResize (juce::Rectangle<int> area) override;
    void focusInitialField() override;

    static constexpr int rowHeight = 52;

private:
    /** OK: one request per row goes to the callback in one call. */
    std::function<void()> commitRows() override;
    void rebuildRows();

    OnRename onRename;
    std::vector<RowModel> models;
    std::vector<std::unique_ptr<RowComponent>> rows;
    FocusTraversalController focusTraversal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenameTracksCallOut)
};
