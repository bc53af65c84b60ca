/*
 * Builds sends; constructor and destructor are defined here because owning a Pan through
 * unique_ptr needs its complete type.
 */
#include "Model/Send.h"

#include "Model/Pan.h"

std::unique_ptr<Send> Send::create (const std::shared_ptr<Track>& destination, const juce::String& id)
{
    return std::unique_ptr<Send> (new Send (destination, id));
}

Send::Send (const std::shared_ptr<Track>& destinationTrack, const juce::String& sendId)
    : id (sendId), destination (destinationTrack), pan (std::make_unique<Pan>())
{
}

Send::~Send() = default;
