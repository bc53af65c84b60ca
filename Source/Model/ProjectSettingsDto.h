#pragma once

#include "Model/ChannelsFormat.h"

#include <juce_core/juce_core.h>

#include <optional>

// The settings chosen for a new project, made by the new-project panel and
// copied into the edit's project settings with ProjectSettings::applyDto.
// Plain value; message thread.

struct ProjectSettingsDto
{
    juce::String projectName;
    ChannelsFormat sessionFormat = ChannelsFormat::Stereo;
    double sampleRate = 48000.0;                       ///< 44100 or below chooses 44100, anything above 48000
    int bitDepth = 24;                                 ///< 16, 24, 32 or 64; other values become 24
    juce::String sessionStartTimecode = "00:00:00:00"; ///< stored as typed
    float frameRate = 24.0f;                           ///< mapped onto 23.976, 24, 25 or 29.97
    std::optional<juce::File> templateFile;            ///< a session template to start from, when chosen
    juce::File projectDirectory;                       ///< where the project folder is created
};
