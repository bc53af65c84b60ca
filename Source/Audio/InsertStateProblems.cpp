/*
 * Turns the inserts that fell back to default settings into a title and a message for the user. A
 * single problem gets its own sentence, several get a capped list, and both take their wording
 * from nameInsert and pluginStateTransfer.
 */
#include "Audio/InsertStateProblems.h"

#include "Audio/PluginStateTransfer.h"
#include "Model/Edit.h"
#include "Model/NamedList.h"
#include "Model/Track.h"

namespace
{
namespace insertStateText
{
constexpr int longestName = 40;

// The limit applies to plug-in and track name separately. Without a plug-in name the text says "A
// plug-in"; when the edit has no such track, its id stands in.
juce::String nameInsert (const InsertStateProblem& problem, const Edit& edit)
{
    const auto track = TrackLookup::findTrackById (edit, problem.trackId);
    const auto plugin = problem.pluginName.isNotEmpty() ? problem.pluginName : juce::String ("A plug-in");
    return namedlist::shortenedInTheMiddle (plugin, longestName) + " on \""
           + namedlist::shortenedInTheMiddle (track != nullptr ? track->getName() : problem.trackId, longestName)
           + "\"";
}
} // namespace insertStateText
} // namespace

juce::String insertStateProblems::getTitle (const std::vector<InsertStateProblem>& problems)
{
    return problems.empty() ? juce::String() : juce::String ("Plug-in settings not restored");
}

juce::String insertStateProblems::describe (const std::vector<InsertStateProblem>& problems, const Edit& edit)
{
    using namespace insertStateText;
    if (problems.empty())
        return {};

    if (problems.size() == 1)
        return nameInsert (problems.front(), edit) + " opens at its default settings: "
               + pluginStateTransfer::describe (problems.front().problem)
               + ". Saving the project keeps its defaults.";

    // With five problems the loop stops after three names, yet join and the opening count still
    // receive five.
    juce::StringArray named;
    for (const auto& problem : problems)
    {
        if (named.size() == namedInserts)
            break;
        named.add (nameInsert (problem, edit) + " (" + pluginStateTransfer::describe (problem.problem) + ")");
    }
    return juce::String ((int) problems.size()) + " plug-ins open at their default settings: "
           + namedlist::join (named, (int) problems.size()) + ". Saving the project keeps their defaults.";
}
