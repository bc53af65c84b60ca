#pragma once

#include <juce_core/juce_core.h>

class Edit;

/** Turns an edit's mounted videos and their shots into the video bucket's JSON value and
    back. */
class VideoRepository
{
public:
    virtual ~VideoRepository() = default;
    virtual juce::var serialize (const Edit& edit, juce::String* error = nullptr) const = 0;
    virtual bool deserialize (const juce::var& value, Edit& edit, juce::String* error = nullptr) const = 0;
};
