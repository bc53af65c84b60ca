#pragma once

#include "Model/ChannelsFormat.h"

#include <juce_core/juce_core.h>

#include <memory>

class Pan;
class Track;

/** One send of a track to another track (an aux bus track in practice), owned by the
    sending track. A send is identified by its destination: its level is the sending
    track's parameter "native.send." + destination id + ".volume", and a track has at
    most one send per destination. It refers to its destination weakly, so a deleted
    destination leaves the send dangling rather than alive.

    Message thread only.
*/
class Send
{
public:
    /** A new send to the destination, which it keeps only weakly. The id is reserved;
        callers pass an empty text. */
    static std::unique_ptr<Send> create (const std::shared_ptr<Track>& destination, const juce::String& id);

    ~Send();

    /** The reserved id given to create. */
    const juce::String& getId() const noexcept { return id; }
    /** Always Mono. */
    ChannelsFormat getFormat() const noexcept { return format; }
    /** The receiving track; empty once it has been destroyed. */
    const std::weak_ptr<Track>& getDestination() const noexcept { return destination; }

private:
    //==============================================================================
    Send (const std::shared_ptr<Track>& destination, const juce::String& id);

    juce::String id;
    ChannelsFormat format = ChannelsFormat::Mono;
    std::weak_ptr<Track> destination;
    std::unique_ptr<Pan> pan;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Send)
};
