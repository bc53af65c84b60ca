/*
 * Turns an enum value into a drawable in steps: value to resource name, name to embedded bytes,
 * bytes to tinted text, text to XML, XML to drawable. A step that fails ends the chain with an
 * empty result, so callers have to test for null.
 */
#include "Gui/Components/Common/ui/SvgFactory.h"

#include "GuiBinaryData.h"

#include <array>

namespace
{
// The position in this array is the enum's number, so both must change together: rotatingFader is
// 10 and finds "rotatingfader_svg" at index 10.
constexpr std::array<const char*, 23> svgAssetResourceNames {
    "audio_svg",       "aux_svg",        "check_svg",        "closedfolder_svg",
    "faderbutton_svg", "fader_svg",      "file_svg",         "folder_svg",
    "lock_svg",        "marker_svg",     "rotatingfader_svg", "moveleft_svg",
    "moveright_svg",   "move_svg",       "insertionfollowsplayback_svg", "insertclipsquare_svg",
    "pointer_svg",     "play_svg",       "record_svg",       "rewind_svg",
    "stop_svg",        "volume_svg",     "TimelineCursor_svg"
};
} // namespace

const char* SvgFactory::getResourceName (SVG_Assets asset)
{
    const auto index = (int) asset;
    if (index < 0 || index >= (int) svgAssetResourceNames.size())
        return nullptr;
    return svgAssetResourceNames[(size_t) index];
}

std::optional<std::pair<const char*, size_t>> SvgFactory::getData (SVG_Assets asset)
{
    const char* name = getResourceName (asset);
    if (name == nullptr)
        return std::nullopt;

    int size = 0;
    const char* data = GuiBinaryData::getNamedResource (name, size);
    if (data == nullptr || size <= 0)
        return std::nullopt;
    return std::make_pair (data, (size_t) size);
}

juce::String SvgFactory::tintText (juce::Colour tint)
{
    // False leaves the alpha out, so 0xffd7a256 becomes "#D7A256".
    return "#" + tint.toDisplayString (false);
}

std::unique_ptr<juce::Drawable> SvgFactory::load (SVG_Assets asset, std::optional<juce::Colour> tint)
{
    const auto data = getData (asset);
    if (! data)
        return nullptr;

    auto text = juce::String::fromUTF8 (data->first, (int) data->second);
    // The framework's SVG parser does not know currentColor: the tint goes in as text.
    if (tint)
        text = text.replace ("currentColor", tintText (*tint));

    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return nullptr;
    return juce::Drawable::createFromSVG (*xml);
}
