#pragma once

#include "Editing/TrackLifecycleCommands.h"
#include "Gui/Components/Common/ui/Checkbox.h"
#include "Gui/Components/Common/ui/EditableText.h"
#include "Gui/Components/Common/ui/FocusTraversalController.h"
#include "Gui/Components/Common/ui/RoundedButton.h"
#include "Gui/Components/Common/ui/SelectableList.h"
#include "Gui/Windows/ScrollingRowsCallOut.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

/** The "Create tracks" call-out: sentence-like rows ("Create 2 Audio tracks in DIR named
    Dir"), each becoming one add-tracks request; OK hands every row's request to the create
    callback in one call. A row may instead put its tracks into the selected folder. Rows
    are added with "+" or Command with "+", "=" or the keypad plus and removed with "-" or
    Command with "-" or the keypad minus; row 0 always stays. The models are the durable
    state, and everything the user typed, the edited name included, lives in them: a row
    component always shows its model, so adding or removing a row builds or deletes that
    row's component only.

    The panel changes no model: making names unique is the command's work.

    Message thread only.
*/
class CreateNewTrackCallOut : public ScrollingRowsCallOut, private juce::KeyListener
{
public:
    /** The folder the shell offers for new tracks. */
    struct SelectedFolderContext
    {
        bool hasSelection = false;  ///< a track is selected
        juce::String folderTrackId; ///< the folder the new tracks may go into; empty: none
        juce::String folderName;
    };

    /** What one row asks for. */
    struct CreateTrackRowModel
    {
        int count = 1;         ///< tracks of the row, 0 .. maxTracksPerRow
        int kindIndex = 0;     ///< into getKindItems()
        int categoryIndex = 0; ///< into getCategoryItems()
        juce::String name;     ///< the base name, as typed
        bool createInsideSelectedFolder = true;
        bool nameEdited = false; ///< the user typed the name: it no longer follows the category or the folder
    };

    /** A row asks for at most this many tracks: a longer count is shown and used clamped. */
    static constexpr int maxTracksPerRow = 256;

    using OnCreate = std::function<void (const std::vector<AddTracksCommand::Request>&)>;

    /** One sentence-like row. Events update its copy of the model at once. */
    class CreateTrackRowComponent : public juce::Component
    {
    public:
        CreateTrackRowComponent (CreateTrackRowModel model, int rowIndex, std::function<void (int)> onAddAfter,
                                 std::function<void (int)> onRemove, std::function<void()> onPrimary,
                                 std::function<void()> onSecondary, bool canUseSelectedFolder,
                                 const juce::String& folderName);
        ~CreateTrackRowComponent() override;

        /** What the controls hold now. */
        CreateTrackRowModel getModel() const;

        /** The row's place, which its "+" and "-" report. */
        void setRowIndex (int index) noexcept { rowIndex = index; }
        int getRowIndex() const noexcept { return rowIndex; }

        /** Stores the flag; a row that cannot use the folder unticks its box; one that can and
            whose box is ticked shows the folder's name unless the user typed a name. */
        void setCanUseSelectedFolder (bool canUse);

        /** The count as the field shows it, rewritten as its clamped decimal value. */
        void clampCountToValidRange();

        /** The category's name becomes the row's name, unless the user typed one (force:
            always, and the name counts as not typed again). */
        void applyCategoryNameAsDefault (bool force);

        EditableText& getCountField() noexcept { return countField; }
        SelectableList& getKindList() noexcept { return kindList; }
        SelectableList& getCategoryList() noexcept { return categoryList; }
        EditableText& getNameField() noexcept { return nameField; }
        Checkbox& getCheckbox() noexcept { return checkbox; }
        RoundedButton& getAddButton() noexcept { return addButton; }
        RoundedButton& getRemoveButton() noexcept { return removeButton; }

        /** The rectangles of "Create", "tracks in", "named" and "Create inside selected
            folder", in that order, as the layout placed them. */
        const std::array<juce::Rectangle<int>, 4>& getLabelBounds() const noexcept { return labelBounds; }

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        void writeName (const juce::String& name);
        void updateCategoryEnablement();
        void handleCheckboxClicked();

        CreateTrackRowModel model;
        int rowIndex;
        std::function<void (int)> onAddAfter;
        std::function<void (int)> onRemove;
        std::function<void()> onPrimary;
        std::function<void()> onSecondary;
        EditableText countField {{}};
        SelectableList kindList;
        SelectableList categoryList;
        EditableText nameField {{}};
        bool canUseSelectedFolder = false;
        juce::String folderName;
        Checkbox checkbox;
        RoundedButton addButton {"+", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
        RoundedButton removeButton {"-", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
        std::array<juce::Rectangle<int>, 4> labelBounds;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreateTrackRowComponent)
    };

    CreateNewTrackCallOut (OnCreate onCreate, SelectedFolderContext context);
    ~CreateNewTrackCallOut() override;

    //==============================================================================
    /** A new row's model: one audio track of the first category, named after it, inside the
        selected folder when there is one. */
    static CreateTrackRowModel makeDefaultRowModel();

    /** {"audio", "Audio"}, {"folder", "Folder"}. */
    static const std::vector<SelectableList::Item>& getKindItems();
    /** One item per standard group folder, in table order: its key and its code. */
    static const std::vector<SelectableList::Item>& getCategoryItems();

    //==============================================================================
    /** Inserts a default row after the index (-1: at the top), rebuilds, refits the host and
        focuses the new row. Other indices do nothing. */
    void addRowAfter (int index);
    /** Removes the row; row 0 and other indices are never removed. Focuses the row before. */
    void removeRow (int index);
    /** After the row holding the focus, else after the last row. */
    void addRowRelativeToActive();
    /** The row holding the focus, else the last row; nothing while only one row exists. */
    void removeActiveRow();

    /** One request per row, in row order, also for rows whose count is 0. */
    std::vector<AddTracksCommand::Request> buildRequestsFromModels() const;

    const SelectedFolderContext& getContext() const noexcept { return context; }
    const std::vector<CreateTrackRowModel>& getModels() const noexcept { return models; }
    /** Copies the rows' values into the models. */
    void syncModelsFromComponents();

    int getNumRows() const noexcept { return (int) rows.size(); }
    /** Null for an index out of range. */
    CreateTrackRowComponent* getRow (int index) const;
    /** The row holding the keyboard focus; -1 when none. */
    int getActiveRowIndex() const;

    /** rows x 50 + 12. */
    int computeRowsContentHeight() const;

    //==============================================================================
    int getMinWidth() const override { return 860; }
    int getPreferredContentHeight() const override { return (int) models.size() * rowHeight + 28; }
    juce::String getTitle() const override { return "Create tracks"; }
    void contentResize (juce::Rectangle<int> area) override;
    void focusInitialField() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Command with "+", "=" or the keypad plus; Command with "-" or the keypad minus. */
    static bool isAddRowKey (const juce::KeyPress& key);
    static bool isRemoveRowKey (const juce::KeyPress& key);

    static constexpr int rowHeight = 50;

private:
    /** OK: the requests of every row go to the callback in one call. */
    std::function<void()> commitRows() override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    bool handleRowKey (const juce::KeyPress& key);
    /** A row component over the model at the index, in the list. */
    std::unique_ptr<CreateTrackRowComponent> makeRow (size_t index);
    /** Every row component built afresh from its model. */
    void rebuildRows();
    /** After rows came or went: their indices, "-" states, Tab bindings, focus order and layout. */
    void rowsChanged();
    void bindTabTraversal();
    void rebuildFocusTraversal();
    void notifyHostForSizeRefresh();
    void focusNextFrom (juce::Component& current, bool backwards);
    bool canUseSelectedFolder() const noexcept;

    OnCreate onCreate;
    SelectedFolderContext context;
    std::vector<CreateTrackRowModel> models;
    std::vector<std::unique_ptr<CreateTrackRowComponent>> rows;
    FocusTraversalController focusTraversal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreateNewTrackCallOut)
};

/** "DIR" -> "Dir", "SD" -> "Sd": lower case with the first character upper-cased. */
juce::String getCapitalizedCategoryName (const juce::String& code);
/** The key of the category item; the first item's for an index out of range. */
juce::String getCategoryKeyForIndex (int index);
/** The position of the first item with the key; 0 when none has it. */
int getCategoryIndexForKey (const juce::String& key);
