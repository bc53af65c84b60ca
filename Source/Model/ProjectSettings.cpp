/*
 * Keeps a project's settings as properties of two child trees under one root, turning each
 * enumeration into a number or token on writing and back on reading. The trees are shared handles,
 * so a write through a child handle also shows under the root. Reads of an enumeration fall back
 * to a supported value when the stored one is absent or unknown. The change callback runs after
 * the name is set or a whole set of new-project choices is applied; the other setters leave it
 * alone.
 */
#include "Model/ProjectSettings.h"

namespace
{
const juce::Identifier projectSettingsType ("PROJECT_SETTINGS");
const juce::Identifier sessionConfigType ("SESSION_CONFIG");
const juce::Identifier projectInfoType ("PROJECT_INFO");

const juce::Identifier sessionFormatId ("sessionFormat");
const juce::Identifier sampleRateId ("sampleRate");
const juce::Identifier bitDepthId ("bitDepth");
const juce::Identifier sessionStartTimecodeId ("sessionStartTimecode");
const juce::Identifier frameRateId ("frameRate");
const juce::Identifier projectNameId ("projectName");

// The film rates are kept as the single-precision values the rest of the
// system computes with, widened to double, so stored and computed rates compare equal.
constexpr double kFps23976 = (double) 23.976f;
constexpr double kFps2997 = (double) 29.97f;

double frameRateValue (ProjectSettings::FrameRate rate)
{
    switch (rate)
    {
        case ProjectSettings::FrameRate::Fps23976:
            return kFps23976;
        case ProjectSettings::FrameRate::Fps24:
            return 24.0;
        case ProjectSettings::FrameRate::Fps25:
            return 25.0;
        case ProjectSettings::FrameRate::Fps2997:
            return kFps2997;
    }
    // Reached only by a value cast from outside the enumeration.
    return 24.0;
}
} // namespace

double ProjectSettings::hertzOf (SampleRate rate)
{
    return rate == SampleRate::Rate44100 ? 44100.0 : 48000.0;
}

juce::String ProjectSettings::describeRate (double hertz)
{
    // Three decimals give 44100 as "44.100" and 48000 as "48.000". Zeros go first, then a point
    // left bare, so these end as "44.1" and "48". Trimming the point first would leave "48.".
    auto text = juce::String (hertz / 1000.0, 3);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text + " kHz";
}

int ProjectSettings::bitsOf (BitDepth depth)
{
    switch (depth)
    {
        case BitDepth::Bits16:
            return 16;
        case BitDepth::Bits32:
            return 32;
        case BitDepth::Bits64:
            return 64;
        case BitDepth::Bits24:
            // Leaves the switch to share the fallback return with values outside the enumeration.
            break;
    }
    return 24;
}

double ProjectSettings::framesPerSecond (FrameRate rate)
{
    return frameRateValue (rate);
}

ProjectSettings::FrameRate ProjectSettings::frameRateFor (float fps)
{
    // The bounds are exclusive and tested upwards, so 24.0 itself is Fps24 and 28.9 is still
    // Fps25. Anything from 29 up, such as 30, becomes Fps2997, and so does NaN, which fails every
    // comparison.
    if (fps < 24.0f)
        return FrameRate::Fps23976;
    if (fps < 25.0f)
        return FrameRate::Fps24;
    if (fps < 29.0f)
        return FrameRate::Fps25;
    return FrameRate::Fps2997;
}

ProjectSettings::ProjectSettings()
    : root (projectSettingsType), sessionConfig (sessionConfigType), projectInfo (projectInfoType)
{
    sessionConfig.setProperty (sessionFormatId, ChannelsFormatToToken (ChannelsFormat::Stereo), nullptr);
    sessionConfig.setProperty (sampleRateId, 48000.0, nullptr);
    sessionConfig.setProperty (bitDepthId, 24, nullptr);
    sessionConfig.setProperty (sessionStartTimecodeId, "00:00:00:00", nullptr);
    sessionConfig.setProperty (frameRateId, 24.0, nullptr);
    projectInfo.setProperty (projectNameId, "Brindlemoor Project", nullptr);

    // Appending shares the child trees rather than copying them, so the member handles keep
    // writing to what hangs under the root.
    root.appendChild (sessionConfig, nullptr);
    root.appendChild (projectInfo, nullptr);
}

ProjectSettings::~ProjectSettings() = default;

void ProjectSettings::setSessionFormat (ChannelsFormat format)
{
    sessionConfig.setProperty (sessionFormatId, ChannelsFormatToToken (format), nullptr);
}

ChannelsFormat ProjectSettings::getSessionFormat() const
{
    return ChannelsFormatFromToken (sessionConfig.getProperty (sessionFormatId).toString())
        .value_or (ChannelsFormat::Stereo);
}

void ProjectSettings::setSampleRate (SampleRate rate)
{
    sessionConfig.setProperty (sampleRateId, hertzOf (rate), nullptr);
}

ProjectSettings::SampleRate ProjectSettings::getSampleRate() const
{
    // An absent rate reads as 0.0 and so lands on the 44100 side.
    const auto stored = (double) sessionConfig.getProperty (sampleRateId, 0.0);
    return stored <= 44100.0 ? SampleRate::Rate44100 : SampleRate::Rate48000;
}

void ProjectSettings::setBitDepth (BitDepth depth)
{
    sessionConfig.setProperty (bitDepthId, bitsOf (depth), nullptr);
}

ProjectSettings::BitDepth ProjectSettings::getBitDepth() const
{
    switch ((int) sessionConfig.getProperty (bitDepthId, 0))
    {
        case 16:
            return BitDepth::Bits16;
        case 32:
            return BitDepth::Bits32;
        case 64:
            return BitDepth::Bits64;
        default:
            return BitDepth::Bits24;
    }
}

void ProjectSettings::setSessionStartTimecode (const juce::String& timecode)
{
    sessionConfig.setProperty (sessionStartTimecodeId, timecode, nullptr);
}

juce::String ProjectSettings::getSessionStartTimecode() const
{
    return sessionConfig.getProperty (sessionStartTimecodeId).toString();
}

void ProjectSettings::setFrameRate (FrameRate rate)
{
    sessionConfig.setProperty (frameRateId, frameRateValue (rate), nullptr);
}

ProjectSettings::FrameRate ProjectSettings::getFrameRate() const
{
    // Narrowing restores the exact single-precision value that was widened for storage, so 23.976
    // and 29.97 return to their own cases.
    return frameRateFor ((float) (double) sessionConfig.getProperty (frameRateId, 0.0));
}

void ProjectSettings::setProjectName (const juce::String& name)
{
    projectInfo.setProperty (projectNameId, name, nullptr);
    // Calling an empty std::function throws, hence the test.
    if (onChange)
        onChange();
}

juce::String ProjectSettings::getProjectName() const
{
    return projectInfo.getProperty (projectNameId).toString();
}

void ProjectSettings::applyDto (const ProjectSettingsDto& dto)
{
    setSessionFormat (dto.sessionFormat);
    // A rate between the two goes up: 44100.5 is stored as 48000.
    sessionConfig.setProperty (sampleRateId, dto.sampleRate <= 44100.0 ? 44100.0 : 48000.0, nullptr);

    // A depth of 24 needs no test here, since the fallback below is 24 as well.
    const bool supportedDepth = dto.bitDepth == 16 || dto.bitDepth == 32 || dto.bitDepth == 64;
    sessionConfig.setProperty (bitDepthId, supportedDepth ? dto.bitDepth : 24, nullptr);

    sessionConfig.setProperty (sessionStartTimecodeId, dto.sessionStartTimecode, nullptr);

    // Going through the enumeration stores the exact value setFrameRate would: 30 is stored as
    // 29.97 in single precision.
    sessionConfig.setProperty (frameRateId, frameRateValue (frameRateFor (dto.frameRate)), nullptr);

    // Written directly instead of through setProjectName, so that onChange runs once, with every
    // setting already in place.
    projectInfo.setProperty (projectNameId, dto.projectName, nullptr);
    if (onChange)
        onChange();
}
