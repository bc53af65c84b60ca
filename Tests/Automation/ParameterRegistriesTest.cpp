/*
 * Checks two in-memory collections of parameter definitions: a general store filled per owner, and
 * a registry for plug-in instances that also hands out parameter ids. Both hold one definition per
 * owner and key, let a later registration replace an earlier one, and list results in key order
 * whatever the order of registration. Empty owner ids and empty keys are ignored without an error,
 * and lookups that find nothing return an empty optional or list. Each test builds its own
 * collection, so no state passes between tests.
 */
#include "Automation/NativeParameterKeys.h"
#include "Automation/ParameterStore.h"
#include "Automation/PluginParameterRegistry.h"

#include <gtest/gtest.h>

namespace
{
// Builds a definition with defaults for everything but the key, so each test spells out only the
// fields it checks.
ParameterDefinition definition (const juce::String& key, const juce::String& name = "Name", float start = 0.0f,
                                float end = 1.0f, float defaultValue = 0.0f, bool discrete = false)
{
    ParameterDefinition d;
    d.key = key;
    d.displayName = name;
    d.range = {start, end};
    d.defaultValue = defaultValue;
    d.isDiscrete = discrete;
    return d;
}

// Reduces definitions to their keys in the order received, so one comparison covers both content
// and order.
std::vector<juce::String> keysOf (const std::vector<ParameterDefinition>& definitions)
{
    std::vector<juce::String> keys;
    for (const auto& d : definitions)
        keys.push_back (d.key);
    return keys;
}

// Compares ids through their text form, which shows owner type, owner id and key together in a
// failure message.
std::vector<juce::String> textsOf (const std::vector<ParameterId>& ids)
{
    std::vector<juce::String> texts;
    for (const auto& id : ids)
        texts.push_back (id.toString());
    return texts;
}

const AutomationOwner track1 {AutomationOwnerType::track, "t1"};
const AutomationOwner track2 {AutomationOwnerType::track, "t2"};
const AutomationOwner plugin1 {AutomationOwnerType::plugin, "p1"};
} // namespace

//==============================================================================
TEST (ParameterStore, RegistersInKeyOrderAndOverwritesByKey)
{
    ParameterStore store;
    // Registered as volume, mute, pan but listed as mute, pan, volume: the list is sorted by key
    // text, so callers can't rely on registration order for display.
    store.registerParameters (track1, {definition (NativeParameterKeys::volume, "Volume", -144.0f, 12.0f, 0.0f),
                                       definition (NativeParameterKeys::mute, "Mute", 0.0f, 1.0f, 1.0f, true),
                                       definition (NativeParameterKeys::pan, "Pan", -1.0f, 1.0f)});
    EXPECT_EQ (keysOf (store.getTrackParameters ("t1")),
               (std::vector<juce::String> {"native.mute", "native.pan", "native.volume"}));

    // Registering "native.volume" again keeps one definition, the later one, whole.
    store.registerParameters (track1, {definition (NativeParameterKeys::volume, "Level", -60.0f, 6.0f, -6.0f, true)});
    const auto params = store.getTrackParameters ("t1");
    // Still three: the second call replaced one definition and left mute and pan alone, so
    // registering adds to an owner's set rather than resetting it.
    ASSERT_EQ (params.size(), 3u);
    const auto volume = store.findTrackParameter ("t1", NativeParameterKeys::volume);
    ASSERT_TRUE (volume.has_value());
    EXPECT_EQ (volume->displayName, "Level");
    EXPECT_EQ (volume->range.start, -60.0f);
    EXPECT_EQ (volume->range.end, 6.0f);
    EXPECT_EQ (volume->defaultValue, -6.0f);
    // The first registration was not discrete. Together with the checks above, this shows that no
    // field of the old definition survives the overwrite.
    EXPECT_TRUE (volume->isDiscrete);
}

TEST (ParameterStore, SkipsEmptyOwnersAndKeys)
{
    ParameterStore store;
    store.registerParameters ({AutomationOwnerType::track, ""}, {definition ("native.volume")});
    // An empty key skips only its own entry; the rest of the same batch is still registered.
    store.registerParameters (track1, {definition (""), definition ("native.pan")});

    EXPECT_TRUE (store.getParameters ({AutomationOwnerType::track, ""}).empty());
    EXPECT_EQ (keysOf (store.getTrackParameters ("t1")), (std::vector<juce::String> {"native.pan"}));
    EXPECT_TRUE (store.getTrackParameters ("unknown").empty());
}

TEST (ParameterStore, FindsByOwnerIdAndKeyWhateverTheOwnerType)
{
    ParameterStore store;
    store.registerParameters (track1, {definition (NativeParameterKeys::volume, "Volume")});
    store.registerParameters (plugin1, {definition ("gain:left", "Gain L")});

    // The key itself contains a colon. The lookup uses the id's separate fields, so the colon
    // causes no ambiguity.
    const auto pluginParameter = store.findParameter (ParameterId::fromPluginId ("p1", "gain:left"));
    ASSERT_TRUE (pluginParameter.has_value());
    EXPECT_EQ (pluginParameter->displayName, "Gain L");

    // The store keys by owner id alone: a plug-in-typed id naming a track finds the track's definition.
    const auto byTrackId = store.findParameter (ParameterId::fromPluginId ("t1", NativeParameterKeys::volume));
    ASSERT_TRUE (byTrackId.has_value());
    EXPECT_EQ (byTrackId->displayName, "Volume");
    // Listing behaves like lookup here: the owner type is ignored and the track's single
    // definition comes back. Owner ids therefore have to be unique across owner types, or their
    // definitions share one set.
    EXPECT_EQ (store.getParameters ({AutomationOwnerType::plugin, "t1"}).size(), 1u);

    EXPECT_FALSE (store.findParameter (ParameterId::fromTrackId ("", NativeParameterKeys::volume)).has_value());
    EXPECT_FALSE (store.findParameter (ParameterId::fromTrackId ("t1", "")).has_value());
    // Here the key is one that exists, but under another owner, so a match on the key alone is not
    // enough.
    EXPECT_FALSE (store.findParameter (ParameterId::fromTrackId ("t9", NativeParameterKeys::volume)).has_value());
    EXPECT_FALSE (store.findTrackParameter ("t1", NativeParameterKeys::pan).has_value());
}

TEST (ParameterStore, RemovesOneOrAllDefinitionsOfAnOwner)
{
    ParameterStore store;
    store.registerParameters (track1, {definition (NativeParameterKeys::volume)});
    store.registerParameters (track2,
                              {definition (NativeParameterKeys::volume), definition (NativeParameterKeys::pan)});

    // Removing a track's only parameter leaves nothing of the track.
    store.removeParameter (track1, NativeParameterKeys::volume);
    EXPECT_TRUE (store.getTrackParameters ("t1").empty());
    EXPECT_FALSE (store.findTrackParameter ("t1", NativeParameterKeys::volume).has_value());

    // Unknown or empty owners and keys change nothing.
    store.removeParameter (track2, "native.unknown");
    // An empty key is not a wildcard: it removes nothing rather than everything the owner has. The
    // same holds for an empty owner id below.
    store.removeParameter (track2, "");
    store.removeParameter ({AutomationOwnerType::track, ""}, NativeParameterKeys::volume);
    store.removeParameters ({AutomationOwnerType::track, ""});
    store.removeParameters ({AutomationOwnerType::track, "t9"});
    // Track 2 still has both definitions after the five calls that must have no effect.
    EXPECT_EQ (store.getTrackParameters ("t2").size(), 2u);

    store.removeParameter (track2, NativeParameterKeys::pan);
    EXPECT_EQ (keysOf (store.getTrackParameters ("t2")), (std::vector<juce::String> {"native.volume"}));

    // Unlike removeParameter, this drops whatever the owner still holds, without naming keys.
    store.removeParameters (track2);
    EXPECT_TRUE (store.getTrackParameters ("t2").empty());

    // A removed owner can register again.
    store.registerParameters (track2, {definition (NativeParameterKeys::width)});
    EXPECT_EQ (keysOf (store.getTrackParameters ("t2")), (std::vector<juce::String> {"native.width"}));
}

TEST (ParameterStore, UpdatesOnlyTheLabelOfAStoredDefinition)
{
    ParameterStore store;
    // The default of 0.25 differs from the helper's 0, so a label update that rebuilt the
    // definition from defaults would be caught.
    store.registerParameters (track1, {definition (NativeParameterKeys::pan, "Pan", -1.0f, 1.0f, 0.25f)});

    store.updateParameterLabel (track1, NativeParameterKeys::pan, "Balance");
    const auto pan = store.findTrackParameter ("t1", NativeParameterKeys::pan);
    ASSERT_TRUE (pan.has_value());
    EXPECT_EQ (pan->displayName, "Balance");
    EXPECT_EQ (pan->range.start, -1.0f);
    EXPECT_EQ (pan->defaultValue, 0.25f);

    // Updating a label never creates an entry: the first call names a key the owner lacks, the
    // second an owner with nothing registered, the third an empty key.
    store.updateParameterLabel (track1, NativeParameterKeys::width, "Width");
    store.updateParameterLabel (track2, NativeParameterKeys::pan, "Other");
    store.updateParameterLabel (track1, "", "Empty");
    EXPECT_EQ (store.getTrackParameters ("t1").size(), 1u);
    EXPECT_FALSE (store.findTrackParameter ("t1", NativeParameterKeys::width).has_value());
    EXPECT_TRUE (store.getTrackParameters ("t2").empty());
}

//==============================================================================
TEST (PluginParameterRegistry, RegistersAndFindsPluginParameters)
{
    PluginParameterRegistry registry;
    registry.registerParameter ("p1", definition ("gain", "Gain"));
    registry.registerParameter ("p1", definition ("cutoff", "Cutoff"));
    registry.registerParameter ("p1", definition ("gain", "Output Gain", -24.0f, 24.0f)); // overwrites
    // This call and the next are ignored, one for its empty instance id and one for its empty key,
    // so "p2" ends up with no entries at all.
    registry.registerParameter ("", definition ("gain"));
    registry.registerParameter ("p2", definition (""));

    // The lookup returns an id, not the definition, and only for a key that was registered; it
    // does not simply assemble an id from its arguments.
    const auto id = registry.findParameterId ("p1", "gain");
    ASSERT_TRUE (id.has_value());
    EXPECT_EQ (id->ownerType, AutomationOwnerType::plugin);
    EXPECT_EQ (id->toString(), "plugin:p1:gain");
    EXPECT_FALSE (registry.findParameterId ("p1", "resonance").has_value());
    EXPECT_FALSE (registry.findParameterId ("p2", "").has_value());
    EXPECT_FALSE (registry.findParameterId ("", "gain").has_value());

    // "gain" was registered twice but is listed once, and "cutoff" comes first because the list is
    // sorted by key.
    EXPECT_EQ (textsOf (registry.getRegisteredParameterIds ("p1")),
               (std::vector<juce::String> {"plugin:p1:cutoff", "plugin:p1:gain"}));
    EXPECT_TRUE (registry.getRegisteredParameterIds ("p2").empty());
    EXPECT_TRUE (registry.getRegisteredParameterIds ("unknown").empty());
}

TEST (PluginParameterRegistry, ListsEveryRegistrationByInstanceThenKey)
{
    PluginParameterRegistry registry;
    // Registration alternates between instances and goes against key order, so the sorted result
    // below can't be an accident of insertion.
    registry.registerParameter ("pB", definition ("z"));
    registry.registerParameter ("pA", definition ("y", "Y", -2.0f, 2.0f, 1.0f, true));
    registry.registerParameter ("pB", definition ("a"));
    registry.registerParameter ("pA", definition ("b"));

    const auto all = registry.getAllRegistrations();
    // Guards the loop, which indexes the four expected pairs by the size of the result.
    ASSERT_EQ (all.size(), 4u);
    const std::vector<std::pair<juce::String, juce::String>> expected {
        {"pA", "b"}, {"pA", "y"}, {"pB", "a"}, {"pB", "z"}};
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ (all[i].pluginInstanceId, expected[i].first) << i;
        EXPECT_EQ (all[i].definition.key, expected[i].second) << i;
    }
    // Index 1 is the pair "pA", "y", the only one registered with non-default fields, which shows
    // that the listing carries whole definitions and not just keys.
    EXPECT_EQ (all[1].definition.displayName, "Y");
    EXPECT_EQ (all[1].definition.range.start, -2.0f);
    EXPECT_EQ (all[1].definition.defaultValue, 1.0f);
    EXPECT_TRUE (all[1].definition.isDiscrete);

    registry.removeParameters ("pA");
    // An empty or unknown instance id removes nothing; in particular, an empty one does not clear
    // the registry.
    registry.removeParameters ("");
    registry.removeParameters ("unknown");
    const auto remaining = registry.getAllRegistrations();
    // Only the two "pB" entries are left, so removing one instance does not touch another.
    ASSERT_EQ (remaining.size(), 2u);
    EXPECT_EQ (remaining[0].pluginInstanceId, "pB");
    EXPECT_FALSE (registry.findParameterId ("pA", "y").has_value());
    EXPECT_TRUE (registry.getRegisteredParameterIds ("pA").empty());
}
