#include "DebugTestSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace debugtest
{
juce::String runSelf (const juce::String& gtestFilter, const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string (*e).rfind ("DEBUG_", 0) != 0)
            variables.emplace_back (*e);
    for (const auto& [name, value] : environment)
        variables.push_back (name + "=" + value);

    std::vector<char*> envp;
    for (auto& v : variables)
        envp.push_back (v.data());
    envp.push_back (nullptr);

    std::string self =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    std::string filter = ("--gtest_filter=" + gtestFilter).toStdString();
    std::string noColour = "--gtest_color=no";
    char* argv[] = {self.data(), filter.data(), noColour.data(), nullptr};

    int pipeEnds[2];
    if (::pipe (pipeEnds) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[1]);

    pid_t child = 0;
    const int spawned = posix_spawn (&child, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);
    if (spawned != 0)
    {
        ::close (pipeEnds[0]);
        return {};
    }

    juce::MemoryOutputStream output;
    char buffer[4096];
    for (;;)
    {
        const auto n = ::read (pipeEnds[0], buffer, sizeof (buffer));
        if (n <= 0)
            break;
        output.write (buffer, (size_t) n);
    }
    ::close (pipeEnds[0]);

    int status = 0;
    ::waitpid (child, &status, 0);
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return {};
    return output.toString();
}
} // namespace debugtest
