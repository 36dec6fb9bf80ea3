#include "Interruption.h"

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t received = 0;

void Note (int signal) { received = signal; }
} // namespace

void Interruption::Install()
{
    struct sigaction action
    {
    };
    action.sa_handler = Note;
    sigemptyset (&action.sa_mask);

    for (const int signal : { SIGINT, SIGTERM })
        sigaction (signal, &action, nullptr);
}

bool Interruption::Requested() { return received != 0; }

void Interruption::EndAsSignalled()
{
    const int signal = received;
    std::fflush (stdout);
    std::signal (signal, SIG_DFL);
    std::raise (signal);
    _exit (128 + signal);
}
