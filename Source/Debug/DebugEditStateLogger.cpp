/*
 * Turns value tree callbacks into log lines. Each callback names its event, chooses the node to
 * report and adds its details; logEvent joins these with the path found by walking up the parents.
 * Listening lasts from constructor to destructor and is tied to the tree member, so that member
 * must stay in place meanwhile. The constructor does not consult isEnabled(), so that check is
 * left to the creator.
 */
#include "Debug/DebugEditStateLogger.h"

#include <cstdlib>

namespace debugEditStateDetail
{
bool isTruthyEnvValue (const juce::String& value)
{
    const auto word = value.trim().toLowerCase();
    return word == "1" || word == "true" || word == "yes" || word == "on";
}
} // namespace debugEditStateDetail

namespace
{
/** The value in double quotes, keeping a quote it already starts or ends with. */
juce::String quoted (const juce::String& text)
{
    // Each end is checked separately: a" becomes "a", and empty text becomes a pair of quotes.
    juce::String result;
    if (! text.startsWithChar ('"'))
        result << '"';
    result << text;
    if (! text.endsWithChar ('"'))
        result << '"';
    return result;
}
} // namespace

bool DebugEditStateLogger::isEnabled()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const bool enabled = []
    {
        const char* raw = std::getenv ("DEBUG_EDIT_STATE");
        // getenv returns null for an unset variable, and the test keeps that null from reaching
        // fromUTF8.
        return raw != nullptr && debugEditStateDetail::isTruthyEnvValue (juce::String::fromUTF8 (raw));
    }();
    return enabled;
}

DebugEditStateLogger::DebugEditStateLogger (juce::ValueTree treeToLog) : tree (std::move (treeToLog))
{
    // Tests the member, since treeToLog has already been moved from.
    if (tree.isValid())
        tree.addListener (this);
}

DebugEditStateLogger::~DebugEditStateLogger()
{
    if (tree.isValid())
        tree.removeListener (this);
}

void DebugEditStateLogger::logEvent (const juce::String& event, const juce::ValueTree& changed,
                                     const juce::String& details) const
{
    juce::Logger::writeToLog ("[EditState] event=" + event + " type=" + changed.getType().toString() +
                              " path=" + buildTreePath (changed) + " " + details);
}

juce::String DebugEditStateLogger::buildTreePath (const juce::ValueTree& node) const
{
    if (! node.isValid())
        return "<invalid>";

    juce::StringArray types;
    // Inserting at index 0 reverses the upward walk, so a CLIP inside a TRACK inside an EDIT reads
    // EDIT/TRACK/CLIP.
    for (auto t = node; t.isValid(); t = t.getParent())
        types.insert (0, t.getType().toString());
    return types.joinIntoString ("/");
}

void DebugEditStateLogger::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // Removing a property also arrives here; it then reads back as void and is logged as an empty
    // pair of quotes.
    logEvent ("propertyChanged", changed,
              "property=" + property.toString() + " value=" + quoted (changed.getProperty (property).toString()));
}

void DebugEditStateLogger::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    logEvent ("childAdded", child, "parentPath=" + buildTreePath (parent));
}

void DebugEditStateLogger::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    // The child is already detached, so its own path starts at itself and the former parent has to
    // be logged separately.
    logEvent ("childRemoved", child, "formerParentPath=" + buildTreePath (parent) + " index=" + juce::String (index));
}

void DebugEditStateLogger::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    logEvent ("childOrderChanged", parent,
              "oldIndex=" + juce::String (oldIndex) + " newIndex=" + juce::String (newIndex));
}

void DebugEditStateLogger::valueTreeParentChanged (juce::ValueTree& changed)
{
    // A tree that has just lost its parent logs parentPath=<invalid>.
    logEvent ("parentChanged", changed, "parentPath=" + buildTreePath (changed.getParent()));
}
