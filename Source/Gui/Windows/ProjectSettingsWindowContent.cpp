/*
 * Builds two tabs of rows, each made of a control, a start value read from the settings and a
 * callback that writes the row's value back. The drop-downs work on string keys, so a choice is
 * mapped twice: from setting to key when the row is built, and from key to setting when it
 * changes. The callbacks keep a reference to the settings, not a copy. The tabs are filled first,
 * then finished, and the size is set last.
 */
#include "Gui/Windows/ProjectSettingsWindowContent.h"

#include "Model/ProjectSettings.h"

ProjectSettingsWindowContent::ProjectSettingsWindowContent (ProjectSettings& settings)
{
    using Rate = ProjectSettings::SampleRate;
    using Depth = ProjectSettings::BitDepth;
    using Frames = ProjectSettings::FrameRate;

    // The tabs are added in the order of the ProjectSettingsTab values: 0 here, 1 for "Project
    // Info".
    auto& session = addTab ("Session Configuration", 200);
    // The keys are format tokens, not the texts shown: "FiveOne" appears as "5.1". A key that
    // yields no format is stored as Stereo.
    session.add (BasicSettingComponent::dropdown ("Session Format", { { "Mono", "Mono" },
                                                                     { "Stereo", "Stereo" },
                                                                     { "LCR", "LCR" },
                                                                     { "Quad", "Quad" },
                                                                     { "FiveOne", "5.1" } }),
                 ChannelsFormatToToken (settings.getSessionFormat()),
                 [&settings] (const BasicSettingComponent& row)
                 { settings.setSessionFormat (ChannelsFormatFromToken (row.getValue()).value_or (ChannelsFormat::Stereo)); });
    // A rate other than 48000 is shown as 44.1 kHz, while a key other than "44100" is stored as 48
    // kHz; for the two keys offered, both directions agree.
    session.add (BasicSettingComponent::dropdown ("Sample Rate", { { "44100", "44.1 kHz" }, { "48000", "48 kHz" } }),
                 settings.getSampleRate() == Rate::Rate48000 ? "48000" : "44100",
                 [&settings] (const BasicSettingComponent& row)
                 { settings.setSampleRate (row.getValue() == "44100" ? Rate::Rate44100 : Rate::Rate48000); });

    const auto depth = settings.getBitDepth();
    // 24 bits is the fallback in both directions, so a new depth needs an entry in the list and a
    // branch in each of the two mappings.
    session.add (BasicSettingComponent::dropdown (
                     "Bit Depth", { { "16", "16 bits" }, { "24", "24 bits" }, { "32", "32 bits" }, { "64", "64 bits" } }),
                 depth == Depth::Bits16 ? "16" : depth == Depth::Bits32 ? "32" : depth == Depth::Bits64 ? "64" : "24",
                 [&settings] (const BasicSettingComponent& row)
                 {
                     // "32" becomes 32 and so Bits32; text that does not start with a number gives
                     // 0 and ends up as Bits24.
                     const int bits = row.getValue().getIntValue();
                     settings.setBitDepth (bits == 16   ? Depth::Bits16
                                           : bits == 32 ? Depth::Bits32
                                           : bits == 64 ? Depth::Bits64
                                                        : Depth::Bits24);
                 });
    session.add (BasicSettingComponent::textInput ("Session Start Timecode"), settings.getSessionStartTimecode(),
                 [&settings] (const BasicSettingComponent& row) { settings.setSessionStartTimecode (row.getValue()); },
                 std::make_shared<TimecodeInputPolicy>());

    const auto frames = settings.getFrameRate();
    // The keys leave out the decimal point, so "2997" stands for 29.97 fps. They are compared as
    // strings, and 24 fps is the fallback both ways.
    session.add (BasicSettingComponent::dropdown ("Frame Rate", { { "23976", "23.976 fps" },
                                                                 { "24", "24 fps" },
                                                                 { "25", "25 fps" },
                                                                 { "2997", "29.97 fps" } }),
                 frames == Frames::Fps23976 ? "23976" : frames == Frames::Fps25 ? "25" : frames == Frames::Fps2997 ? "2997" : "24",
                 [&settings] (const BasicSettingComponent& row)
                 {
                     const auto key = row.getValue();
                     settings.setFrameRate (key == "23976" ? Frames::Fps23976
                                            : key == "25"  ? Frames::Fps25
                                            : key == "2997" ? Frames::Fps2997
                                                            : Frames::Fps24);
                 });

    auto& info = addTab ("Project Info", 200);
    // add returns the row it made, which lets the control width be set in the same statement.
    info.add (BasicSettingComponent::textInput ("Project Name"), settings.getProjectName(),
              [&settings] (const BasicSettingComponent& row) { settings.setProjectName (row.getValue()); })
        .setPreferredControlWidth (150);

    finishTabs();
    setSize (getPreferredWidth(), getPreferredHeight());
}

ProjectSettingsWindowContent::~ProjectSettingsWindowContent() = default;
