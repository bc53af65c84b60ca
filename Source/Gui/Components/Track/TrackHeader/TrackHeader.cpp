/*
 * Lays out and paints one track's header card and turns mouse input into selection, folder, resize
 * and reorder actions. The toggles send requests to the command manager and the selector menu
 * writes to the edit state; the header then reads the edit state again when its track's node
 * reports a change. Track height picks one of four densities, which decides what fits, and the
 * depth in the folder hierarchy sets the indent. Since layout and hit tests use that stored depth,
 * refreshHeaderStyle has to run before resized when the hierarchy changes.
 */
#include "Gui/Components/Track/TrackHeader/TrackHeader.h"

#include "Debug/PaintProbe.h"
#include "Editing/TrackCommandManager.h"
#include "Gui/Components/Common/ui/ContextualMenuBuilder.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/SvgFactory.h"
#include "Gui/Components/Track/TrackHeader/PaintBusesStrategy.h"
#include "Model/Edit.h"
#include "Model/Track.h"
#include "Model/TrackContentTypeStore.h"
#include "Model/TrackHierarchyController.h"
#include "Platform/ViewModifiers.h"

#include <algorithm>
#include <map>

namespace
{
constexpr int renameTracksCommandId = 0x2601; // "Show Rename Tracks"
constexpr int deleteTracksCommandId = 0x2308; // "Delete Selected Tracks"
const juce::Colour accent {0xffd7a256};
const juce::Colour inactiveText {0xff8e8694};

int meterChannelsFor (ChannelsFormat format)
{
    // The count is derived from the enum's numeric value: 0 gives one bar, 7 gives eight, and
    // values outside that range fall back to one. Reordering ChannelsFormat would therefore change
    // the meters.
    const auto value = (int) format;
    return value >= 0 && value <= 7 ? value + 1 : 1;
}

std::optional<SVG_Assets> iconFor (TrackType type)
{
    // An empty result leaves the icon pointers null, and paint then draws no icon.
    switch (type)
    {
        case TrackType::Audio: return SVG_Assets::audio;
        case TrackType::Aux:
        case TrackType::AuxBus: return SVG_Assets::aux;
        case TrackType::Folder:
        case TrackType::GroupFolder: return SVG_Assets::folder;
        default: return std::nullopt;
    }
}

/** The drawable of the asset in the tint, parsed once and shared by every header that shows
    it (headers only draw it): a column of 500 headers would otherwise parse 2000 SVG texts.
    A drawable lives while a header holds it. Message thread. */
std::shared_ptr<const juce::Drawable> sharedIcon (SVG_Assets asset, juce::Colour tint)
{
    static std::map<std::pair<int, juce::uint32>, std::weak_ptr<const juce::Drawable>> cache;
    // The first lookup creates an empty weak pointer, whose lock fails just like that of an
    // expired one, so a new icon and one that has died take the same path below.
    auto& entry = cache[{(int) asset, tint.getARGB()}];
    if (auto existing = entry.lock())
        return existing;
    std::shared_ptr<const juce::Drawable> made (SvgFactory::load (asset, tint).release());
    entry = made;
    return made;
}

juce::String contentTypeLabel (TrackContentType type)
{
    return type == TrackContentType::MarkerContent ? "Marker" : "Waveform";
}
} // namespace

TrackHeader::TrackHeader (Track& t, Edit& e, SelectionManager& selection, TrackCommandManager& commands,
                          std::function<void()> changed)
    : trackId (t.getId()), track (t), edit (e), selectionManager (selection), trackCommandManager (commands),
      heightsChanged (std::move (changed)), style (ui::style::resolveTrackHeaderStyle (t.getType(), 0)),
      levelMeter (meterChannelsFor (t.getFormat())), menuPresenter (&ContextualMenuBuilder::showAtMouseAsync)
{
    // The margins are passed as functions because the indent follows the track's depth, which is
    // not read until refreshHeaderStyle runs at the end of this constructor and may change later.
    resizeController = std::make_unique<TrackHeaderResizeController> (
        *this, track, trackId, edit, selectionManager,
        [this] {
            if (heightsChanged)
                heightsChanged();
        },
        [this] (const juce::String& id) { return findTrackById (id); }, [this] { return getHierarchyHorizontalMargin(); },
        [] { return PaintBusesStrategy::getVerticalMargin(); });

    // Read once up front: trackSelectionChanged reacts to differences, so a header built for a
    // selected track would otherwise appear unselected.
    selected = selectionManager.isSelected (trackId);
    selectionManager.addListener (this);

    nameLabel.setText (track.getName(), juce::dontSendNotification);
    nameLabel.setEditable (false);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffe0dde3));
    nameLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setFont (Fonts::p (16.0f, Fonts::regular));
    nameLabel.setBorderSize ({0, 2, 0, 2});
    // Presses on the name go through to the card, so they select and drag it.
    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);

    if (const auto asset = iconFor (track.getType()))
    {
        typeIcon = sharedIcon (*asset, inactiveText);
        typeIconHighlighted = sharedIcon (*asset, accent);
        if (isFolderToggleTrack())
        {
            closedFolderIcon = sharedIcon (SVG_Assets::closedFolder, inactiveText);
            closedFolderIconHighlighted = sharedIcon (SVG_Assets::closedFolder, inactiveText);
        }
    }

    // Using the selector leaves the keyboard focus where it was.
    selector.setWantsKeyboardFocus (false);
    selector.setMouseClickGrabsKeyboardFocus (false);
    selector.comboBox.setMouseClickGrabsKeyboardFocus (false);
    selector.setOnPressed ([this] { showSelectorMenu(); });
    // Added without being shown; resized makes it visible at density 0.
    addChildComponent (selector);

    // Must exist before the selector is first refreshed, since getSelectorLabel asks it for the
    // name of an automation parameter.
    parameterMenuProvider = std::make_unique<TrackHeaderAutomationParameterMenuProvider> (edit, track);
    refreshSelectorDisplay();

    soloToggle.onSoloRequested ([this] { trackCommandManager.clearAndSolo (trackId); });
    // The state proposed by the toggle is ignored: the command manager is given the track id and
    // does the toggling.
    soloToggle.onStateRequested ([this] (int) { trackCommandManager.toggleSoloState (trackId); });
    soloToggle.onSoloSafeRequested ([this] { trackCommandManager.toggleSoloSafeState (trackId); });
    muteToggle.onStateRequested ([this] (int) { trackCommandManager.toggleMuteState (trackId); });
    addAndMakeVisible (soloToggle);
    addAndMakeVisible (muteToggle);
    // The meter is display only: a press on it selects and drags like the rest of the card.
    levelMeter.setInterceptsMouseClicks (false, false);
    // A wide format's bars do not fit beside the toggles of an indented header: they narrow.
    levelMeter.setBarsNarrowToFit (true);
    addAndMakeVisible (levelMeter);

    auto& state = edit.getEditState();
    trackStateNode = state.getTrackState (trackId);
    // The node has to exist now, because valueTreePropertyChanged compares incoming trees with
    // this handle; it is fetched again once created.
    if (! trackStateNode.isValid())
    {
        state.ensureTrackState (trackId);
        trackStateNode = state.getTrackState (trackId);
    }
    // The track's node lies inside the edit state tree, whose listeners hear its changes
    // too: listening to the root alone hears each change once.
    state.getRoot().addListener (this);

    // The listeners report later changes only, so the current depth, colours and toggle states are
    // loaded here.
    refreshHeaderStyle();
    updateToggleStates();
}

TrackHeader::~TrackHeader()
{
    // Ends both subscriptions made in the constructor, so that neither source calls a header that
    // is gone.
    selectionManager.removeListener (this);
    edit.getEditState().getRoot().removeListener (this);
}

//==============================================================================
void TrackHeader::setTrackName (const juce::String& name) { nameLabel.setText (name, juce::dontSendNotification); }

int TrackHeader::densityForHeight (float h)
{
    // Density 0 is the roomiest and 3 the tightest: heights of 20, 40, 60 and 80 give 3, 2, 1 and
    // 0. The 0.001 of slack keeps a height that float arithmetic left slightly off a limit in its
    // intended step.
    if (h <= 20.001f)
        return 3;
    if (h <= 40.001f)
        return 2;
    return h < 79.999f ? 1 : 0;
}

int TrackHeader::getDensity() const { return densityForHeight (track.getHeight()); }

// Uses the same 12 px step as PaintBusesStrategy, so depth 2 gives 24; changing one without the
// other would move the cards away from their guide lines.
int TrackHeader::getHierarchyHorizontalMargin() const { return depth > 0 ? 12 * depth : 0; }

bool TrackHeader::isFolderToggleTrack() const
{
    return track.getType() == TrackType::Folder || track.getType() == TrackType::GroupFolder;
}

juce::Rectangle<int> TrackHeader::getTrackTypeIconBounds() const
{
    // Both paint and the mouse handlers use this rectangle, so the folder icon reacts exactly
    // where it is drawn.
    const auto w = getWidth(), h = getHeight();
    const auto x = std::min (std::max (w, 0), getHierarchyHorizontalMargin()) + 16;
    const auto density = getDensity();
    if (density == 0)
        return {x, 14, 16, 16};
    const auto size = density == 3 ? 12 : 14;
    const auto f = std::max (h - 2, 0);
    // Centres the icon in the card's height. With a component 48 px high at density 1, f is 46 and
    // the top is 1 + (46 - 8 - 14) / 2 = 13.
    return {x, 1 + (f - std::min (f, 8) - size) / 2, size, size};
}

juce::Colour TrackHeader::resolveTrackColour() const
{
    // The colour resolved by the hierarchy comes first; without an entry there, the track's custom
    // colour is used, then its plain colour.
    if (const auto* info = edit.getEditState().getTrackHierarchyTrackInfo (trackId))
        return info->resolvedColour;
    return track.getCustomColour().value_or (track.getColour());
}

std::shared_ptr<Track> TrackHeader::findTrackById (const juce::String& id) const
{
    // Both an empty and an unknown id give a null pointer, so the caller has to check the result.
    if (id.isEmpty())
        return nullptr;
    const auto it = edit.getTrackMap().find (id);
    return it != edit.getTrackMap().end() ? it->second : nullptr;
}

juce::Rectangle<int> TrackHeader::getCardBounds() const
{
    // Leaves 1 px above the card and the gap with the resize handle below it: 250 by 80 at depth 2
    // gives x 24, y 1, width 226 and height 70. The min and max calls keep the sizes from going
    // negative in a tiny component.
    const auto w = std::max (getWidth(), 0);
    const auto indent = std::min (w, getHierarchyHorizontalMargin());
    const auto f = std::max (getHeight() - 2, 0);
    return {indent, 1, w - indent, f - std::min (f, 8)};
}

float TrackHeader::getCardCornerSize() const { return track.getHeight() <= 20.001f ? 0.0f : 8.0f; }

void TrackHeader::invokeGlobalCommand (int commandId)
{
    // The search for a target starts at this component and climbs its parents. The command runs
    // before the call returns and may remove this header, as deleting tracks can, so nothing here
    // touches a member afterwards.
    if (auto* target = juce::ApplicationCommandManager::findTargetForComponent (this))
        target->invokeDirectly (commandId, false);
}

//==============================================================================
void TrackHeader::refreshHeaderStyle()
{
    const auto* info = edit.getEditState().getTrackHierarchyTrackInfo (trackId);
    // A track without a hierarchy entry is treated as top level. The margins for layout, painting
    // and hit tests come from this member, so a caller whose depth may have changed has to lay out
    // again.
    depth = info != nullptr ? std::max (info->depth, 0) : 0;
    style = ui::style::resolveTrackHeaderStyle (track.getType(), depth);
    selector.setBackgroundColours (style.selectorFill, style.selectorHighlight);
    soloToggle.setColors (0, style.toggleBackground, inactiveText);
    soloToggle.setColors (2, style.toggleBackground, inactiveText.withAlpha (0.3f));
    muteToggle.setColors (1, style.toggleBackground, inactiveText);
    muteToggle.setColors (2, style.toggleBackground, inactiveText);
}

void TrackHeader::updateToggleStates()
{
    const auto& state = edit.getEditState();
    // Both toggles show what the edit state holds, so a change made elsewhere appears here as
    // well.
    soloToggle.applyState (state.getTrackSoloState (trackId), false);
    muteToggle.applyState (state.getTrackMuteState (trackId), false);
}

juce::String TrackHeader::getSelectorLabel() const
{
    const auto& state = edit.getEditState();
    // In content mode the stored type counts only if the track type offers it; otherwise the first
    // offered type is shown. In the other mode the label names the selected automation parameter,
    // or is empty when there is none.
    if (state.getTrackSelectedDisplayMode (trackId) == TrackContentTypeStore::contentDisplayModeId())
    {
        const auto& offered = TrackContentTypeStore::getAvailableForTrackType (track.getType());
        if (offered.empty())
            return {};
        const auto selectedType = state.getTrackSelectedContentType (trackId);
        for (const auto type : offered)
            if (TrackContentTypeStore::toSerializedId (type) == selectedType)
                return contentTypeLabel (type);
        return contentTypeLabel (offered.front());
    }
    const auto parameter = state.getTrackSelectedAutomationParameterId (trackId);
    if (! parameter.has_value())
        return {};
    // A parameter the provider has no label for is shown by its raw key, so the selector does not
    // go blank.
    if (parameterMenuProvider != nullptr)
        if (const auto label = parameterMenuProvider->getLabel (*parameter))
            return *label;
    return parameter->key;
}

void TrackHeader::refreshSelectorDisplay()
{
    // The one item is the label: the selector is a button that shows it. The combo box
    // takes no item without text, so an empty label leaves the list empty.
    const auto label = getSelectorLabel();
    if (label.isEmpty())
    {
        selector.setItems ({});
        return;
    }
    selector.setItems ({{"current", label}});
    // Silent, because showing the current label is not a choice made by the user.
    selector.setSelectedKey ("current", juce::dontSendNotification);
}

void TrackHeader::showSelectorMenu()
{
    if (parameterMenuProvider == nullptr)
        return;

    ContextualMenuModel model;
    std::map<int, TrackContentType> idToContent;
    // Ids start at 1 because a JUCE menu reports 0 when it is dismissed, which the callback below
    // filters out.
    auto nextId = 1;
    for (const auto type : TrackContentTypeStore::getAvailableForTrackType (track.getType()))
    {
        ContextualMenuModel::Item item;
        item.id = nextId;
        item.text = contentTypeLabel (type);
        model.items.push_back (item);
        idToContent.emplace (nextId++, type);
    }
    auto built = parameterMenuProvider->build();
    // The separator is added only when there are entries on both sides of it.
    if (! built.items.empty() && ! model.items.empty())
    {
        ContextualMenuModel::Item separator;
        separator.kind = ContextualMenuModel::Item::separator;
        model.items.push_back (separator);
    }
    model.items.insert (model.items.end(), built.items.begin(), built.items.end());

    juce::WeakReference<TrackHeader> weak (this);
    // The id maps are moved into the callback because this function has returned by the time a
    // choice arrives. Content ids are looked up first, so the parameter ids must not overlap them:
    // with two content types, 1 and 2 are taken.
    menuPresenter (model, [weak, idToContent = std::move (idToContent), idToParameter = std::move (built.idToParameter)] (int id) {
        auto* header = weak.get();
        if (header == nullptr || id <= 0)
            return;
        auto& state = header->edit.getEditState();
        if (const auto content = idToContent.find (id); content != idToContent.end())
        {
            // Display mode and choice are separate properties, and getSelectorLabel reads the mode
            // first. Both are written so that picking a content type also leaves automation
            // display; the branch below does the reverse.
            state.setTrackSelectedDisplayMode (header->trackId, TrackContentTypeStore::contentDisplayModeId());
            state.setTrackSelectedContentType (header->trackId, TrackContentTypeStore::toSerializedId (content->second));
        }
        else if (const auto parameter = idToParameter.find (id); parameter != idToParameter.end())
        {
            state.setTrackSelectedDisplayMode (header->trackId, TrackContentTypeStore::automationDisplayModeId());
            state.setTrackSelectedAutomationParameterId (header->trackId, parameter->second);
        }
        else
        {
            return;
        }
        // The edit state may already have refreshed the header through its node.
        if ((header = weak.get()) != nullptr)
            header->refreshSelectorDisplay();
    });
}

void TrackHeader::showTrackContextMenu()
{
    // Asynchronous: a nested modal loop would run the whole application's messages inside
    // this mouse press. The header may be gone when the choice arrives.
    juce::WeakReference<TrackHeader> weak (this);
    // The commands are invoked without a track id and work on the selection, which is why
    // mouseDown makes sure this track is selected before it opens the menu. An id that maps to
    // neither action does nothing.
    menuPresenter (TrackHeaderContextualMenuProvider::build(), [weak] (int id) {
        auto* header = weak.get();
        if (header == nullptr)
            return;
        const auto action = TrackHeaderContextualMenuProvider::toActionId (id);
        if (action == TrackHeaderMenuAction::Rename)
            header->invokeGlobalCommand (renameTracksCommandId);
        else if (action == TrackHeaderMenuAction::Delete)
            header->invokeGlobalCommand (deleteTracksCommandId);
    });
}

//==============================================================================
void TrackHeader::applySelectionFromModifiers (bool command, bool shift)
{
    // Command wins when both keys are held, so that combination toggles this track and does not
    // extend the selection.
    if (command)
        selectionManager.toggleTrackSelection (trackId);
    else if (shift)
        selectionManager.extendSelectionToTrack (trackId);
    else
        selectionManager.setSelection ({trackId});
}

void TrackHeader::applySelectionFromMouseDown (const juce::MouseEvent& event)
{
    applySelectionFromModifiers (platform::ViewModifiers::fromEvent (event).command, event.mods.isShiftDown());
}

//==============================================================================
void TrackHeader::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto indent = std::min (w, getHierarchyHorizontalMargin());
    const auto x = indent;
    // The height above the bottom gap, which the compact densities use to centre their content; it
    // is 0 for a component of 8 px or less.
    const auto hInner = h - std::min (h, 8);
    const auto density = getDensity();

    // The toggles' places first: the meter column keeps 6 px clear of them (six or eight
    // bars at full width would reach them), and the name stops before them.
    juce::Rectangle<int> muteBounds, soloBounds;
    if (density == 0)
    {
        // At density 0 the toggles are stacked, with mute from 9 to 29 and solo from 33 to 53.
        muteBounds = {x + 113, 9, 20, 20};
        soloBounds = {x + 113, 33, 20, 20};
    }
    else
    {
        const auto s = density == 3 ? 16 : 20;
        // In the other densities they sit side by side. A component 28 px high has an inner height
        // of 20, so at density 3 the 16 px toggles start at 2; the offsets 19 and 24 leave 3 or 4
        // px between them.
        const auto toggleY = (hInner - s) / 2;
        muteBounds = {x + 89, toggleY, s, s};
        soloBounds = {x + 89 + (density == 3 ? 19 : 24), toggleY, s, s};
    }
    const auto togglesRight = std::max (muteBounds.getRight(), soloBounds.getRight());

    // The column is the smallest of the card's width, the meter's wish plus 6 px, and the room
    // right of the toggles. With width 170, depth 2 and density 1 the toggles end at 157, so at
    // most 7 px remain and the meter itself gets 1.
    const auto c = std::min ({w - indent, levelMeter.getPreferredWidth() + 6, std::max (0, w - togglesRight - 6)});
    const auto pad = density == 3 ? 4 : 6;
    // Limits the padding to the height there is: with an inner height of 5 and a pad of 6, top is
    // 5, bottom 0 and the meter's height 0, not negative.
    const auto top = std::min (pad, hInner);
    const auto bottom = std::min (pad, hInner - top);
    levelMeter.setBounds (w - c, top, c - std::min (c, 6), hInner - top - bottom);

    const auto toggleFont = Fonts::trackHeaderToggle (density == 3 ? 9.0f : 11.0f, Fonts::bold);
    soloToggle.setTextFont (toggleFont);
    muteToggle.setTextFont (toggleFont);
    muteToggle.setBounds (muteBounds);
    soloToggle.setBounds (soloBounds);

    // Only density 0 has room for a second row under the name.
    selector.setVisible (density == 0);
    selector.setBounds (x + 16, 36, 96, 17);

    if (density == 0)
    {
        nameLabel.setBounds (x + 35, 10, 77, 23);
        return;
    }
    // Beside the toggles the name ends 2 px before "ON": a longer one is narrowed or cut
    // there instead of running under the toggle.
    const int labelHeights[] = {0, 23, 23, 19};
    // The mute toggle starts at x + 89 here, so the name gets 89 - 2 - 35 = 52 px. The heights are
    // indexed by density, and density 0 has returned above.
    nameLabel.setBounds (x + 35, (hInner - labelHeights[density]) / 2, muteBounds.getX() - 2 - (x + 35),
                         labelHeights[density]);
}

void TrackHeader::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("TrackHeader", *this, g);

    // The guide lines use the margin and the gap below the card: in a header 80 px high the card
    // ends at 71 and the stub's highest part starts at 72.
    if (const auto* info = edit.getEditState().getTrackHierarchyTrackInfo (trackId))
        PaintBusesStrategy::paint (g, getLocalBounds(), *info, 8.0f);

    const auto card = getCardBounds().toFloat();
    const auto corner = getCardCornerSize();
    // The card's outline is stroked once per size: stroking the rounded corners on every
    // paint was the dearest part of the card.
    if (card != cachedCardBounds || corner != cachedCardCorner)
    {
        // The paths depend on bounds and corner alone, so a change of colours or selection reuses
        // them. Both cached values must be updated along with the paths, or they would be rebuilt
        // on every paint.
        cardPath.clear();
        cardPath.addRoundedRectangle (card, corner);
        cardOutlinePath.clear();
        juce::PathStrokeType (1.0f).createStrokedPath (cardOutlinePath, cardPath);
        cachedCardBounds = card;
        cachedCardCorner = corner;
    }
    g.setColour (style.background);
    g.fillPath (cardPath);
    g.setColour (style.outline);
    g.fillPath (cardOutlinePath);
    // The tint covers the fill and outline but comes before the strip and icon, which keep their
    // own colours.
    if (selected)
    {
        g.setColour (accent.withAlpha (0.3f));
        g.fillPath (cardPath);
    }

    // Insets the colour strip by 6 px at top and bottom, and by less on a very low card: a card 70
    // px high gets a strip of 58.
    const auto stripTop = std::min (card.getHeight(), 6.0f);
    const auto stripBottom = std::min (card.getHeight() - stripTop, 6.0f);
    g.setColour (resolveTrackColour());
    g.fillRoundedRectangle (card.getX() + 6.0f, card.getY() + stripTop, std::min (std::max (card.getWidth() - 6.0f, 0.0f), 4.0f),
                            card.getHeight() - stripTop - stripBottom, 2.0f);

    const juce::Drawable* normal = typeIcon.get();
    const juce::Drawable* highlighted = typeIconHighlighted.get();
    // A folder without a hierarchy entry is drawn open, since the closed icon needs an entry that
    // says it is collapsed.
    if (isFolderToggleTrack())
        if (const auto* info = edit.getEditState().getTrackHierarchyTrackInfo (trackId); info != nullptr && ! info->isExpanded)
        {
            normal = closedFolderIcon != nullptr ? closedFolderIcon.get() : normal;
            highlighted = closedFolderIconHighlighted != nullptr ? closedFolderIconHighlighted.get() : highlighted;
        }
    // The hover icon is reserved for folders because theirs is the only type icon that reacts to a
    // click.
    const auto* icon = isFolderToggleTrack() && iconHovered && highlighted != nullptr ? highlighted : normal;
    if (icon != nullptr)
        drawIcon (g, *icon, getTrackTypeIconBounds());

    if (resizeController->isHovered() || resizeController->isDragging())
    {
        g.setColour (accent);
        g.fillRoundedRectangle (resizeController->getResizeHandleBounds(), 1.5f);
    }
}

void TrackHeader::drawIcon (juce::Graphics& g, const juce::Drawable& icon, juce::Rectangle<int> bounds)
{
    if (bounds.isEmpty())
        return;
    // The icon's paths are flattened and filled once per icon, size and scale, not on every
    // paint: they cost as much as the rest of the card together.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The address can serve as a key because the header holds its icons from construction on, so
    // another drawable cannot take the same address meanwhile. The scale belongs to the key too:
    // moving to a display with another scale needs a new image.
    if (&icon != cachedIconSource || bounds.getWidth() != cachedIconSize.x || bounds.getHeight() != cachedIconSize.y
        || scale != cachedIconScale)
    {
        // The image is sized in physical pixels: a 16 px icon at scale 1.5 gets 24 by 24, which
        // the transform below fills using logical coordinates. The lower limit of 1 avoids an
        // image without pixels.
        cachedIcon = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) bounds.getWidth() * scale)),
                                  juce::jmax (1, juce::roundToInt ((float) bounds.getHeight() * scale)), true);
        juce::Graphics ig (cachedIcon);
        ig.addTransform (juce::AffineTransform::scale (scale));
        icon.drawWithin (ig, bounds.withZeroOrigin().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        cachedIconSource = &icon;
        cachedIconSize = {bounds.getWidth(), bounds.getHeight()};
        cachedIconScale = scale;
    }
    g.drawImage (cachedIcon, bounds.toFloat());
}

//==============================================================================
int TrackHeader::reorderY (const juce::MouseEvent& event) const { return getY() + (int) event.position.y; }

void TrackHeader::mouseDown (const juce::MouseEvent& event)
{
    // A press starts without a pending click from an earlier gesture that may not have ended in
    // mouseUp.
    pendingClickSelection = pendingClickCommand = pendingClickShift = false;

    // The right button only: on Linux a Ctrl-click is a selection toggle, not a popup click.
    if (event.mods.isRightButtonDown())
    {
        // A right click on a selected track keeps the whole selection, so the menu applies to the
        // group; on an unselected one it selects that track alone first.
        if (! selected)
            selectionManager.setSelection ({trackId});
        showTrackContextMenu();
        return;
    }
    if (! event.mods.isLeftButtonDown())
        return;

    const auto command = platform::ViewModifiers::fromEvent (event).command;
    const auto shift = event.mods.isShiftDown();

    // Tested before selection and resizing, so a press on the folder icon opens or closes the
    // folder and leaves the selection alone.
    if (isFolderToggleTrack() && getTrackTypeIconBounds().contains (event.getPosition()))
    {
        edit.getTrackHierarchyController().toggleFolderCollapsed (trackId);
        return;
    }
    // With command held the handle is passed over, so the press toggles the selection as it does
    // elsewhere on the card. The selection is settled before the drag starts because the resize
    // controller works with the same selection manager.
    if (! command && resizeController->isResizeHandleAt (event.position))
    {
        applySelectionFromModifiers (false, shift);
        resizeController->startResizeDrag (event);
        return;
    }
    if (command || shift)
    {
        applySelectionFromModifiers (command, shift);
        return;
    }
    // Narrowing the selection waits for mouseUp so that a group can be dragged. With A, B and C
    // selected, pressing B and dragging keeps all three, while releasing without a drag leaves
    // only B.
    if (selected)
        pendingClickSelection = true;
    else
        selectionManager.setSelection ({trackId});
    // The press already announces a possible reorder, with y in the parent's coordinates: a header
    // at 160 pressed at 20 reports 180.
    if (onReorderDragStart)
        onReorderDragStart (trackId, reorderY (event));
}

void TrackHeader::mouseDrag (const juce::MouseEvent& event)
{
    // A running resize takes the movement for itself, so one gesture cannot resize and reorder
    // together.
    if (resizeController->isDragging())
    {
        resizeController->updateResizeDrag (event);
        return;
    }
    if (event.mods.isLeftButtonDown() && onReorderDragMove)
        onReorderDragMove (reorderY (event));
}

void TrackHeader::mouseUp (const juce::MouseEvent& event)
{
    if (resizeController->isDragging())
    {
        resizeController->finishResizeDrag();
        return;
    }
    const auto dragged = event.mouseWasDraggedSinceMouseDown();
    // Completes the click held back in mouseDown, and does so before the reorder callbacks run.
    if (pendingClickSelection && ! dragged)
        selectionManager.setSelection ({trackId});
    pendingClickSelection = pendingClickCommand = pendingClickShift = false;
    // A release that ends no resize calls end after a drag and cancel after a plain click. That
    // includes presses that began no reorder, such as one on the folder icon, so the receiver has
    // to accept the call without a matching start.
    if (dragged)
    {
        if (onReorderDragEnd)
            onReorderDragEnd();
    }
    else if (onReorderDragCancel)
    {
        onReorderDragCancel();
    }
}

void TrackHeader::mouseMove (const juce::MouseEvent& event)
{
    const auto overIcon = isFolderToggleTrack() && getTrackTypeIconBounds().contains (event.getPosition());
    // Repaints when the pointer crosses the icon's border, not on each mouse move.
    if (overIcon != iconHovered)
    {
        iconHovered = overIcon;
        repaintWithLog (__func__);
    }
    resizeController->updateResizeHoverState (event.position);
    resizeController->updateResizeCursor (event.position);
}

void TrackHeader::mouseExit (const juce::MouseEvent&)
{
    // Moving straight off the header gives no further mouseMove, so the icon's highlight is
    // cleared here.
    if (iconHovered)
    {
        iconHovered = false;
        repaintWithLog (__func__);
    }
    resizeController->handleMouseExit();
}

//==============================================================================
void TrackHeader::repaintWithLog (const char* function)
{
    // The caller passes its own name, so the log shows which event asked for the repaint.
    debug::repaint::log ("TrackHeader", *this, getLocalBounds(), __FILE__, __LINE__, function);
    repaint();
}

void TrackHeader::trackSelectionChanged()
{
    const auto now = selectionManager.isSelected (trackId);
    // A selection change reaches every header, but only those whose own state flipped repaint:
    // moving the selection from one track to another in a column of 500 repaints two.
    if (now == selected)
        return;
    selected = now;
    repaintWithLog (__func__);
}

void TrackHeader::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The two revision properties are tested before the node check below, so they are accepted
    // from whichever tree carries them.
    if (property == EditState::kTrackHierarchyRevisionId)
    {
        // Reads the new depth first, since resized computes the indent from it; in the other order
        // the card would be laid out for the old level.
        refreshHeaderStyle();
        resized();
        repaintWithLog (__func__);
        return;
    }
    if (property == EditState::kTrackFormatRevisionId)
    {
        // The meter shows one bar per channel of the track's format.
        if (const auto channels = meterChannelsFor (track.getFormat()); channels != levelMeter.getFixedChannelCountChecked())
        {
            levelMeter.setFixedChannelCount (channels);
            // A different number of bars can change the meter's preferred width, which resized
            // turns into a new column.
            resized();
            repaintWithLog (__func__);
        }
        return;
    }
    // Listening at the root brings in the changes of other tracks as well. Comparing ValueTrees
    // tests whether they refer to the same node, not whether their contents are equal, so this
    // lets through this track's node alone.
    if (tree != trackStateNode)
        return;
    refreshHeaderStyle();
    updateToggleStates();
    refreshSelectorDisplay();
}
