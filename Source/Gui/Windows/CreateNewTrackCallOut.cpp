/*
 * Lets the user describe several batches of new tracks, one row per batch, and turns the rows into
 * add-track requests. Each batch exists twice, as a model and as the component that edits it, in
 * two vectors that run parallel by index. Adding, removing and committing first copy the
 * components back into the models, since the latest typing may exist only in the fields. Adding
 * and removing then pass through rowsChanged, which renumbers the rows and renews the Tab order.
 * Committing yields a function that holds the finished requests.
 */
#include "Gui/Windows/CreateNewTrackCallOut.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Model/GroupFolder.h"
#include "Platform/DefaultKeyMap.h"

namespace create_tracks_detail
{
constexpr int controlHeight = 24;
constexpr int checkboxSize = 18;
const juce::Colour labelColour { 0xff8e8694 };
const juce::Colour listTextColour { 0xffe0dde3 };

/** Cuts widths off the left of a run, each limited to what is left of it. */
struct RunCutter
{
    // Left edge of the next piece.
    int x;
    // Width not yet handed out.
    int left;

    juce::Rectangle<int> take (int width, int top, int height)
    {
        // With 20 left, a piece of 36 comes out 20 wide and later ones 0 wide, so nothing runs
        // past the end. The inner jmax keeps the upper limit from falling below the lower one when
        // the run starts with a negative width.
        const int w = juce::jlimit (0, juce::jmax (0, left), width);
        const juce::Rectangle<int> r (x, top, w, height);
        x += w;
        left -= w;
        return r;
    }

    // A cut whose rectangle is dropped, so gaps shrink by the same rule as the controls.
    void gap (int width) { take (width, 0, 0); }
};

// An unknown key gives 0, the first item, so the result is a usable index as long as the list is
// not empty.
int indexOfKey (const std::vector<SelectableList::Item>& items, const juce::String& key)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].key == key)
            return (int) i;
    return 0;
}

// Zero is a valid count: such a row stays in the list and yields a request for 0 tracks.
int clampCount (int value) { return juce::jlimit (0, CreateNewTrackCallOut::maxTracksPerRow, value); }

/** The key of the kind item; the first item's for an index out of range. */
juce::String kindKeyForIndex (int index)
{
    const auto& kinds = CreateNewTrackCallOut::getKindItems();
    return kinds[(size_t) (index >= 0 && index < (int) kinds.size() ? index : 0)].key;
}
} // namespace create_tracks_detail

namespace ctd = create_tracks_detail;

//==============================================================================
juce::String getCapitalizedCategoryName (const juce::String& code)
{
    // Lowers the whole text before raising its first letter: "DRUMS" becomes "Drums".
    const auto lower = code.toLowerCase();
    if (lower.isEmpty())
        return lower;
    return lower.substring (0, 1).toUpperCase() + lower.substring (1);
}

// An index out of range falls back to the first category, as an unknown key does in the other
// direction; only an empty list gives an empty String.
juce::String getCategoryKeyForIndex (int index)
{
    const auto& items = CreateNewTrackCallOut::getCategoryItems();
    if (items.empty())
        return {};
    if (index < 0 || index >= (int) items.size())
        return items.front().key;
    return items[(size_t) index].key;
}

int getCategoryIndexForKey (const juce::String& key)
{
    return ctd::indexOfKey (CreateNewTrackCallOut::getCategoryItems(), key);
}

//==============================================================================
const std::vector<SelectableList::Item>& CreateNewTrackCallOut::getKindItems()
{
    // The order defines kindIndex (0 audio, 1 folder), and buildRequestsFromModels compares these
    // keys to choose the track type.
    static const std::vector<SelectableList::Item> items { { "audio", "Audio" }, { "folder", "Folder" } };
    return items;
}

const std::vector<SelectableList::Item>& CreateNewTrackCallOut::getCategoryItems()
{
    // Built once, on first use, in the order of the standard group folders, so a categoryIndex is
    // a position in that list too.
    static const std::vector<SelectableList::Item> items = []
    {
        std::vector<SelectableList::Item> built;
        for (const auto& folder : getStandardGroupFolders())
            built.push_back ({ folder.key, folder.code });
        return built;
    }();
    return items;
}

CreateNewTrackCallOut::CreateTrackRowModel CreateNewTrackCallOut::makeDefaultRowModel()
{
    CreateTrackRowModel model;
    // front() requires at least one standard group folder.
    model.name = getCapitalizedCategoryName (getStandardGroupFolders().front().code);
    return model;
}

bool CreateNewTrackCallOut::isAddRowKey (const juce::KeyPress& key)
{
    // JUCE's command modifier is Cmd on macOS and Ctrl on other systems.
    if (! key.getModifiers().isCommandDown())
        return false;
    const int code = key.getKeyCode();
    // '=' counts as plus because the two share a key on many layouts, where plus alone would need
    // Shift. The number pad code is compared in the form the platform key map gives it.
    return code == '+' || code == '='
           || code == platform::toPlatformKeyPress (platform::bindingCommand, juce::KeyPress::numberPadAdd).getKeyCode();
}

bool CreateNewTrackCallOut::isRemoveRowKey (const juce::KeyPress& key)
{
    if (! key.getModifiers().isCommandDown())
        return false;
    const int code = key.getKeyCode();
    return code == '-'
           || code
                  == platform::toPlatformKeyPress (platform::bindingCommand, juce::KeyPress::numberPadSubtract).getKeyCode();
}

//==============================================================================
CreateNewTrackCallOut::CreateTrackRowComponent::CreateTrackRowComponent (
    CreateTrackRowModel modelToUse, int index, std::function<void (int)> addAfter, std::function<void (int)> remove,
    std::function<void()> primary, std::function<void()> secondary, bool canUse, const juce::String& folder)
    : model (std::move (modelToUse)), rowIndex (index), onAddAfter (std::move (addAfter)), onRemove (std::move (remove)),
      onPrimary (std::move (primary)), onSecondary (std::move (secondary)), folderName (folder)
{
    // Clamped before it is shown, so the model and the field agree from the start.
    model.count = ctd::clampCount (model.count);
    countField.setFont (Fonts::p (12.0f, Fonts::regular));
    countField.setInputPolicy (std::make_shared<IntegerInputPolicy> (0, maxTracksPerRow));
    countField.setContent (juce::String (model.count));

    kindList.setItems (getKindItems());
    kindList.setFontSize (12.0f);
    kindList.setTextColour (ctd::listTextColour);
    // The selections are set without notification, and the handlers are attached further down, so
    // loading a model does not count as an edit by the user.
    kindList.setSelectedKey (ctd::kindKeyForIndex (model.kindIndex), juce::dontSendNotification);

    categoryList.setItems (getCategoryItems());
    categoryList.setFontSize (12.0f);
    categoryList.setTextColour (ctd::listTextColour);
    categoryList.setSelectedKey (getCategoryKeyForIndex (model.categoryIndex), juce::dontSendNotification);

    nameField.setFont (Fonts::p (12.0f, Fonts::regular));
    nameField.setContent (model.name);

    checkbox.setToggleState (model.createInsideSelectedFolder, juce::dontSendNotification);

    for (auto* child : std::initializer_list<juce::Component*> { &countField, &kindList, &categoryList, &nameField,
                                                                 &checkbox, &addButton, &removeButton })
        addAndMakeVisible (child);

    // Only the model is clamped while the user types; the field keeps the raw text until Return or
    // loss of focus rewrites it. Empty text counts as 0.
    countField.onTextChange = [this] { model.count = ctd::clampCount (countField.getText().getIntValue()); };
    countField.onFocusLost = [this] { clampCountToValidRange(); };
    countField.onReturnKey = [this]
    {
        // Comes before the primary action, so the field already shows the count that is committed.
        clampCountToValidRange();
        if (onPrimary)
            onPrimary();
    };
    countField.onEscapeKey = [this]
    {
        if (onSecondary)
            onSecondary();
    };
    kindList.comboBox.onChange = [this] { model.kindIndex = ctd::indexOfKey (getKindItems(), kindList.getSelectedKey()); };
    categoryList.comboBox.onChange = [this]
    {
        model.categoryIndex = getCategoryIndexForKey (categoryList.getSelectedKey());
        // Not forced: a name the user typed survives a change of category.
        applyCategoryNameAsDefault (false);
    };
    nameField.onTextChange = [this]
    {
        // Text equal to the model's is the echo of writeName, not typing, and must not mark the
        // name as edited.
        if (nameField.getText() == model.name)
            return;
        model.name = nameField.getText();
        model.nameEdited = true;
    };
    nameField.onReturnKey = [this]
    {
        if (onPrimary)
            onPrimary();
    };
    nameField.onEscapeKey = [this]
    {
        if (onSecondary)
            onSecondary();
    };
    checkbox.onClick = [this] { handleCheckboxClicked(); };
    addButton.onClick = [this]
    {
        // The index is read at the click, not captured, because rows are renumbered when others
        // are added or removed.
        if (onAddAfter)
            onAddAfter (rowIndex);
    };
    removeButton.onClick = [this]
    {
        if (onRemove)
            onRemove (rowIndex);
    };

    // Left to the end because it may untick the checkbox or replace the name, both of which were
    // filled in above.
    setCanUseSelectedFolder (canUse);
}

CreateNewTrackCallOut::CreateTrackRowComponent::~CreateTrackRowComponent() = default;

CreateNewTrackCallOut::CreateTrackRowModel CreateNewTrackCallOut::CreateTrackRowComponent::getModel() const
{
    // Starts from the stored model and overwrites it with what the controls show now, without
    // changing the row. That way a commit includes typing whose handlers have not run.
    auto result = model;
    result.count = ctd::clampCount (countField.getText().getIntValue());
    result.kindIndex = ctd::indexOfKey (getKindItems(), kindList.getSelectedKey());
    result.categoryIndex = getCategoryIndexForKey (categoryList.getSelectedKey());
    result.name = nameField.getText();
    // The row writes its own names into the model as it shows them; a field that differs
    // holds typing whose change message has not arrived yet.
    result.nameEdited = model.nameEdited || result.name != model.name;
    result.createInsideSelectedFolder = checkbox.getToggleState();
    return result;
}

// The model is written before the field: the field's change handler compares the two, and in the
// other order the row's own name could pass for the user's typing.
void CreateNewTrackCallOut::CreateTrackRowComponent::writeName (const juce::String& name)
{
    model.name = name;
    nameField.setContent (name);
}

void CreateNewTrackCallOut::CreateTrackRowComponent::updateCategoryEnablement()
{
    // A ticked row's tracks go into the folder: its category plays no part.
    categoryList.setEnabled (! canUseSelectedFolder || ! model.createInsideSelectedFolder);
}

// Losing the folder unticks the row but leaves its name alone. With a folder available, a row that
// is already ticked takes the folder's name, unless the user edited the name or the folder has
// none.
void CreateNewTrackCallOut::CreateTrackRowComponent::setCanUseSelectedFolder (bool canUse)
{
    canUseSelectedFolder = canUse;
    checkbox.setEnabled (canUse);
    if (! canUse)
    {
        model.createInsideSelectedFolder = false;
        checkbox.setToggleState (false, juce::dontSendNotification);
    }
    else if (model.createInsideSelectedFolder && ! model.nameEdited && folderName.isNotEmpty())
    {
        writeName (folderName);
    }
    updateCategoryEnablement();
    repaint();
}

// A click replaces even a typed name: ticking writes the folder's name, if there is one to use,
// and unticking writes the category's. In both cases the name counts as generated again, so a
// later category change may replace it.
void CreateNewTrackCallOut::CreateTrackRowComponent::handleCheckboxClicked()
{
    model.createInsideSelectedFolder = checkbox.getToggleState();
    if (! model.createInsideSelectedFolder)
        applyCategoryNameAsDefault (true);
    else if (canUseSelectedFolder && folderName.isNotEmpty())
    {
        writeName (folderName);
        model.nameEdited = false;
    }
    updateCategoryEnablement();
}

void CreateNewTrackCallOut::CreateTrackRowComponent::clampCountToValidRange()
{
    // Reads the field, not the model, then writes the clamped value to both; an emptied field ends
    // up showing "0".
    model.count = ctd::clampCount (countField.getText().getIntValue());
    countField.setContent (juce::String (model.count));
}

void CreateNewTrackCallOut::CreateTrackRowComponent::applyCategoryNameAsDefault (bool force)
{
    // Asks getModel and not the stored flag, so typing whose change message is still pending also
    // protects the name.
    if (! force && getModel().nameEdited)
        return;
    writeName (getCapitalizedCategoryName (getCategoryKeyForIndex (model.categoryIndex)));
    // Only a forced write clears the flag; an unforced one gets here only when the name was not
    // edited.
    if (force)
        model.nameEdited = false;
}

void CreateNewTrackCallOut::CreateTrackRowComponent::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("CreateTrackRowComponent", *this, g);
    g.setFont (Fonts::p (12.0f, Fonts::regular));
    g.setColour (ctd::labelColour);
    // The captions are painted, not child components; resized() sets their rectangles along with
    // the controls between them.
    g.drawText ("Create", labelBounds[0], juce::Justification::centred, false);
    g.drawText ("tracks in", labelBounds[1], juce::Justification::centred, false);
    g.drawText ("named", labelBounds[2], juce::Justification::centred, false);
    const bool usable = canUseSelectedFolder;
    // Dimmed together with the disabled checkbox when there is no folder to create in.
    g.setColour (usable ? ctd::labelColour : ctd::labelColour.withMultipliedAlpha (0.6f));
    g.drawText ("Create inside selected folder", labelBounds[3], juce::Justification::centredRight, false);
}

void CreateNewTrackCallOut::CreateTrackRowComponent::resized()
{
    const auto bounds = getLocalBounds();
    const int w = juce::jmax (0, bounds.getWidth() - 16);
    const int x0 = bounds.getX() + 8;
    const int cy = bounds.getY() + bounds.getHeight() / 2;
    const int top = cy - ctd::controlHeight / 2;
    const int h = ctd::controlHeight;

    // The buttons get their space first, so a narrow row loses captions and fields before them.
    // The full 70 is 32 + 6 + 32; with w = 50 plus keeps 32, the gap 6, and minus gets the
    // remaining 12.
    const int buttonArea = juce::jmin (w, 70);
    const int plusWidth = juce::jmin (w, 32);
    const int buttonGap = juce::jmin (buttonArea - plusWidth, 6);
    const int minusWidth = juce::jmax (0, juce::jmin (buttonArea - plusWidth - buttonGap, 32));
    const int buttonsX = x0 + w - buttonArea;
    addButton.setBounds (buttonsX, top, plusWidth, h);
    removeButton.setBounds (buttonsX + plusWidth + buttonGap, top, minusWidth, h);

    // The pieces add up to 635 pixels and the eight gaps to 48, so with 70 for the buttons and 16
    // for the margins a row needs 769 to show everything. A narrower row loses from the right, the
    // checkbox first.
    ctd::RunCutter run { x0, w - buttonArea };
    labelBounds[0] = run.take (40, top, h);
    run.gap (6);
    countField.setBounds (run.take (36, top, h));
    run.gap (6);
    kindList.setBounds (run.take (84, top, h));
    run.gap (6);
    labelBounds[1] = run.take (56, top, h);
    run.gap (6);
    categoryList.setBounds (run.take (75, top, h));
    run.gap (6);
    labelBounds[2] = run.take (56, top, h);
    run.gap (6);
    nameField.setBounds (run.take (110, top, h));
    run.gap (6);
    labelBounds[3] = run.take (160, top, h);
    run.gap (6);
    checkbox.setBounds (run.take (ctd::checkboxSize, cy - ctd::checkboxSize / 2, ctd::checkboxSize));
}

//==============================================================================
CreateNewTrackCallOut::CreateNewTrackCallOut (OnCreate onCreateToUse, SelectedFolderContext contextToUse)
    : onCreate (std::move (onCreateToUse)), context (std::move (contextToUse))
{
    // The list starts with one row, and removeRow refuses index 0, so it does not become empty.
    models.push_back (makeDefaultRowModel());
    rebuildRows();
    notifyHostForSizeRefresh();
}

CreateNewTrackCallOut::~CreateNewTrackCallOut() = default;

// Hands back the creation as a function instead of running it. The function owns copies of the
// callback and the requests and does not refer to the panel, so it can still run once the panel is
// gone. Without a callback it is empty.
std::function<void()> CreateNewTrackCallOut::commitRows()
{
    syncModelsFromComponents();
    if (onCreate == nullptr)
        return {};
    return [create = onCreate, requests = buildRequestsFromModels()] { create (requests); };
}

bool CreateNewTrackCallOut::canUseSelectedFolder() const noexcept
{
    // A selection alone is not enough: the requests need the id of the folder track as parent.
    return context.hasSelection && context.folderTrackId.isNotEmpty();
}

CreateNewTrackCallOut::CreateTrackRowComponent* CreateNewTrackCallOut::getRow (int index) const
{
    return index >= 0 && index < (int) rows.size() ? rows[(size_t) index].get() : nullptr;
}

// Derived from the keyboard focus at the moment of the call; callers take a negative result as no
// active row.
int CreateNewTrackCallOut::getActiveRowIndex() const
{
    return focusTraversal.getActiveRowIndex (juce::Component::getCurrentlyFocusedComponent());
}

// The 12 is 6 pixels above the first row and 6 below the last; contentResize takes the same 12 off
// again.
int CreateNewTrackCallOut::computeRowsContentHeight() const { return (int) models.size() * rowHeight + 12; }

void CreateNewTrackCallOut::syncModelsFromComponents()
{
    // When the counts differ the components do not mirror the models, and copying by index would
    // put values into the wrong rows.
    if (rows.empty() || rows.size() != models.size())
        return;
    for (size_t i = 0; i < rows.size(); ++i)
        models[i] = rows[i]->getModel();
}

std::unique_ptr<CreateNewTrackCallOut::CreateTrackRowComponent> CreateNewTrackCallOut::makeRow (size_t index)
{
    // "-" deletes the row whose button is being clicked: deferred, as Return and Escape are,
    // so that no row goes while its own click handler runs. The row is looked up again then:
    // by that time it may have moved or gone.
    const auto removeLater = [safe = juce::Component::SafePointer<CreateNewTrackCallOut> (this)] (int at)
    {
        if (safe == nullptr || at < 0 || at >= (int) safe->rows.size())
            return;
        juce::MessageManager::callAsync (
            [safe, row = juce::Component::SafePointer<CreateTrackRowComponent> (safe->rows[(size_t) at].get())]
            {
                if (safe != nullptr && row != nullptr)
                    safe->removeRow (row->getRowIndex());
            });
    };
    // Plus acts at once, unlike minus: inserting moves only the owning pointers, so the clicked
    // row stays alive during its own handler. The model at this index has to exist already.
    auto row = std::make_unique<CreateTrackRowComponent> (
        models[index], (int) index, [this] (int at) { addRowAfter (at); }, removeLater, deferredPrimaryAction(),
        deferredSecondaryAction(), canUseSelectedFolder(), context.folderName);
    getRowContainer().addAndMakeVisible (*row);
    return row;
}

// Builds every component from the models and drops the old ones, so typing that was not synced
// beforehand is lost.
void CreateNewTrackCallOut::rebuildRows()
{
    for (auto& row : rows)
        getRowContainer().removeChildComponent (row.get());
    rows.clear();
    for (size_t i = 0; i < models.size(); ++i)
        rows.push_back (makeRow (i));
    rowsChanged();
}

// Has to run after each change to the rows: their stored indices, the Tab handlers, the focus
// order and the layout all depend on the positions.
void CreateNewTrackCallOut::rowsChanged()
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        rows[i]->setRowIndex ((int) i);
        // Matches removeRow, which refuses index 0.
        rows[i]->getRemoveButton().setState (i == 0 ? RoundedButton::State::disabled : RoundedButton::State::normal);
    }
    bindTabTraversal();
    rebuildFocusTraversal();
    resized();
}

void CreateNewTrackCallOut::bindTabTraversal()
{
    for (auto& row : rows)
    {
        // The reference to the control is safe to keep because the handler is stored in that same
        // control. Binding again simply replaces the previous handler.
        auto bind = [this] (juce::Component& control) { return [this, &control] (bool back) { focusNextFrom (control, back); }; };
        row->getCountField().onTabRequested = bind (row->getCountField());
        row->getKindList().onTabRequested = bind (row->getKindList());
        row->getCategoryList().onTabRequested = bind (row->getCategoryList());
        row->getNameField().onTabRequested = bind (row->getNameField());
        row->getCheckbox().onTabRequested = bind (row->getCheckbox());
    }
}

void CreateNewTrackCallOut::rebuildFocusTraversal()
{
    std::vector<std::vector<juce::Component*>> order;
    for (auto& row : rows)
    {
        // The inner order is the Tab order within a row; the plus and minus buttons are left out.
        // JUCE registers a key listener once per component, so repeating this for existing rows
        // adds no duplicates.
        order.push_back ({ &row->getCountField(), &row->getKindList(), &row->getCategoryList(), &row->getNameField(),
                           &row->getCheckbox() });
        // Command with plus or minus reaches the panel before a field can type it.
        for (auto* control : order.back())
            control->addKeyListener (this);
    }
    focusTraversal.setRows (std::move (order));
}

void CreateNewTrackCallOut::focusNextFrom (juce::Component& current, bool backwards)
{
    reveal (focusTraversal.focusNext (&current, backwards));
}

void CreateNewTrackCallOut::notifyHostForSizeRefresh()
{
    // The number of rows changes the height the content needs, so the parent lays out first. The
    // panel's own layout follows because JUCE does not call resized() when the parent leaves the
    // size unchanged, and there may be no parent yet.
    if (auto* parent = getParentComponent())
        parent->resized();
    resized();
}

void CreateNewTrackCallOut::addRowAfter (int index)
{
    syncModelsFromComponents();
    // -1 is accepted and inserts at the top. With three rows, index 1 puts the new row at 2 and
    // moves the old row 2 to 3.
    if (index < -1 || index >= (int) models.size())
        return;
    // The other rows already show their models (the models were just synced from them):
    // only the new row is built.
    models.insert (models.begin() + index + 1, makeDefaultRowModel());
    // Follows the insertion into the models, since makeRow reads the model at the new index.
    rows.insert (rows.begin() + index + 1, makeRow ((size_t) index + 1));
    rowsChanged();
    notifyHostForSizeRefresh();
    // Possible only after rowsChanged has given the focus traversal the new row.
    reveal (focusTraversal.focusRow (index + 1));
}

void CreateNewTrackCallOut::removeRow (int index)
{
    syncModelsFromComponents();
    // The first row stays, which also keeps index - 1 valid for the focus below.
    if (index < 1 || index >= (int) models.size())
        return;
    models.erase (models.begin() + index);
    // Taken out of the container while the component still exists; erasing the pointer then
    // deletes it. Model and component go together to keep the indices parallel.
    getRowContainer().removeChildComponent (rows[(size_t) index].get());
    rows.erase (rows.begin() + index);
    rowsChanged();
    notifyHostForSizeRefresh();
    reveal (focusTraversal.focusRow (index - 1));
}

void CreateNewTrackCallOut::addRowRelativeToActive()
{
    const int active = getActiveRowIndex();
    // Without a focused row the new one goes to the end.
    addRowAfter (active >= 0 ? active : (int) models.size() - 1);
}

void CreateNewTrackCallOut::removeActiveRow()
{
    if (models.size() <= 1)
        return;
    const int active = getActiveRowIndex();
    // Without a focused row the last one goes. If the first row is the active one, removeRow
    // leaves the list as it is.
    removeRow (active >= 0 ? active : (int) models.size() - 1);
}

// Makes one request per row, in row order. It reads the models alone, so they have to be synced
// first, as commitRows does.
std::vector<AddTracksCommand::Request> CreateNewTrackCallOut::buildRequestsFromModels() const
{
    std::vector<AddTracksCommand::Request> requests;
    for (const auto& model : models)
    {
        AddTracksCommand::Request request;
        request.count = ctd::clampCount (model.count);
        request.name = model.name;
        const auto kind = ctd::kindKeyForIndex (model.kindIndex);
        // kindKeyForIndex turns a bad index into the first kind, so Unknown would take a kind item
        // with neither key.
        request.type = kind == "audio" ? TrackType::Audio : kind == "folder" ? TrackType::Folder : TrackType::Unknown;
        // The tick counts only while a folder is usable; in other cases the row falls back to its
        // category.
        if (canUseSelectedFolder() && model.createInsideSelectedFolder)
        {
            request.parentKind = AddTracksCommand::ParentKind::InFolder;
            request.parentFolderTrackId = context.folderTrackId;
        }
        else
        {
            request.parentKind = AddTracksCommand::ParentKind::InCategory;
            request.categoryKey = getCategoryKeyForIndex (model.categoryIndex);
        }
        requests.push_back (std::move (request));
    }
    return requests;
}

//==============================================================================
void CreateNewTrackCallOut::contentResize (juce::Rectangle<int> area)
{
    const int width = layOutRowList (area, computeRowsContentHeight());
    // The height of the rows without the padding, so that positions below are measured from the
    // first row's top at y = 6.
    const int available = computeRowsContentHeight() - 12;
    int y = 6;
    for (auto& row : rows)
    {
        // Limits a row to what is left of the content: of three rows, the third starts two row
        // heights down and gets 3 - 2 = 1 row height, the full size.
        const int height = juce::jmax (0, juce::jmin (rowHeight, available - (y - 6)));
        row->setBounds (0, y, width, height);
        y += rowHeight;
    }
}

void CreateNewTrackCallOut::focusInitialField()
{
    focusTraversal.focusFirst();
    reveal (focusTraversal.getFocusedTraversalComponent (juce::Component::getCurrentlyFocusedComponent()));
}

// Returns true for a recognised key even when no row could be removed, so the key does not travel
// on.
bool CreateNewTrackCallOut::handleRowKey (const juce::KeyPress& key)
{
    if (isAddRowKey (key))
    {
        addRowRelativeToActive();
        return true;
    }
    if (isRemoveRowKey (key))
    {
        removeActiveRow();
        return true;
    }
    return false;
}

// The key listener side: sees keys pressed in the row controls before they handle them, and lets
// everything but the two row shortcuts through.
bool CreateNewTrackCallOut::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return handleRowKey (key);
}

bool CreateNewTrackCallOut::keyPressed (const juce::KeyPress& key)
{
    // Tab is consumed here, the row shortcuts come next, and what remains, such as Return or
    // Escape, goes to the base panel.
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        reveal (moveFocusForTab (focusTraversal, key.getModifiers().isShiftDown()));
        return true;
    }
    if (handleRowKey (key))
        return true;
    return ModalPanel::keyPressed (key);
}
