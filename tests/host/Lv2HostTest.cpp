// The LV2 plug-in in LV2 hosts nobody here wrote: lilv's lv2info describes it, and jalv runs it as
// a JACK client of a JACK server with a dummy driver. This program plays a signal into the
// plug-in through JACK and records what comes out: the limited input, bit for bit. The signal
// holds denormals, signed zeros and values beyond the limits.
//
//   zelto_lv2_host_test BUNDLE_DIRECTORY PLUGIN_URI

#include "../LimitedBits.h"

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
std::string bundleDirectory, pluginUri;

using passthrough::Bits;
using passthrough::FromBits;

/** A program started with its input on a pipe that stays open (jalv quits at the end of its
    input) and its output in a log file. */
class ChildProgram
{
public:
    ChildProgram (const std::vector<std::string>& args, const std::string& log)
    {
        int fds[2];
        if (pipe (fds) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[0], 0);
        posix_spawn_file_actions_addclose (&actions, fds[1]);
        posix_spawn_file_actions_addopen (&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back (const_cast<char*> (arg.c_str()));
        argv.push_back (nullptr);

        if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
        close (fds[0]);
        input = fds[1];
    }

    ~ChildProgram() { Stop(); }

    bool Running() const { return pid > 0 && kill (pid, 0) == 0; }

    /** Asks the program to quit and waits for it; its exit status, or -1. */
    int Stop()
    {
        if (pid <= 0)
            return -1;

        kill (pid, SIGTERM);
        int status = 0;
        waitpid (pid, &status, 0);
        pid = -1;
        close (input);
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

private:
    pid_t pid = -1;
    int input = -1;
};

/** Waits up to a minute for a condition; a hang fails, a slow machine does not. */
template <typename Condition>
bool WaitFor (Condition&& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return true;
}

std::string RunCommand (const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen (command.c_str(), "r"))
    {
        char buffer[4096];
        for (size_t n; (n = fread (buffer, 1, sizeof (buffer), pipe)) > 0;)
            output.append (buffer, n);
        pclose (pipe);
    }
    return output;
}

/** The signal: a marker to find the start by, then awkward values on both channels. */
std::vector<float> Channel (int channel, int length)
{
    static const std::uint32_t awkward[] = { 0x00000001u, 0x80000001u, 0x000116c2u, 0x007fffffu, 0x80000000u,
                                             0x00000000u, 0x41c80000u, 0xc20c0000u, 0xc1c80000u, 0x41a00000u,
                                             0x3f000000u, 0xbe800000u, 0x7f7fffffu, 0xff7fffffu };
    std::vector<float> signal ((size_t) length);
    std::uint32_t state = 0x9e3779b9u + (std::uint32_t) channel;

    for (int i = 0; i < length; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        signal[(size_t) i] = i < 64 ? 0.5f + (float) i / 256.0f
                                    : (i % 3 == 0 ? FromBits (awkward[state % std::size (awkward)])
                                                  : (float) ((double) state / 4294967296.0 * 60.0 - 30.0));
    }

    return signal;
}

/** A JACK client that plays the signal on two outputs and records two inputs. */
struct PlayAndRecord
{
    jack_client_t* client = nullptr;
    jack_port_t* outputs[2] {};
    jack_port_t* inputs[2] {};
    std::vector<float> play[2], record[2];
    /** Set once every connection stands; until then the outputs are silent. */
    std::atomic<bool> go { false };
    /** Written by the process callback only. */
    size_t played = 0;
    std::atomic<size_t> recorded { 0 };

    static int Process (jack_nframes_t frames, void* arg)
    {
        auto& self = *static_cast<PlayAndRecord*> (arg);

        if (! self.go.load (std::memory_order_acquire))
        {
            for (auto* port : self.outputs)
                std::memset (jack_port_get_buffer (port, frames), 0, sizeof (float) * frames);
            return 0;
        }

        const size_t start = self.played;
        const size_t kept = self.recorded.load (std::memory_order_relaxed);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (self.outputs[ch], frames));
            const auto* in = static_cast<const float*> (jack_port_get_buffer (self.inputs[ch], frames));

            for (jack_nframes_t i = 0; i < frames; ++i)
            {
                out[i] = start + i < self.play[ch].size() ? self.play[ch][start + i] : 0.0f;
                if (kept + i < self.record[ch].size())
                    self.record[ch][kept + i] = in[i];
            }
        }

        self.played = start + frames;
        self.recorded.store (std::min (kept + frames, self.record[0].size()), std::memory_order_release);
        return 0;
    }
};

TEST (Lv2Host, Lv2InfoDescribesThePlugIn)
{
    const auto info = RunCommand ("lv2info '" + pluginUri + "' 2>&1");
    EXPECT_NE (info.find ("Name:              Orvanta Zelto Meter"), std::string::npos) << info;
    EXPECT_NE (info.find ("Author:            Orvanta"), std::string::npos) << info;
    EXPECT_NE (info.find ("audio_in_2"), std::string::npos) << info;
    EXPECT_NE (info.find ("audio_out_2"), std::string::npos) << info;
}

TEST (Lv2Host, MetadataValidatesAndSaysWhatThePlugInIs)
{
    // lv2_validate checks every statement against the LV2 specifications; it reads paths
    // without spaces only, which the bundle's are.
    const auto ttl = bundleDirectory + "/orvanta-zelto-meter.lv2/";
    const auto validation =
        RunCommand ("lv2_validate " + ttl + "manifest.ttl " + ttl + "dsp.ttl " + ttl + "ui.ttl 2>&1");
    EXPECT_NE (validation.find ("Found 0 errors"), std::string::npos) << validation;

    const auto info = RunCommand ("lv2info '" + pluginUri + "' 2>&1");
    EXPECT_NE (info.find ("Class:             Analyser Plugin"), std::string::npos) << info;
    EXPECT_EQ (info.find ("Author Email"), std::string::npos)
        << "no address is given, so none is shown: " << info;

    const auto triples = RunCommand ("sordi " + ttl + "dsp.ttl 2>&1");
    EXPECT_NE (triples.find ("#minorVersion> \"" ZELTO_LV2_MINOR "\""), std::string::npos) << triples;
    EXPECT_NE (triples.find ("#microVersion> \"" ZELTO_LV2_MICRO "\""), std::string::npos) << triples;
}

TEST (Lv2Host, JalvPassesTheLimitedInputBitForBit)
{
    const std::string server = "zelto-lv2-test-" + std::to_string (getpid());
    const std::string logs = ::testing::TempDir();
    setenv ("JACK_NO_START_SERVER", "1", 1);
    setenv ("JACK_DEFAULT_SERVER", server.c_str(), 1);

    ChildProgram jack ({ "jackd", "-n", server, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256" },
                       logs + "/jackd.log");
    jack_client_t* probe = nullptr;
    ASSERT_TRUE (
        WaitFor ([&] { return (probe = jack_client_open ("probe", JackNoStartServer, nullptr)) != nullptr; }))
        << "no JACK server; see " << logs << "/jackd.log";
    jack_client_close (probe);

    ChildProgram jalv ({ "jalv", "-x", "-n", "zelto", pluginUri }, logs + "/jalv.log");
    PlayAndRecord io;
    io.client = jack_client_open ("player", JackNoStartServer, nullptr);
    ASSERT_NE (io.client, nullptr);

    constexpr int length = 48000;
    for (int ch = 0; ch < 2; ++ch)
    {
        io.play[ch] = Channel (ch, length);
        io.record[ch].assign ((size_t) length + 48000, 0.0f);
        const auto n = std::to_string (ch + 1);
        io.outputs[ch] = jack_port_register (io.client, ("out_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                             JackPortIsOutput, 0);
        io.inputs[ch] =
            jack_port_register (io.client, ("in_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }

    ASSERT_TRUE (WaitFor ([&] { return jack_port_by_name (io.client, "zelto:audio_out_2") != nullptr; }))
        << "jalv did not start the plug-in; see " << logs << "/jalv.log";

    jack_set_process_callback (io.client, PlayAndRecord::Process, &io);
    ASSERT_EQ (jack_activate (io.client), 0);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto n = std::to_string (ch + 1);
        ASSERT_EQ (jack_connect (io.client, jack_port_name (io.outputs[ch]), ("zelto:audio_in_" + n).c_str()),
                   0);
        ASSERT_EQ (jack_connect (io.client, ("zelto:audio_out_" + n).c_str(), jack_port_name (io.inputs[ch])),
                   0);
    }

    // Freewheeling, the server runs every client once per cycle, back to back, with no timer to
    // miss: a slow or busy machine cannot lose a cycle and shift the signal.
    ASSERT_EQ (jack_set_freewheel (io.client, 1), 0);
    io.go.store (true, std::memory_order_release);
    ASSERT_TRUE (
        WaitFor ([&] { return io.recorded.load (std::memory_order_acquire) >= io.record[0].size(); }));
    jack_client_close (io.client);
    EXPECT_EQ (jalv.Stop(), 0);

    // The marker shows where the signal came back.
    const auto& left = io.record[0];
    size_t start = 0;
    while (start + 64 < left.size() && ! (left[start] == 0.5f && left[start + 63] == 0.5f + 63.0f / 256.0f))
        ++start;
    ASSERT_LT (start + length, left.size()) << "the signal never came back";

    int mismatches = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const float in = io.play[ch][(size_t) i];
            const float out = io.record[ch][start + (size_t) i];
            if (Bits (out) != passthrough::ExpectedOnChannel (in, ch) && ++mismatches <= 10)
                ADD_FAILURE() << "channel " << ch << " sample " << i << ": in " << std::hex << Bits (in)
                              << " out " << Bits (out);
        }

    EXPECT_EQ (mismatches, 0);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (argc != 3)
    {
        std::fprintf (stderr, "usage: zelto_lv2_host_test BUNDLE_DIRECTORY PLUGIN_URI\n");
        return 2;
    }

    bundleDirectory = argv[1];
    pluginUri = argv[2];
    // The specifications first: lilv learns the plug-in classes from them.
    setenv ("LV2_PATH", ("/usr/lib/lv2:" + bundleDirectory).c_str(), 1);
    return RUN_ALL_TESTS();
}
