/*
 * Keeps the user's preferences in one in-memory ValueTree behind typed getters and setters. The
 * constructor builds the sections, writes the defaults and joins everything under the root; the
 * members stay as handles to those same nodes, so a write through a member is visible from the
 * root. Choices are stored as text tokens, and a getter that meets an unknown token returns the
 * choice the constructor set as default. Stem colours and insert chains start out empty and are
 * filled by their setters. Writes pass no undo manager, and of the setters only setStemColor calls
 * onChange.
 */
#include "Model/UserPreferences.h"

namespace
{
namespace ids
{
    // A getter and its setter must use the same identifier: reading a property that does not exist
    // raises no error, it just yields an empty value.
    const juce::Identifier appPreferences ("APP_PREFERENCES");
    const juce::Identifier interfaceTree ("INTERFACE");
    const juce::Identifier stemColors ("STEM_COLORS");
    const juce::Identifier transport ("TRANSPORT");
    const juce::Identifier editing ("EDITING");
    const juce::Identifier fadeShapes ("FADE_SHAPES");
    const juce::Identifier mixing ("MIXING");
    const juce::Identifier defaultInsertChains ("DEFAULT_INSERT_CHAINS");
    const juce::Identifier sendInsertChains ("SEND_INSERT_CHAINS");
    // Node type of a single insert inside a chain; the insert's text sits in its value property.
    const juce::Identifier chain ("CHAIN");
    const juce::Identifier value ("value");

    const juce::Identifier colorMode ("colorMode");
    const juce::Identifier fastForwardSpeed ("fastForwardSpeed");
    const juce::Identifier playbackPreRoll ("playbackPreRoll");
    const juce::Identifier playbackFadeIn ("playbackFadeIn");
    const juce::Identifier playbackMatchesSelection ("playbackMatchesSelection");
    const juce::Identifier cursorFollowsPlayback ("cursorFollowsPlayback");
    const juce::Identifier windowScrollingMode ("windowScrollingMode");
    const juce::Identifier defaultEditMode ("defaultEditMode");
    const juce::Identifier defaultEditTool ("defaultEditTool");
    const juce::Identifier moveNudgeValueFrames ("moveNudgeValueFrames");
    const juce::Identifier clipGainNudgeValueDb ("clipGainNudgeValueDb");
    const juce::Identifier gridVisibility ("gridVisibility");
    const juce::Identifier automationFollowsEdit ("automationFollowsEdit");
    const juce::Identifier fadeInShape ("fadeInShape");
    const juce::Identifier fadeOutShape ("fadeOutShape");
    const juce::Identifier crossfadeShape ("crossfadeShape");
    const juce::Identifier defaultSendLevel ("defaultSendLevel");
    const juce::Identifier defaultAutomationMode ("defaultAutomationMode");
    const juce::Identifier coalesceTrimAutomation ("coalesceTrimAutomation");
    const juce::Identifier autoMatchGlideTime ("autoMatchGlideTime");
} // namespace ids

/** Text of a three-valued enumeration; empty for a value outside 0..2. */
template <typename Enum>
juce::String threeValueText (Enum value, const char* text0, const char* text1, const char* text2)
{
    // The number picks the text, so callers must pass the texts in the order of the enumerators'
    // values: with "read", "latch", "touch", a value of 1 gives "latch". The empty text for other
    // values matches no token, so the getters read it back as their default choice.
    switch ((int) value)
    {
        case 0:
            return text0;
        case 1:
            return text1;
        case 2:
            return text2;
        default:
            return {};
    }
}

juce::String readText (const juce::ValueTree& tree, const juce::Identifier& property)
{
    // A missing property comes back as a void var, whose text is empty, so callers need no check
    // of their own.
    return tree.getProperty (property).toString();
}

std::vector<juce::String> readChain (const juce::ValueTree& chainTree)
{
    std::vector<juce::String> inserts;
    // A stem whose chain was never set arrives here as an invalid tree and reads as an empty
    // chain, just like one that was set to an empty list.
    if (! chainTree.isValid())
        return inserts;

    // An upper bound only, since children of another type are skipped below. Child order is the
    // order of the inserts.
    inserts.reserve ((size_t) chainTree.getNumChildren());
    for (const auto& child : chainTree)
        if (child.hasType (ids::chain))
            inserts.push_back (readText (child, ids::value));
    return inserts;
}

void writeChain (juce::ValueTree& chainTree, const std::vector<juce::String>& inserts)
{
    // Clearing first makes each write a full replacement: two inserts written over a chain of
    // three leave two, not five.
    chainTree.removeAllChildren (nullptr);
    for (const auto& insert : inserts)
    {
        // Each insert needs a node of its own, because a ValueTree node can have only one parent.
        // Repeated texts are therefore kept as separate entries.
        juce::ValueTree child (ids::chain);
        child.setProperty (ids::value, insert, nullptr);
        chainTree.appendChild (child, nullptr);
    }
}
} // namespace

UserPreferences::UserPreferences()
    : root (ids::appPreferences), interfaceTree (ids::interfaceTree), stemColors (ids::stemColors),
      transport (ids::transport), editing (ids::editing), fadeShapes (ids::fadeShapes), mixing (ids::mixing),
      defaultInsertChains (ids::defaultInsertChains), sendInsertChains (ids::sendInsertChains)
{
    // The defaults use the same tokens and number types as the setters, so the getters treat a
    // default and a user's choice alike.
    interfaceTree.setProperty (ids::colorMode, "dark", nullptr);
    // Attached without any property: until a colour is set, getStemColor answers with
    // defaultStemColor.
    interfaceTree.appendChild (stemColors, nullptr);

    transport.setProperty (ids::fastForwardSpeed, 600, nullptr);
    transport.setProperty (ids::playbackPreRoll, "00:00:00:00", nullptr);
    transport.setProperty (ids::playbackFadeIn, 0.0, nullptr);
    transport.setProperty (ids::playbackMatchesSelection, false, nullptr);
    transport.setProperty (ids::cursorFollowsPlayback, false, nullptr);
    transport.setProperty (ids::windowScrollingMode, "no_scrolling", nullptr);

    editing.setProperty (ids::defaultEditMode, "slip", nullptr);
    editing.setProperty (ids::defaultEditTool, "object", nullptr);
    editing.setProperty (ids::moveNudgeValueFrames, 1, nullptr);
    editing.setProperty (ids::clipGainNudgeValueDb, 1.0, nullptr);
    editing.setProperty (ids::gridVisibility, "show", nullptr);
    editing.setProperty (ids::automationFollowsEdit, false, nullptr);
    fadeShapes.setProperty (ids::fadeInShape, "linear", nullptr);
    fadeShapes.setProperty (ids::fadeOutShape, "linear", nullptr);
    fadeShapes.setProperty (ids::crossfadeShape, "equal_power", nullptr);
    // The fade shapes form a node of their own inside the editing section, yet are reached
    // directly through their member handle.
    editing.appendChild (fadeShapes, nullptr);

    mixing.setProperty (ids::defaultSendLevel, -10.0, nullptr);
    mixing.setProperty (ids::defaultAutomationMode, "read", nullptr);
    mixing.setProperty (ids::coalesceTrimAutomation, "manually", nullptr);
    mixing.setProperty (ids::autoMatchGlideTime, 250.0, nullptr);
    // Both chain nodes start without children. The first gets one child per stem, each holding
    // that stem's inserts, while the second holds its inserts directly.
    mixing.appendChild (defaultInsertChains, nullptr);
    mixing.appendChild (sendInsertChains, nullptr);

    // appendChild links the node itself and makes no copy, which is why later writes through the
    // member handles show up under the root.
    root.appendChild (interfaceTree, nullptr);
    root.appendChild (transport, nullptr);
    root.appendChild (editing, nullptr);
    root.appendChild (mixing, nullptr);
}

UserPreferences::~UserPreferences() = default;

//==============================================================================
UserPreferences::ColorMode UserPreferences::getColorMode() const
{
    // Only the exact text "light" gives Light; any other text, an empty one included, gives Dark.
    return readText (interfaceTree, ids::colorMode) == "light" ? ColorMode::Light : ColorMode::Dark;
}

void UserPreferences::setColorMode (ColorMode mode)
{
    interfaceTree.setProperty (ids::colorMode, mode == ColorMode::Light ? "light" : "dark", nullptr);
}

juce::Colour UserPreferences::getStemColor (StemType stem) const
{
    const auto property = stemTypeIdentifier (stem);
    // Asks whether the property exists instead of testing its value, because a stored 0 is a valid
    // colour, fully transparent black.
    if (! stemColors.hasProperty (property))
        return defaultStemColor (stem);

    // Read as 64 bits before narrowing: opaque white is stored as 4294967295, too large for a
    // signed 32-bit integer, and the second cast turns it back into 0xFFFFFFFF.
    return juce::Colour ((juce::uint32) (juce::int64) stemColors.getProperty (property));
}

void UserPreferences::setStemColor (StemType stem, juce::Colour colour)
{
    // Stored as the unsigned ARGB value in a 64-bit integer so that opaque colours stay positive.
    stemColors.setProperty (stemTypeIdentifier (stem), (juce::int64) colour.getARGB(), nullptr);

    // Called after the store, so a callback that reads the colour gets the new one. It runs on
    // every call, even when the colour did not change, and is skipped when no callback is set.
    if (onChange)
        onChange();
}

//==============================================================================
int UserPreferences::getFastForwardSpeed() const
{
    return (int) transport.getProperty (ids::fastForwardSpeed);
}

void UserPreferences::setFastForwardSpeed (int speed)
{
    // Kept as given, zero and negative numbers included, so any limit is up to the caller.
    transport.setProperty (ids::fastForwardSpeed, speed, nullptr);
}

juce::String UserPreferences::getPlaybackPreRoll() const
{
    return readText (transport, ids::playbackPreRoll);
}

void UserPreferences::setPlaybackPreRoll (const juce::String& timecode)
{
    // Stored as plain text and not parsed here, so the getter returns exactly what was passed in.
    transport.setProperty (ids::playbackPreRoll, timecode, nullptr);
}

float UserPreferences::getPlaybackFadeIn() const
{
    return (float) transport.getProperty (ids::playbackFadeIn);
}

void UserPreferences::setPlaybackFadeIn (float value)
{
    // var holds floating-point numbers as double. Every float fits a double exactly, so the
    // getter's cast back returns the very value that was set.
    transport.setProperty (ids::playbackFadeIn, (double) value, nullptr);
}

bool UserPreferences::getPlaybackMatchesSelection() const
{
    return (bool) transport.getProperty (ids::playbackMatchesSelection);
}

void UserPreferences::setPlaybackMatchesSelection (bool shouldMatch)
{
    transport.setProperty (ids::playbackMatchesSelection, shouldMatch, nullptr);
}

bool UserPreferences::getCursorFollowsPlayback() const
{
    return (bool) transport.getProperty (ids::cursorFollowsPlayback);
}

void UserPreferences::setCursorFollowsPlayback (bool shouldFollow)
{
    transport.setProperty (ids::cursorFollowsPlayback, shouldFollow, nullptr);
}

UserPreferences::WindowScrollingMode UserPreferences::getWindowScrollingMode() const
{
    const auto text = readText (transport, ids::windowScrollingMode);
    if (text == "page")
        return WindowScrollingMode::Page;
    if (text == "continuous")
        return WindowScrollingMode::Continuous;
    // "no_scrolling" needs no test of its own: it lands here together with empty and unknown
    // texts.
    return WindowScrollingMode::NoScrolling;
}

void UserPreferences::setWindowScrollingMode (WindowScrollingMode mode)
{
    // The texts follow the enumerators' values 0, 1 and 2, and must stay the same words that
    // getWindowScrollingMode compares with.
    transport.setProperty (ids::windowScrollingMode, threeValueText (mode, "no_scrolling", "page", "continuous"),
                           nullptr);
}

//==============================================================================
UserPreferences::EditMode UserPreferences::getDefaultEditMode() const
{
    return readText (editing, ids::defaultEditMode) == "grid" ? EditMode::Grid : EditMode::Slip;
}

void UserPreferences::setDefaultEditMode (EditMode mode)
{
    // Any mode other than Grid is written as "slip", mirroring the getter, so the stored text is
    // one of these two.
    editing.setProperty (ids::defaultEditMode, mode == EditMode::Grid ? "grid" : "slip", nullptr);
}

UserPreferences::DefaultEditTool UserPreferences::getDefaultEditTool() const
{
    return readText (editing, ids::defaultEditTool) == "time" ? DefaultEditTool::Time : DefaultEditTool::Object;
}

void UserPreferences::setDefaultEditTool (DefaultEditTool tool)
{
    editing.setProperty (ids::defaultEditTool, tool == DefaultEditTool::Time ? "time" : "object", nullptr);
}

int UserPreferences::getMoveNudgeValueFrames() const
{
    return (int) editing.getProperty (ids::moveNudgeValueFrames);
}

void UserPreferences::setMoveNudgeValueFrames (int frames)
{
    // A whole number of frames, stored without a range check.
    editing.setProperty (ids::moveNudgeValueFrames, frames, nullptr);
}

float UserPreferences::getClipGainNudgeValueDb() const
{
    return (float) editing.getProperty (ids::clipGainNudgeValueDb);
}

void UserPreferences::setClipGainNudgeValueDb (float db)
{
    editing.setProperty (ids::clipGainNudgeValueDb, (double) db, nullptr);
}

UserPreferences::GridVisibility UserPreferences::getGridVisibility() const
{
    // Only "hide" turns the grid off, so a missing or unknown text leaves it visible.
    return readText (editing, ids::gridVisibility) == "hide" ? GridVisibility::Hide : GridVisibility::Show;
}

void UserPreferences::setGridVisibility (GridVisibility visibility)
{
    editing.setProperty (ids::gridVisibility, visibility == GridVisibility::Hide ? "hide" : "show", nullptr);
}

bool UserPreferences::getAutomationFollowsEdit() const
{
    return (bool) editing.getProperty (ids::automationFollowsEdit);
}

void UserPreferences::setAutomationFollowsEdit (bool shouldFollow)
{
    editing.setProperty (ids::automationFollowsEdit, shouldFollow, nullptr);
}

UserPreferences::FadeShape UserPreferences::getDefaultFadeInShape() const
{
    // Fade-in and fade-out use the same two tokens but separate properties, so changing one leaves
    // the other alone.
    return readText (fadeShapes, ids::fadeInShape) == "s_curve" ? FadeShape::SCurve : FadeShape::Linear;
}

void UserPreferences::setDefaultFadeInShape (FadeShape shape)
{
    fadeShapes.setProperty (ids::fadeInShape, shape == FadeShape::SCurve ? "s_curve" : "linear", nullptr);
}

UserPreferences::FadeShape UserPreferences::getDefaultFadeOutShape() const
{
    return readText (fadeShapes, ids::fadeOutShape) == "s_curve" ? FadeShape::SCurve : FadeShape::Linear;
}

void UserPreferences::setDefaultFadeOutShape (FadeShape shape)
{
    fadeShapes.setProperty (ids::fadeOutShape, shape == FadeShape::SCurve ? "s_curve" : "linear", nullptr);
}

UserPreferences::CrossfadeShape UserPreferences::getDefaultCrossfadeShape() const
{
    // Crossfades have their own pair of tokens; a fade token such as "linear" would match neither
    // and read as EqualPower.
    return readText (fadeShapes, ids::crossfadeShape) == "equal_gain" ? CrossfadeShape::EqualGain
                                                                      : CrossfadeShape::EqualPower;
}

void UserPreferences::setDefaultCrossfadeShape (CrossfadeShape shape)
{
    fadeShapes.setProperty (ids::crossfadeShape, shape == CrossfadeShape::EqualGain ? "equal_gain" : "equal_power",
                            nullptr);
}

//==============================================================================
float UserPreferences::getDefaultSendLevel() const
{
    return (float) mixing.getProperty (ids::defaultSendLevel);
}

void UserPreferences::setDefaultSendLevel (float db)
{
    // The level is not clamped, and negative values are normal here: the constructor's default is
    // -10.
    mixing.setProperty (ids::defaultSendLevel, (double) db, nullptr);
}

UserPreferences::DefaultAutomationMode UserPreferences::getDefaultAutomationMode() const
{
    const auto text = readText (mixing, ids::defaultAutomationMode);
    if (text == "latch")
        return DefaultAutomationMode::Latch;
    if (text == "touch")
        return DefaultAutomationMode::Touch;
    // Reached for "read" and for any text that is neither "latch" nor "touch".
    return DefaultAutomationMode::Read;
}

void UserPreferences::setDefaultAutomationMode (DefaultAutomationMode mode)
{
    // A new mode needs more than an enumerator: threeValueText knows three values and would store
    // an empty text for a fourth, which the getter reads as Read.
    mixing.setProperty (ids::defaultAutomationMode, threeValueText (mode, "read", "latch", "touch"), nullptr);
}

UserPreferences::CoalesceTrimMode UserPreferences::getCoalesceTrimAutomation() const
{
    const auto text = readText (mixing, ids::coalesceTrimAutomation);
    if (text == "on_exiting_trim")
        return CoalesceTrimMode::OnExitingTrim;
    if (text == "after_every_pass")
        return CoalesceTrimMode::AfterEveryPass;
    // Falls back to Manually, the choice the constructor writes.
    return CoalesceTrimMode::Manually;
}

void UserPreferences::setCoalesceTrimAutomation (CoalesceTrimMode mode)
{
    // These texts must match the ones tested in getCoalesceTrimAutomation; a changed word here
    // would make that choice read back as Manually.
    mixing.setProperty (ids::coalesceTrimAutomation,
                        threeValueText (mode, "manually", "on_exiting_trim", "after_every_pass"), nullptr);
}

float UserPreferences::getAutoMatchGlideTime() const
{
    return (float) mixing.getProperty (ids::autoMatchGlideTime);
}

void UserPreferences::setAutoMatchGlideTime (float milliseconds)
{
    mixing.setProperty (ids::autoMatchGlideTime, (double) milliseconds, nullptr);
}

std::vector<juce::String> UserPreferences::getDefaultInsertChain (StemType stem) const
{
    // getChildWithName creates nothing, so asking for a stem without a chain leaves the tree as it
    // was.
    return readChain (defaultInsertChains.getChildWithName (stemTypeIdentifier (stem)));
}

void UserPreferences::setDefaultInsertChain (StemType stem, const std::vector<juce::String>& inserts)
{
    // The node is created on the first write for a stem and reused afterwards. The local handle
    // refers to the node inside the tree, so what writeChain does to it is kept.
    auto chainTree = defaultInsertChains.getOrCreateChildWithName (stemTypeIdentifier (stem), nullptr);
    writeChain (chainTree, inserts);
}

std::vector<juce::String> UserPreferences::getDefaultSendInsertChain() const
{
    // One chain serves the sends whatever the stem, so its inserts are read straight from the
    // section node, with no lookup by stem.
    return readChain (sendInsertChains);
}

void UserPreferences::setDefaultSendInsertChain (const std::vector<juce::String>& inserts)
{
    // Replaces the children of the section node itself; the node stays attached to the mixing
    // section throughout.
    writeChain (sendInsertChains, inserts);
}
