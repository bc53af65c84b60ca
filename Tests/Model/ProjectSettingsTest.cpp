/*
 * Checks how ProjectSettings keeps its values in a juce::ValueTree and converts between
 * enumerations, a plain DTO and the stored numbers and texts. The tests drive the setters, getters
 * and applyDto, while two small helpers reach past that interface to read or plant raw properties
 * in the session node. That separates the two directions: what a write puts in the tree, and how a
 * read interprets whatever is there. The last tests cover the two kinds of notification, the
 * onChange callback and the tree's own listeners, which follow different rules.
 */
#include "Model/ProjectSettings.h"

#include <gtest/gtest.h>

namespace
{
const juce::Identifier sessionConfigType ("SESSION_CONFIG");
const juce::Identifier projectInfoType ("PROJECT_INFO");

// Returns the raw property, so a test sees the stored number or text before a getter maps it onto
// an enumeration. A property that is not there comes back as a void var.
juce::var stored (ProjectSettings& settings, const char* property)
{
    return settings.getRoot().getChildWithName (sessionConfigType).getProperty (property);
}

void store (ProjectSettings& settings, const char* property, const juce::var& value)
{
    // A ValueTree is a handle to a shared node, so writing through this temporary changes the
    // settings' own data. The nullptr means that no undo manager records the write.
    settings.getRoot().getChildWithName (sessionConfigType).setProperty (property, value, nullptr);
}

ProjectSettingsDto makeDto()
{
    // The name, format, timecode and frame rate differ from a new object's defaults, so finding
    // them in the tree proves that applyDto wrote them. Sample rate and bit depth equal the
    // defaults here, and the snapping test varies them.
    ProjectSettingsDto dto;
    dto.projectName = "Harbour Scene";
    dto.sessionFormat = ChannelsFormat::FiveOne;
    dto.sampleRate = 48000.0;
    dto.bitDepth = 24;
    dto.sessionStartTimecode = "01:00:00:00";
    dto.frameRate = 25.0f;
    return dto;
}

struct PropertyCounter : juce::ValueTree::Listener
{
    int changes = 0;
    // A ValueTree listener also hears about changes in child nodes, so one counter on the root
    // covers both the session and the project nodes.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
};
} // namespace

TEST (ProjectSettings, NewSettingsHoldTheDefaultsInTheirTree)
{
    ProjectSettings settings;
    EXPECT_EQ (settings.getSessionFormat(), ChannelsFormat::Stereo);
    EXPECT_EQ (settings.getSampleRate(), ProjectSettings::SampleRate::Rate48000);
    EXPECT_EQ (settings.getBitDepth(), ProjectSettings::BitDepth::Bits24);
    EXPECT_EQ (settings.getSessionStartTimecode(), "00:00:00:00");
    EXPECT_EQ (settings.getFrameRate(), ProjectSettings::FrameRate::Fps24);
    EXPECT_EQ (settings.getProjectName(), "Brindlemoor Project");

    const auto& root = settings.getRoot();
    EXPECT_TRUE (root.hasType ("PROJECT_SETTINGS"));
    ASSERT_EQ (root.getNumChildren(), 2);
    EXPECT_TRUE (root.getChild (0).hasType (sessionConfigType));
    EXPECT_TRUE (root.getChild (1).hasType (projectInfoType));

    const auto config = root.getChild (0);
    // Properties are indexed in the order they were first set, so this pins the order in which a
    // new object fills its session node.
    const juce::Identifier order[] = {"sessionFormat", "sampleRate", "bitDepth", "sessionStartTimecode", "frameRate"};
    ASSERT_EQ (config.getNumProperties(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (config.getPropertyName (i), order[i]);
    EXPECT_EQ (config["sessionFormat"].toString(), "Stereo");
    // The type is checked apart from the value because the cast on the next line would also turn
    // an int 48000 into 48000.0.
    EXPECT_TRUE (config["sampleRate"].isDouble());
    EXPECT_EQ ((double) config["sampleRate"], 48000.0);
    EXPECT_TRUE (config["bitDepth"].isInt());
    EXPECT_EQ ((int) config["bitDepth"], 24);
    EXPECT_TRUE (config["frameRate"].isDouble());
    EXPECT_EQ ((double) config["frameRate"], 24.0);
    EXPECT_EQ (root.getChild (1)["projectName"].toString(), "Brindlemoor Project");
}

TEST (ProjectSettings, SettersStoreTheTableValuesAndFallBackOutsideTheEnumerations)
{
    ProjectSettings settings;

    // The expected film rates are the float values 23.976f and 29.97f widened to double, so the
    // exact comparison holds; the double literal 23.976 would not match. The cast 7 comes right
    // after Fps2997, so reading 24.0 shows that an out-of-range choice is written as the default
    // and not ignored.
    const std::pair<ProjectSettings::FrameRate, double> frameRates[] = {
        {ProjectSettings::FrameRate::Fps23976, 23.97599983215332},
        {ProjectSettings::FrameRate::Fps24, 24.0},
        {ProjectSettings::FrameRate::Fps25, 25.0},
        {ProjectSettings::FrameRate::Fps2997, 29.969999313354492},
        {(ProjectSettings::FrameRate) 7, 24.0},
        {(ProjectSettings::FrameRate) -1, 24.0},
    };
    for (const auto& [rate, expected] : frameRates)
    {
        settings.setFrameRate (rate);
        EXPECT_EQ ((double) stored (settings, "frameRate"), expected) << (int) rate;
    }

    const std::pair<ProjectSettings::BitDepth, int> bitDepths[] = {
        {ProjectSettings::BitDepth::Bits16, 16}, {ProjectSettings::BitDepth::Bits24, 24},
        {ProjectSettings::BitDepth::Bits32, 32}, {ProjectSettings::BitDepth::Bits64, 64},
        {(ProjectSettings::BitDepth) -1, 24},    {(ProjectSettings::BitDepth) 4, 24},
    };
    for (const auto& [depth, expected] : bitDepths)
    {
        settings.setBitDepth (depth);
        EXPECT_EQ ((int) stored (settings, "bitDepth"), expected) << (int) depth;
        // Where 24 is expected, the input was either Bits24 or an out-of-range cast, and both must
        // read back as Bits24. The other depths must come back unchanged.
        EXPECT_EQ (settings.getBitDepth(), expected == 24 ? ProjectSettings::BitDepth::Bits24 : depth);
    }

    const std::pair<ProjectSettings::SampleRate, double> sampleRates[] = {
        {ProjectSettings::SampleRate::Rate44100, 44100.0},
        {ProjectSettings::SampleRate::Rate48000, 48000.0},
        {(ProjectSettings::SampleRate) 5, 48000.0},
        {(ProjectSettings::SampleRate) -1, 48000.0},
    };
    for (const auto& [rate, expected] : sampleRates)
    {
        settings.setSampleRate (rate);
        EXPECT_EQ ((double) stored (settings, "sampleRate"), expected) << (int) rate;
    }

    settings.setSessionFormat (ChannelsFormat::Mono);
    EXPECT_EQ (stored (settings, "sessionFormat").toString(), "Mono");
    settings.setSessionFormat (ChannelsFormat::SevenOne);
    EXPECT_EQ (stored (settings, "sessionFormat").toString(), "SevenOne");
    EXPECT_EQ (settings.getSessionFormat(), ChannelsFormat::SevenOne);
    // An unknown format is written as Mono, while an unknown text is read as Stereo, so the
    // fallback depends on the direction.
    settings.setSessionFormat ((ChannelsFormat) 9);
    EXPECT_EQ (stored (settings, "sessionFormat").toString(), "Mono");

    // The timecode is plain text to the setter: nothing is parsed, normalised or rejected, and
    // even an empty string is kept.
    for (const auto* text : {"no digits here", "", "10:00:00:00", "garbage:12"})
    {
        settings.setSessionStartTimecode (text);
        EXPECT_EQ (settings.getSessionStartTimecode(), text);
    }
}

TEST (ProjectSettings, GettersMapStoredValuesOntoTheEnumerations)
{
    ProjectSettings settings;

    // Reading goes by bands, not by the nearest rate: 24.99 still gives Fps24, and 28.9 gives
    // Fps25 although 29.97 is closer. Values beyond either end take the outermost rate, as 0.0 and
    // 60.0 show.
    const std::pair<double, ProjectSettings::FrameRate> frameRates[] = {
        {0.0, ProjectSettings::FrameRate::Fps23976},   {23.976, ProjectSettings::FrameRate::Fps23976},
        {23.99, ProjectSettings::FrameRate::Fps23976}, {24.0, ProjectSettings::FrameRate::Fps24},
        {24.99, ProjectSettings::FrameRate::Fps24},    {25.0, ProjectSettings::FrameRate::Fps25},
        {28.9, ProjectSettings::FrameRate::Fps25},     {29.0, ProjectSettings::FrameRate::Fps2997},
        {29.97, ProjectSettings::FrameRate::Fps2997},  {60.0, ProjectSettings::FrameRate::Fps2997},
    };
    for (const auto& [value, expected] : frameRates)
    {
        store (settings, "frameRate", value);
        EXPECT_EQ (settings.getFrameRate(), expected) << value;
    }

    // Depths need an exact match and otherwise become Bits24, so 8 does not move to the nearer 16.
    const std::pair<int, ProjectSettings::BitDepth> bitDepths[] = {
        {16, ProjectSettings::BitDepth::Bits16}, {20, ProjectSettings::BitDepth::Bits24},
        {24, ProjectSettings::BitDepth::Bits24}, {32, ProjectSettings::BitDepth::Bits32},
        {64, ProjectSettings::BitDepth::Bits64}, {8, ProjectSettings::BitDepth::Bits24},
    };
    for (const auto& [value, expected] : bitDepths)
    {
        store (settings, "bitDepth", value);
        EXPECT_EQ (settings.getBitDepth(), expected) << value;
    }

    // 44100 is the inclusive upper edge of the lower band; half a hertz more already reads as
    // Rate48000.
    const std::pair<double, ProjectSettings::SampleRate> sampleRates[] = {
        {22050.0, ProjectSettings::SampleRate::Rate44100},
        {44100.0, ProjectSettings::SampleRate::Rate44100},
        {44100.5, ProjectSettings::SampleRate::Rate48000},
        {96000.0, ProjectSettings::SampleRate::Rate48000},
    };
    for (const auto& [value, expected] : sampleRates)
    {
        store (settings, "sampleRate", value);
        EXPECT_EQ (settings.getSampleRate(), expected) << value;
    }

    store (settings, "sessionFormat", "Surround");
    EXPECT_EQ (settings.getSessionFormat(), ChannelsFormat::Stereo);
    store (settings, "sessionFormat", "stereo");
    EXPECT_EQ (settings.getSessionFormat(), ChannelsFormat::Stereo);
    store (settings, "sessionFormat", "Quad");
    EXPECT_EQ (settings.getSessionFormat(), ChannelsFormat::Quad);

    // Absent values read as the lowest choice, not as the constructor's defaults.
    auto config = settings.getRoot().getChildWithName (sessionConfigType);
    // This handle shares its node with the settings, so the getters below see the properties
    // vanish.
    config.removeAllProperties (nullptr);
    EXPECT_EQ (settings.getSampleRate(), ProjectSettings::SampleRate::Rate44100);
    EXPECT_EQ (settings.getFrameRate(), ProjectSettings::FrameRate::Fps23976);
    // A missing number converts to 0, which falls in the lowest band for both rates. Bit depth has
    // no bands, so 0 matches nothing and gives Bits24, not Bits16.
    EXPECT_EQ (settings.getBitDepth(), ProjectSettings::BitDepth::Bits24);
    EXPECT_EQ (settings.getSessionFormat(), ChannelsFormat::Stereo);
}

TEST (ProjectSettings, ApplyDtoCopiesEveryField)
{
    ProjectSettings settings;
    settings.applyDto (makeDto());

    EXPECT_EQ (settings.getProjectName(), "Harbour Scene");
    EXPECT_EQ (settings.getSessionFormat(), ChannelsFormat::FiveOne);
    EXPECT_EQ ((double) stored (settings, "sampleRate"), 48000.0);
    EXPECT_EQ ((int) stored (settings, "bitDepth"), 24);
    EXPECT_EQ (settings.getSessionStartTimecode(), "01:00:00:00");
    EXPECT_EQ ((double) stored (settings, "frameRate"), 25.0);
}

TEST (ProjectSettings, ApplyDtoSnapsRatesAndDepthsOntoSupportedValues)
{
    struct Case
    {
        double sampleRate;
        double expectedSampleRate;
    };
    for (const auto& c : {Case {96000.0, 48000.0}, Case {22050.0, 44100.0}, Case {44100.0, 44100.0},
                          Case {48000.0, 48000.0}, Case {0.0, 44100.0}})
    {
        // A fresh object for each case keeps an earlier result from passing for this one.
        ProjectSettings settings;
        auto dto = makeDto();
        dto.sampleRate = c.sampleRate;
        settings.applyDto (dto);
        EXPECT_EQ ((double) stored (settings, "sampleRate"), c.expectedSampleRate) << c.sampleRate;
    }

    // The first element names std::pair so that the list's element type can be deduced; the bare
    // braces after it convert to that type.
    for (const auto& [depth, expected] :
         {std::pair {8, 24}, {24, 24}, {16, 16}, {32, 32}, {64, 64}, {20, 24}, {-1, 24}})
    {
        ProjectSettings settings;
        auto dto = makeDto();
        dto.bitDepth = depth;
        settings.applyDto (dto);
        EXPECT_EQ ((int) stored (settings, "bitDepth"), expected) << depth;
    }

    // The film rates are stored as their single-precision values, widened.
    for (const auto& [rate, expected] : {std::pair {30.0f, 29.969999313354492},
                                         {29.97f, 29.969999313354492},
                                         {29.0f, 29.969999313354492},
                                         {28.9f, 25.0},
                                         {25.0f, 25.0},
                                         {24.5f, 24.0},
                                         {24.0f, 24.0},
                                         {23.98f, 23.97599983215332},
                                         {0.0f, 23.97599983215332}})
    {
        ProjectSettings settings;
        auto dto = makeDto();
        dto.frameRate = rate;
        settings.applyDto (dto);
        // The bands match those of the getter: 28.9f is stored as 25.0, and 23.98f, being below
        // 24, as the 23.976 rate.
        EXPECT_EQ ((double) stored (settings, "frameRate"), expected) << rate;
    }
}

TEST (ProjectSettings, ApplyDtoKeepsTextsAsTypedAndWritesMonoForUnknownFormats)
{
    ProjectSettings settings;
    auto dto = makeDto();
    dto.sessionStartTimecode = "no digits";
    // An empty name is a valid value and does not bring back the default project name.
    dto.projectName = "";
    dto.sessionFormat = (ChannelsFormat) 0;
    settings.applyDto (dto);
    EXPECT_EQ (settings.getSessionStartTimecode(), "no digits");
    EXPECT_EQ (settings.getProjectName(), "");
    EXPECT_EQ (stored (settings, "sessionFormat").toString(), "Mono");
}

TEST (ProjectSettings, OnlyApplyDtoAndSetProjectNameCallTheChangeCallback)
{
    ProjectSettings settings;
    int calls = 0;
    settings.onChange = [&] { ++calls; };

    // Each of these five values differs from its default, so the zero count below is not due to
    // writes that changed nothing.
    settings.setFrameRate (ProjectSettings::FrameRate::Fps25);
    settings.setSampleRate (ProjectSettings::SampleRate::Rate44100);
    settings.setBitDepth (ProjectSettings::BitDepth::Bits32);
    settings.setSessionFormat (ChannelsFormat::Quad);
    settings.setSessionStartTimecode ("01:00:00:00");
    EXPECT_EQ (calls, 0);

    settings.setProjectName ("Reel 2");
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (settings.getProjectName(), "Reel 2");

    // Called even when nothing changed: it reports the operation, not a difference.
    settings.setProjectName ("Reel 2");
    EXPECT_EQ (calls, 2);

    settings.applyDto (makeDto());
    // One call for the whole DTO, although it replaces the project name too, which on its own
    // would also trigger a call.
    EXPECT_EQ (calls, 3);

    // With onChange left unset, both operations must still complete.
    ProjectSettings withoutCallback;
    withoutCallback.setProjectName ("No callback");
    withoutCallback.applyDto (makeDto());
    EXPECT_EQ (withoutCallback.getProjectName(), "Harbour Scene");
}

TEST (ProjectSettings, WritesNotifyTreeListenersOnlyOnChange)
{
    ProjectSettings settings;
    PropertyCounter counter;
    // JUCE keeps listeners on the ValueTree object they were added to, not on the shared node. The
    // counter therefore depends on getRoot returning the settings' own tree and not a copy.
    settings.getRoot().addListener (&counter);

    settings.setFrameRate (ProjectSettings::FrameRate::Fps24); // already 24
    settings.setSessionFormat (ChannelsFormat::Stereo);        // already Stereo
    EXPECT_EQ (counter.changes, 0);

    settings.setFrameRate (ProjectSettings::FrameRate::Fps2997);
    settings.setProjectName ("Changed");
    // One change comes from the session node and one from the project node, both heard at the
    // root.
    EXPECT_EQ (counter.changes, 2);

    // The counter is destroyed before the settings, so it has to be detached first or the tree
    // would keep a dangling pointer.
    settings.getRoot().removeListener (&counter);
}
