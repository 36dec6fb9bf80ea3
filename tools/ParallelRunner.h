#pragma once

#include "OfflineOptions.h"

#include <juce_core/juce_core.h>

/** Runs a batch with several inputs analysed at once, each by a process of its own (this program
    again, given that one input): separate processes share nothing, so the batch scales with the
    cores and one input's failure stays its own. The report lines are written in the inputs'
    order as soon as every earlier input is done; messages pass straight to standard error.

    Threads: the main thread.
*/
class ParallelRunner
{
public:
    explicit ParallelRunner (const OfflineOptions& optionsToUse);

    /** Analyses every input; returns the batch's exit status, or ends the process as an
        interruption does. */
    int Run();

private:
    struct Child;

    bool Start (int input, Child& child) const;
    void ShowProgress (int done) const;

    const OfflineOptions& options;
    juce::File program;
};
