/*
 * Builds a tree of JSON-ready objects that lists the palette: a root object holds one object per
 * group, and each group maps colour names to hex strings. The names come from one shared set of
 * keys, and the track colours from defaultStemColor, while the others are written here as
 * literals.
 */
#include "Gui/Components/Common/ui/ThemeSerializer.h"

#include "Model/StemType.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace
{
/** An absent colour is written as pure red, which stands out wherever it shows. */
void setSerializedColour (juce::DynamicObject& group, const juce::Identifier& key, std::optional<juce::Colour> colour)
{
    const auto value = colour.value_or (juce::Colour (0xffff0000));
    // The alpha is left out of the text, so 0xffd7a256 becomes "#D7A256".
    group.setProperty (key, "#" + value.toDisplayString (false).toUpperCase());
}

struct ThemeKeys
{
    juce::Identifier accent { "accent" }, neutral { "neutral" }, typography { "typography" },
        indicators { "indicators" }, track { "track" };
    juce::Identifier primary { "primary" }, sunkenBase { "sunken_base" }, surface1 { "surface_layer_1" },
        surface2 { "surface_layer_2" }, surface3 { "surface_layer_3" }, borderSubtle { "border_subtle" },
        borderStrong { "border_strong" }, textPrimary { "text_primary" }, textSecondary { "text_secondary" },
        success { "success" }, warning { "warning" }, error { "error" };
    // The index is the link to StemType: entry i names the colour of (StemType) i, so this order
    // must follow the enum's values.
    juce::Identifier stems[7] { "dial", "adr", "voice_over", "foley", "ambience", "effects", "music" };
};

// The keys are built on the first call and shared afterwards; C++ makes that first construction
// safe when several threads arrive together.
const ThemeKeys& themeKeys()
{
    static const ThemeKeys keys;
    return keys;
}
} // namespace

juce::var ThemeSerializer::exportCurrentTheme()
{
    const auto& k = themeKeys();
    auto root = new juce::DynamicObject();
    // Takes a reference to the root before anything is added, so the raw pointer used below stays
    // valid until the return.
    const juce::var result (root);

    // The new group is owned by the root's property; the returned pointer is just for filling it
    // and must not be deleted. Groups appear in the order of these calls.
    auto addGroup = [root] (const juce::Identifier& name) {
        auto* group = new juce::DynamicObject();
        root->setProperty (name, juce::var (group));
        return group;
    };

    auto* accent = addGroup (k.accent);
    setSerializedColour (*accent, k.primary, juce::Colour (0xffd7a256));

    auto* neutral = addGroup (k.neutral);
    setSerializedColour (*neutral, k.sunkenBase, juce::Colour (0xff0d0b0e));
    setSerializedColour (*neutral, k.surface1, juce::Colour (0xff1a171c));
    setSerializedColour (*neutral, k.surface2, juce::Colour (0xff252129));
    setSerializedColour (*neutral, k.surface3, juce::Colour (0xff332e38));
    setSerializedColour (*neutral, k.borderSubtle, juce::Colour (0xff2a262e));
    setSerializedColour (*neutral, k.borderStrong, juce::Colour (0xff453f4a));

    auto* typography = addGroup (k.typography);
    setSerializedColour (*typography, k.textPrimary, juce::Colour (0xffe0dde3));
    setSerializedColour (*typography, k.textSecondary, juce::Colour (0xff8e8694));

    auto* indicators = addGroup (k.indicators);
    setSerializedColour (*indicators, k.success, juce::Colour (0xff40a02b));
    setSerializedColour (*indicators, k.warning, juce::Colour (0xfff9b03f));
    setSerializedColour (*indicators, k.error, juce::Colour (0xffe64553));

    auto* track = addGroup (k.track);
    // The bound must match the length of the stems array in ThemeKeys.
    for (int stem = 0; stem < 7; ++stem)
        setSerializedColour (*track, k.stems[stem], defaultStemColor ((StemType) stem));

    return result;
}
