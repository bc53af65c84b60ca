/*
 * Pins down the behaviour of two settings models that keep their values in a juce::ValueTree: the
 * tree layout, the stored texts, the defaults, and what the getters return for values that are
 * missing or not recognised. Each test builds a fresh model, drives it through the typed setters
 * and getters, and often looks at the same data through getState(). A ValueTree is a shared
 * handle, so a subtree fetched once shows later setter calls, and a property written through it is
 * what the next getter reads. The literal type names, property names and texts therefore act as
 * the contract for the stored form, and changing one in a model means changing it here too.
 */
#include "Model/UserPreferences.h"
#include "Model/DeviceSettings.h"

#include <gtest/gtest.h>

namespace
{
// Looks one level down only, so deeper trees are reached by nesting calls. With no match JUCE
// returns an invalid tree, which reports no children and no properties and reads as empty text. A
// check for emptiness thus passes on a missing tree as well, and needs a separate check that the
// tree exists.
juce::ValueTree child (const juce::ValueTree& tree, const char* type)
{
    return tree.getChildWithName (juce::Identifier (type));
}

// Collects the type names of the direct children in tree order. Comparing the result with a
// StringArray checks the count, the order, the letter case and the absence of extra children at
// once.
juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (const auto& c : tree)
        types.add (c.getType().toString());
    return types;
}

using Prefs = UserPreferences;
} // namespace

//==============================================================================
TEST (UserPreferences, TreeLayoutAndDefaults)
{
    // Being const, the object also proves that getState() and the getters below can be called on a
    // const model.
    const UserPreferences prefs;
    const auto root = prefs.getState();

    EXPECT_TRUE (root.hasType ("APP_PREFERENCES"));
    // The order matters here: the same four groups in another sequence would fail.
    EXPECT_EQ (childTypes (root), juce::StringArray ({"INTERFACE", "TRANSPORT", "EDITING", "MIXING"}));
    EXPECT_EQ (childTypes (child (root, "INTERFACE")), juce::StringArray ({"STEM_COLORS"}));
    EXPECT_EQ (childTypes (child (root, "EDITING")), juce::StringArray ({"FADE_SHAPES"}));
    EXPECT_EQ (childTypes (child (root, "MIXING")),
               juce::StringArray ({"DEFAULT_INSERT_CHAINS", "SEND_INSERT_CHAINS"}));
    // A new model stores no stem colours. The tree itself is known to exist from the INTERFACE
    // check above, so zero properties means empty and not missing.
    EXPECT_EQ (child (child (root, "INTERFACE"), "STEM_COLORS").getNumProperties(), 0);
    EXPECT_EQ (child (child (root, "MIXING"), "DEFAULT_INSERT_CHAINS").getNumChildren(), 0);

    // The stored texts, as the settings windows see them.
    EXPECT_EQ (child (root, "INTERFACE")["colorMode"].toString(), "dark");
    EXPECT_EQ (child (root, "TRANSPORT")["windowScrollingMode"].toString(), "no_scrolling");
    EXPECT_EQ (child (root, "EDITING")["defaultEditMode"].toString(), "slip");
    EXPECT_EQ (child (child (root, "EDITING"), "FADE_SHAPES")["crossfadeShape"].toString(), "equal_power");
    EXPECT_EQ (child (root, "MIXING")["coalesceTrimAutomation"].toString(), "manually");

    // The same defaults again through the typed getters, which adds the step from text to
    // enumeration: "dark" in the tree has to come back as ColorMode::Dark.
    EXPECT_EQ (prefs.getColorMode(), Prefs::ColorMode::Dark);
    EXPECT_EQ (prefs.getFastForwardSpeed(), 600);
    EXPECT_EQ (prefs.getPlaybackPreRoll(), "00:00:00:00");
    EXPECT_EQ (prefs.getPlaybackFadeIn(), 0.0f);
    EXPECT_FALSE (prefs.getPlaybackMatchesSelection());
    EXPECT_FALSE (prefs.getCursorFollowsPlayback());
    EXPECT_EQ (prefs.getWindowScrollingMode(), Prefs::WindowScrollingMode::NoScrolling);
    EXPECT_EQ (prefs.getDefaultEditMode(), Prefs::EditMode::Slip);
    EXPECT_EQ (prefs.getDefaultEditTool(), Prefs::DefaultEditTool::Object);
    EXPECT_EQ (prefs.getMoveNudgeValueFrames(), 1);
    EXPECT_EQ (prefs.getClipGainNudgeValueDb(), 1.0f);
    EXPECT_EQ (prefs.getGridVisibility(), Prefs::GridVisibility::Show);
    EXPECT_FALSE (prefs.getAutomationFollowsEdit());
    EXPECT_EQ (prefs.getDefaultFadeInShape(), Prefs::FadeShape::Linear);
    EXPECT_EQ (prefs.getDefaultFadeOutShape(), Prefs::FadeShape::Linear);
    EXPECT_EQ (prefs.getDefaultCrossfadeShape(), Prefs::CrossfadeShape::EqualPower);
    EXPECT_EQ (prefs.getDefaultSendLevel(), -10.0f);
    EXPECT_EQ (prefs.getDefaultAutomationMode(), Prefs::DefaultAutomationMode::Read);
    EXPECT_EQ (prefs.getCoalesceTrimAutomation(), Prefs::CoalesceTrimMode::Manually);
    EXPECT_EQ (prefs.getAutoMatchGlideTime(), 250.0f);
    EXPECT_TRUE (prefs.getDefaultSendInsertChain().empty());
}

TEST (UserPreferences, PlainValuesRoundTrip)
{
    UserPreferences prefs;
    // Each value differs from its default, for example 1200 against 600 and -3.5 against -10, so a
    // setter that stored nothing would be noticed. The reads start only after the last write,
    // which also shows a setter that overwrites another one's number or text.
    prefs.setFastForwardSpeed (1200);
    prefs.setPlaybackPreRoll ("00:00:02:12");
    prefs.setPlaybackFadeIn (0.25f);
    prefs.setPlaybackMatchesSelection (true);
    prefs.setCursorFollowsPlayback (true);
    prefs.setMoveNudgeValueFrames (5);
    prefs.setClipGainNudgeValueDb (0.5f);
    prefs.setAutomationFollowsEdit (true);
    prefs.setDefaultSendLevel (-3.5f);
    prefs.setAutoMatchGlideTime (1000.0f);

    EXPECT_EQ (prefs.getFastForwardSpeed(), 1200);
    EXPECT_EQ (prefs.getPlaybackPreRoll(), "00:00:02:12");
    // EXPECT_EQ compares floats exactly, with no tolerance. 0.25, 0.5, -3.5 and 1000 have exact
    // binary forms, so they can be compared this way.
    EXPECT_EQ (prefs.getPlaybackFadeIn(), 0.25f);
    EXPECT_TRUE (prefs.getPlaybackMatchesSelection());
    EXPECT_TRUE (prefs.getCursorFollowsPlayback());
    EXPECT_EQ (prefs.getMoveNudgeValueFrames(), 5);
    EXPECT_EQ (prefs.getClipGainNudgeValueDb(), 0.5f);
    EXPECT_TRUE (prefs.getAutomationFollowsEdit());
    EXPECT_EQ (prefs.getDefaultSendLevel(), -3.5f);
    EXPECT_EQ (prefs.getAutoMatchGlideTime(), 1000.0f);
}

TEST (UserPreferences, EnumerationsWriteTheirTextsAndReadOtherTextsAsTheFallback)
{
    UserPreferences prefs;
    // These handles are fetched once and used to the end of the test. They stay current because
    // the setters write into the same underlying trees; a setter that swapped a group for a new
    // tree would leave them showing old values.
    const auto root = prefs.getState();
    auto interfaceTree = child (root, "INTERFACE");
    auto transport = child (root, "TRANSPORT");
    auto editing = child (root, "EDITING");
    auto fades = child (editing, "FADE_SHAPES");
    auto mixing = child (root, "MIXING");

    prefs.setColorMode (Prefs::ColorMode::Light);
    EXPECT_EQ (interfaceTree["colorMode"].toString(), "light");
    EXPECT_EQ (prefs.getColorMode(), Prefs::ColorMode::Light);
    // A number outside the enumeration is stored as the default text. Light was stored just
    // before, so reading "dark" proves that the call overwrote the property and did not simply
    // leave it alone.
    prefs.setColorMode ((Prefs::ColorMode) 5);
    EXPECT_EQ (interfaceTree["colorMode"].toString(), "dark");
    // Exact comparison: "Light" is not "light".
    interfaceTree.setProperty ("colorMode", "Light", nullptr);
    EXPECT_EQ (prefs.getColorMode(), Prefs::ColorMode::Dark);

    // Deducing std::pair from its arguments turns the literals into const char*, so texts of
    // different lengths still give one pair type and fit in one list. The later comparison is
    // between a juce::String and that pointer, and compares characters, not addresses.
    for (const auto& [mode, text] : {std::pair {Prefs::WindowScrollingMode::NoScrolling, "no_scrolling"},
                                     std::pair {Prefs::WindowScrollingMode::Page, "page"},
                                     std::pair {Prefs::WindowScrollingMode::Continuous, "continuous"}})
    {
        prefs.setWindowScrollingMode (mode);
        EXPECT_EQ (transport["windowScrollingMode"].toString(), text);
        EXPECT_EQ (prefs.getWindowScrollingMode(), mode);
    }
    // Unlike the colour mode, an unknown scrolling mode is stored as an empty text, and the
    // fallback happens on reading: "" comes back as NoScrolling.
    prefs.setWindowScrollingMode ((Prefs::WindowScrollingMode) 3);
    // Needed because a missing property also reads as "". Together the two checks show that the
    // property is present and empty.
    EXPECT_TRUE (transport.hasProperty ("windowScrollingMode"));
    EXPECT_EQ (transport["windowScrollingMode"].toString(), "");
    EXPECT_EQ (prefs.getWindowScrollingMode(), Prefs::WindowScrollingMode::NoScrolling);

    prefs.setDefaultEditMode (Prefs::EditMode::Grid);
    EXPECT_EQ (editing["defaultEditMode"].toString(), "grid");
    EXPECT_EQ (prefs.getDefaultEditMode(), Prefs::EditMode::Grid);
    // Back to the first pattern: the edit mode, edit tool and grid visibility setters turn an
    // unknown number into the default text. Grid was stored before this call, so "slip" must have
    // been written by it.
    prefs.setDefaultEditMode ((Prefs::EditMode) 7);
    EXPECT_EQ (editing["defaultEditMode"].toString(), "slip");

    prefs.setDefaultEditTool (Prefs::DefaultEditTool::Time);
    EXPECT_EQ (editing["defaultEditTool"].toString(), "time");
    EXPECT_EQ (prefs.getDefaultEditTool(), Prefs::DefaultEditTool::Time);
    prefs.setDefaultEditTool ((Prefs::DefaultEditTool) -1);
    EXPECT_EQ (editing["defaultEditTool"].toString(), "object");

    prefs.setGridVisibility (Prefs::GridVisibility::Hide);
    EXPECT_EQ (editing["gridVisibility"].toString(), "hide");
    EXPECT_EQ (prefs.getGridVisibility(), Prefs::GridVisibility::Hide);
    prefs.setGridVisibility ((Prefs::GridVisibility) 2);
    EXPECT_EQ (editing["gridVisibility"].toString(), "show");

    prefs.setDefaultFadeInShape (Prefs::FadeShape::SCurve);
    // The two fade directions are set to different shapes before either is read, so mixing up
    // their properties would show as swapped texts.
    prefs.setDefaultFadeOutShape ((Prefs::FadeShape) 4);
    EXPECT_EQ (fades["fadeInShape"].toString(), "s_curve");
    EXPECT_EQ (fades["fadeOutShape"].toString(), "linear");
    EXPECT_EQ (prefs.getDefaultFadeInShape(), Prefs::FadeShape::SCurve);
    EXPECT_EQ (prefs.getDefaultFadeOutShape(), Prefs::FadeShape::Linear);

    prefs.setDefaultCrossfadeShape (Prefs::CrossfadeShape::EqualGain);
    EXPECT_EQ (fades["crossfadeShape"].toString(), "equal_gain");
    EXPECT_EQ (prefs.getDefaultCrossfadeShape(), Prefs::CrossfadeShape::EqualGain);
    prefs.setDefaultCrossfadeShape ((Prefs::CrossfadeShape) 9);
    EXPECT_EQ (fades["crossfadeShape"].toString(), "equal_power");
    // Written straight into the tree to get past the setter. Matching is by exact case, so
    // "Equal_Gain" is unknown and reads as EqualPower, although "equal_gain" was accepted above.
    fades.setProperty ("crossfadeShape", "Equal_Gain", nullptr);
    EXPECT_EQ (prefs.getDefaultCrossfadeShape(), Prefs::CrossfadeShape::EqualPower);

    for (const auto& [mode, text] : {std::pair {Prefs::DefaultAutomationMode::Read, "read"},
                                     std::pair {Prefs::DefaultAutomationMode::Latch, "latch"},
                                     std::pair {Prefs::DefaultAutomationMode::Touch, "touch"}})
    {
        prefs.setDefaultAutomationMode (mode);
        EXPECT_EQ (mixing["defaultAutomationMode"].toString(), text);
        EXPECT_EQ (prefs.getDefaultAutomationMode(), mode);
    }
    // The automation mode and the trim mode follow the scrolling mode: an unknown number stores an
    // empty text, and the getter supplies Read or Manually.
    prefs.setDefaultAutomationMode ((Prefs::DefaultAutomationMode) -1);
    EXPECT_EQ (mixing["defaultAutomationMode"].toString(), "");
    EXPECT_EQ (prefs.getDefaultAutomationMode(), Prefs::DefaultAutomationMode::Read);

    for (const auto& [mode, text] : {std::pair {Prefs::CoalesceTrimMode::Manually, "manually"},
                                     std::pair {Prefs::CoalesceTrimMode::OnExitingTrim, "on_exiting_trim"},
                                     std::pair {Prefs::CoalesceTrimMode::AfterEveryPass, "after_every_pass"}})
    {
        prefs.setCoalesceTrimAutomation (mode);
        EXPECT_EQ (mixing["coalesceTrimAutomation"].toString(), text);
        EXPECT_EQ (prefs.getCoalesceTrimAutomation(), mode);
    }
    prefs.setCoalesceTrimAutomation ((Prefs::CoalesceTrimMode) 3);
    EXPECT_EQ (mixing["coalesceTrimAutomation"].toString(), "");
    EXPECT_EQ (prefs.getCoalesceTrimAutomation(), Prefs::CoalesceTrimMode::Manually);
}

TEST (UserPreferences, MissingValuesReadAsZeroFalseOrEmpty)
{
    UserPreferences prefs;
    auto transport = child (prefs.getState(), "TRANSPORT");
    // Defaults are values placed in the tree, not something the plain getters fall back on. Once
    // the properties are gone, the pre-roll reads as "" and not "00:00:00:00".
    transport.removeAllProperties (nullptr);
    // A text without leading digits converts to the integer 0, so "fast" gives 0, not the default
    // of 600.
    transport.setProperty ("fastForwardSpeed", "fast", nullptr);

    EXPECT_EQ (prefs.getFastForwardSpeed(), 0);
    EXPECT_EQ (prefs.getPlaybackPreRoll(), "");
    EXPECT_EQ (prefs.getPlaybackFadeIn(), 0.0f);
    EXPECT_FALSE (prefs.getCursorFollowsPlayback());
    // The enumeration getter is the exception: a missing text is treated like an unknown one and
    // gives its fallback value.
    EXPECT_EQ (prefs.getWindowScrollingMode(), Prefs::WindowScrollingMode::NoScrolling);
}

//==============================================================================
TEST (UserPreferences, StemColoursFallBackToTheDefaultsAndKeepAlpha)
{
    UserPreferences prefs;
    // Runs before any colour is stored, so these values come from defaultStemColor() and not from
    // the tree.
    for (int stem = 0; stem < 7; ++stem)
        EXPECT_EQ (prefs.getStemColor ((StemType) stem), defaultStemColor ((StemType) stem));

    // The top byte is the alpha, here 0x80. Reading back the full 0x80123456 shows that the colour
    // is not made opaque on the way through.
    const auto translucent = juce::Colour (0x80123456);
    prefs.setStemColor (StemType::VoiceOver, translucent);
    prefs.setStemColor (StemType::Music, juce::Colour (0xfffefdfc));

    EXPECT_EQ (prefs.getStemColor (StemType::VoiceOver).getARGB(), 0x80123456u);
    EXPECT_EQ (prefs.getStemColor (StemType::Music).getARGB(), 0xfffefdfcu);
    EXPECT_EQ (prefs.getStemColor (StemType::Dial), defaultStemColor (StemType::Dial));

    // Keyed by the stem's identifier, as an unsigned value in a 64-bit integer.
    const auto stemColors = child (child (prefs.getState(), "INTERFACE"), "STEM_COLORS");
    // Two colours were set and two properties exist, so reading the other stems' defaults did not
    // write them into the tree.
    EXPECT_EQ (stemColors.getNumProperties(), 2);
    // The key for VoiceOver is "workspace", so the stored identifier can differ from the
    // enumerator's name.
    EXPECT_TRUE (stemColors["workspace"].isInt64());
    // 0xfffefdfc is 4294901244, which does not fit a signed 32-bit integer and would turn into
    // -66052 there. Storing 64 bits keeps it positive.
    EXPECT_EQ ((juce::int64) stemColors["music"], (juce::int64) 0xfffefdfc);
}

TEST (UserPreferences, OnlySetStemColorCallsTheChangeCallback)
{
    UserPreferences prefs;
    // The setter has to cope with an empty onChange.
    prefs.setStemColor (StemType::Dial, juce::Colours::white); // no callback installed yet

    int calls = 0;
    prefs.onChange = [&] { ++calls; };

    // Setters for a mode, a number and both kinds of insert chain run with the callback installed,
    // and the count must stay at zero. Code that relies on onChange hears about stem colours, not
    // about these.
    prefs.setColorMode (Prefs::ColorMode::Light);
    prefs.setFastForwardSpeed (10);
    prefs.setDefaultInsertChain (StemType::Dial, {"EQ"});
    prefs.setDefaultSendInsertChain ({"Reverb"});
    EXPECT_EQ (calls, 0);

    prefs.setStemColor (StemType::Foley, juce::Colours::blue);
    EXPECT_EQ (calls, 1);
    // The callback runs after the colour is stored.
    bool sawNewColour = false;
    // Replaces the counting callback. It reads the colour back from inside the notification, so a
    // listener may query the model at once and get the new value.
    prefs.onChange = [&] { sawNewColour = prefs.getStemColor (StemType::Ambience) == juce::Colours::green; };
    prefs.setStemColor (StemType::Ambience, juce::Colours::green);
    EXPECT_TRUE (sawNewColour);
}

//==============================================================================
TEST (UserPreferences, DefaultInsertChainsPerStem)
{
    UserPreferences prefs;
    // Fetched before any chain exists. Later chains show up through it because the setter adds
    // them to this same tree.
    const auto chains = child (child (prefs.getState(), "MIXING"), "DEFAULT_INSERT_CHAINS");

    // Reading a stem without a chain neither finds nor creates one.
    EXPECT_TRUE (prefs.getDefaultInsertChain (StemType::Music).empty());
    EXPECT_EQ (chains.getNumChildren(), 0);

    // "EQ" appears twice on purpose: a chain is an ordered list in which duplicates are kept, not
    // a set.
    prefs.setDefaultInsertChain (StemType::VoiceOver, {"EQ", "Compressor", "EQ"});
    EXPECT_EQ (prefs.getDefaultInsertChain (StemType::VoiceOver),
               (std::vector<juce::String> {"EQ", "Compressor", "EQ"}));
    const auto voiceOver = child (chains, "workspace");
    // ASSERT ends the test here if the stem has no tree, since the next checks read from it.
    ASSERT_TRUE (voiceOver.isValid());
    // Each entry is a CHAIN child with its name in the "value" property, and the child order is
    // the chain order.
    EXPECT_EQ (childTypes (voiceOver), juce::StringArray ({"CHAIN", "CHAIN", "CHAIN"}));
    EXPECT_EQ (voiceOver.getChild (1)["value"].toString(), "Compressor");

    // Replacing keeps one tree per stem.
    prefs.setDefaultInsertChain (StemType::VoiceOver, {"Limiter"});
    EXPECT_EQ (prefs.getDefaultInsertChain (StemType::VoiceOver), (std::vector<juce::String> {"Limiter"}));
    // One child after two writes for the same stem: the second call replaced the three old entries
    // and did not add a second "workspace" tree.
    EXPECT_EQ (chains.getNumChildren(), 1);

    // An empty list leaves an empty chain tree for the stem.
    prefs.setDefaultInsertChain (StemType::Dial, {});
    // The getter returns an empty list both for a stem that was never set and for one set to an
    // empty list. Only the tree tells them apart: Music has no child, while "dial" exists with
    // none of its own.
    EXPECT_TRUE (child (chains, "dial").isValid());
    EXPECT_EQ (child (chains, "dial").getNumChildren(), 0);
    EXPECT_TRUE (prefs.getDefaultInsertChain (StemType::Dial).empty());

    // Writing the Dial chain must leave the chain of the other stem as it was.
    EXPECT_EQ (prefs.getDefaultInsertChain (StemType::VoiceOver), (std::vector<juce::String> {"Limiter"}));
}

TEST (UserPreferences, SendInsertChainLivesDirectlyOnItsTree)
{
    UserPreferences prefs;
    prefs.setDefaultSendInsertChain ({"Reverb", "Delay"});
    EXPECT_EQ (prefs.getDefaultSendInsertChain(), (std::vector<juce::String> {"Reverb", "Delay"}));

    const auto sendChains = child (child (prefs.getState(), "MIXING"), "SEND_INSERT_CHAINS");
    // There is no level per stem here: the CHAIN children sit right under SEND_INSERT_CHAINS.
    EXPECT_EQ (childTypes (sendChains), juce::StringArray ({"CHAIN", "CHAIN"}));

    prefs.setDefaultSendInsertChain ({});
    EXPECT_TRUE (prefs.getDefaultSendInsertChain().empty());
    // The handle was taken while the tree held two entries, so zero children shows that the setter
    // empties this very tree. Putting a new one in its place would leave the old handle with its
    // two.
    EXPECT_EQ (sendChains.getNumChildren(), 0);
}

//==============================================================================
TEST (DeviceSettings, TreeLayoutAndDefaults)
{
    const DeviceSettings settings;
    const auto root = settings.getState();

    EXPECT_TRUE (root.hasType ("DEVICE_SETTINGS"));
    EXPECT_EQ (childTypes (root), juce::StringArray ({"AUDIO_ENGINE", "VIDEO", "SESSION_HISTORY"}));
    EXPECT_EQ (child (root, "VIDEO")["videoQuality"].toString(), "medium");
    // Read as text, which gives "5" whether the tree holds a number or a string. The getter below
    // returns it as the integer 5.
    EXPECT_EQ (child (root, "SESSION_HISTORY")["autoBackupInterval"].toString(), "5");

    EXPECT_EQ (settings.getHardwareAudioInterface(), "");
    EXPECT_EQ (settings.getBufferSize(), 512);
    EXPECT_EQ (settings.getAudioOutput(), "");
    EXPECT_EQ (settings.getDiskCacheSize(), 3000);
    EXPECT_EQ (settings.getVideoQuality(), DeviceSettings::VideoQuality::Medium);
    EXPECT_TRUE (settings.getAutoBackup());
    EXPECT_EQ (settings.getAutoBackupIntervalMinutes(), 5);
    EXPECT_EQ (settings.getAutoBackupKeepCount(), 10);
    EXPECT_EQ (settings.getLevelsOfUndo(), 64);
}

TEST (DeviceSettings, ValuesRoundTrip)
{
    DeviceSettings settings;
    // As with the preferences, each value differs from its default, such as 256 against 512 or
    // false against true, and the reads begin after the last write.
    settings.setHardwareAudioInterface ("USB Interface");
    settings.setBufferSize (256);
    settings.setAudioOutput ("Outputs 1-2");
    settings.setDiskCacheSize (8000);
    settings.setAutoBackup (false);
    settings.setAutoBackupIntervalMinutes (15);
    settings.setAutoBackupKeepCount (3);
    settings.setLevelsOfUndo (200);

    EXPECT_EQ (settings.getHardwareAudioInterface(), "USB Interface");
    EXPECT_EQ (settings.getBufferSize(), 256);
    EXPECT_EQ (settings.getAudioOutput(), "Outputs 1-2");
    EXPECT_EQ (settings.getDiskCacheSize(), 8000);
    EXPECT_FALSE (settings.getAutoBackup());
    EXPECT_EQ (settings.getAutoBackupIntervalMinutes(), 15);
    EXPECT_EQ (settings.getAutoBackupKeepCount(), 3);
    EXPECT_EQ (settings.getLevelsOfUndo(), 200);
}

TEST (DeviceSettings, VideoQualityTexts)
{
    DeviceSettings settings;
    // Not const, because the test later writes a property through this handle.
    auto video = child (settings.getState(), "VIDEO");

    for (const auto& [quality, text] : {std::pair {DeviceSettings::VideoQuality::Low, "low"},
                                        std::pair {DeviceSettings::VideoQuality::Medium, "medium"},
                                        std::pair {DeviceSettings::VideoQuality::High, "high"}})
    {
        settings.setVideoQuality (quality);
        EXPECT_EQ (video["videoQuality"].toString(), text);
        EXPECT_EQ (settings.getVideoQuality(), quality);
    }

    // Follows the scrolling mode's pattern: 3 lies past High, so an empty text replaces the "high"
    // left by the loop, and the getter answers Medium. The fallback is the middle quality, not the
    // first in the list.
    settings.setVideoQuality ((DeviceSettings::VideoQuality) 3);
    EXPECT_EQ (video["videoQuality"].toString(), "");
    EXPECT_EQ (settings.getVideoQuality(), DeviceSettings::VideoQuality::Medium);

    // Case counts here too: "High" is not "high", so it reads as Medium.
    video.setProperty ("videoQuality", "High", nullptr);
    EXPECT_EQ (settings.getVideoQuality(), DeviceSettings::VideoQuality::Medium);
}
