#include "ParallelRunner.h"

#include "AnalysisReport.h"
#include "Interruption.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

/** A process analysing one input, and what it has written so far. */
struct ParallelRunner::Child
{
    int input = -1;
    pid_t pid = 0;
    int output = -1;
    std::string text;
    bool finished = false;
    int status = 0;
};

namespace
{
/** Why a child left no report: it never started (pid 0), or how its process ended. */
juce::String WhyItFailed (pid_t pid, int status)
{
    if (pid == 0)
        return "cannot start a process for it";

    if (WIFSIGNALED (status))
        return "its process ended on signal " + juce::String (WTERMSIG (status));

    return "its process ended with status " + juce::String (WEXITSTATUS (status)) + " and no report";
}
} // namespace

ParallelRunner::ParallelRunner (const OfflineOptions& optionsToUse)
    : options (optionsToUse)
    , program (juce::File::getSpecialLocation (juce::File::currentExecutableFile))
{
}

bool ParallelRunner::Start (int input, Child& child) const
{
    int fds[2];
    if (pipe (fds) != 0)
        return false;

    std::vector<std::string> args { program.getFullPathName().toStdString() };
    for (const auto& arg : options.ArgumentsFor (options.inputs[input]))
        args.push_back (arg.toStdString());

    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
    posix_spawn_file_actions_addclose (&actions, fds[0]);
    posix_spawn_file_actions_addclose (&actions, fds[1]);
    const bool started = posix_spawn (&child.pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    close (fds[1]);

    child.input = input;
    child.output = fds[0];
    fcntl (child.output, F_SETFD, FD_CLOEXEC);

    if (! started)
        close (child.output);

    return started;
}

void ParallelRunner::ShowProgress (int done) const
{
    if (options.quiet || isatty (fileno (stderr)) == 0)
        return;

    std::fprintf (stderr, "\r%d of %d inputs analysed", done, options.inputs.size());
    if (done == options.inputs.size())
        std::fprintf (stderr, "\n");
    std::fflush (stderr);
}

int ParallelRunner::Run()
{
    const int count = options.inputs.size();
    std::vector<Child> children ((size_t) count);
    int started = 0, nextToPrint = 0, running = 0, status = OfflineOptions::exitAnalysed;

    while (nextToPrint < count)
    {
        // Start inputs while cores are free; an interruption starts nothing more.
        while (! Interruption::Requested() && running < options.jobs && started < count)
        {
            auto& child = children[(size_t) started];
            if (Start (started, child))
            {
                ++running;
            }
            else
            {
                std::fprintf (stderr, "zelto-snapshot: %s: cannot start a process for it\n",
                              options.inputs[started].toRawUTF8());
                child.pid = 0;
                child.finished = true;
                child.status = OfflineOptions::exitFailed;
            }
            ++started;
        }

        if (Interruption::Requested())
        {
            // Each child removes its own temporary files when it is told to stop.
            for (auto& child : children)
                if (child.pid != 0 && ! child.finished)
                    kill (child.pid, SIGTERM);
        }

        // Collect what the running ones write, until one of them ends.
        std::vector<pollfd> polls;
        std::vector<Child*> polled;
        for (auto& child : children)
        {
            if (child.pid != 0 && ! child.finished)
            {
                polls.push_back ({ child.output, POLLIN, 0 });
                polled.push_back (&child);
            }
        }

        if (! polls.empty() && poll (polls.data(), polls.size(), 200) < 0 && errno != EINTR)
            break;

        for (size_t i = 0; i < polls.size(); ++i)
        {
            if ((polls[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;

            auto& child = *polled[i];
            char buffer[65536];
            const auto n = read (child.output, buffer, sizeof (buffer));

            if (n > 0)
            {
                child.text.append (buffer, (size_t) n);
                continue;
            }

            close (child.output);
            waitpid (child.pid, &child.status, 0);
            child.finished = true;
            --running;
        }

        // Everything finished in the inputs' order, as it is ready.
        while (nextToPrint < count && (children[(size_t) nextToPrint].finished || nextToPrint >= started))
        {
            auto& child = children[(size_t) nextToPrint];
            if (! child.finished)
                break;

            const int code =
                WIFEXITED (child.status) ? WEXITSTATUS (child.status) : OfflineOptions::exitFailed;

            // A process that could not start or ended without its line still leaves one.
            if (options.report && child.text.empty() && ! Interruption::Requested())
                child.text = (AnalysisReport::Failure (options.inputs[nextToPrint],
                                                       WhyItFailed (child.pid, child.status))
                                  .ToJson()
                              + "\n")
                                 .toStdString();

            std::fwrite (child.text.data(), 1, child.text.size(), stdout);
            std::fflush (stdout);
            if (code == OfflineOptions::exitTruncated && status == OfflineOptions::exitAnalysed)
                status = code;
            else if (code != OfflineOptions::exitAnalysed && code != OfflineOptions::exitTruncated)
                status = OfflineOptions::exitFailed;

            ++nextToPrint;
            ShowProgress (nextToPrint);
        }

        if (Interruption::Requested() && running == 0)
            Interruption::EndAsSignalled();
    }

    return status;
}
