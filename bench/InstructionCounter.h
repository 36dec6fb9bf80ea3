#pragma once

#include <cstdint>
#include <cstring>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

/** The processor's count of retired user-space instructions of the calling thread, where the
    machine lets a process read it: a measure of work that timing noise does not touch.

    Threads: open, read and close it on the thread it counts.
*/
class InstructionCounter
{
public:
    InstructionCounter()
    {
        perf_event_attr attributes;
        std::memset (&attributes, 0, sizeof (attributes));
        attributes.type = PERF_TYPE_HARDWARE;
        attributes.size = sizeof (attributes);
        attributes.config = PERF_COUNT_HW_INSTRUCTIONS;
        attributes.exclude_kernel = 1;
        attributes.exclude_hv = 1;
        descriptor = (int) syscall (SYS_perf_event_open, &attributes, 0, -1, -1, 0);
    }

    ~InstructionCounter()
    {
        if (descriptor >= 0)
            close (descriptor);
    }

    InstructionCounter (const InstructionCounter&) = delete;
    InstructionCounter& operator= (const InstructionCounter&) = delete;

    bool Available() const noexcept { return descriptor >= 0; }

    /** Instructions so far, or 0 where the counter is unavailable. */
    std::uint64_t Read() const noexcept
    {
        std::uint64_t count = 0;

        if (descriptor < 0 || read (descriptor, &count, sizeof (count)) != (ssize_t) sizeof (count))
            return 0;

        return count;
    }

private:
    int descriptor = -1;
};
