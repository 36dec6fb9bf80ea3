#pragma once

/** Ctrl-C (SIGINT) and SIGTERM, turned into a flag that the offline tool reads between blocks:
    it then stops, removes its temporary files, leaves the report lines of finished inputs as
    they are and ends as the signal would have ended it.

    Threads: Install and EndAsSignalled on the main thread; Requested on any.
*/
class Interruption
{
public:
    static void Install();

    /** True once a signal has arrived. */
    static bool Requested();

    /** Ends the process by the signal that arrived, with its default action, so that a shell or
        a script sees the tool interrupted (exit status 128 + the signal's number). */
    [[noreturn]] static void EndAsSignalled();
};
