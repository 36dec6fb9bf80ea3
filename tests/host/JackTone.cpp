// A JACK client named "zelto-tone" that plays a sine, or pink noise, on two output ports until it
// is stopped: a known signal for the standalone program's input.
//
//   zelto_jack_tone FREQUENCY|pink AMPLITUDE

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

namespace
{
std::atomic<bool> running { true };

struct Tone
{
    jack_port_t* ports[2] {};
    double phase = 0.0, step = 0.0;
    float amplitude = 0.0f;
    bool pink = false;
    std::mt19937 random { 5 };
    float poles[3] {};

    /** Pink noise whose RMS is the amplitude: white noise through three poles that follow
        the 1/f slope within a decibel over the audio band. */
    float Pink()
    {
        const float white = std::uniform_real_distribution<float> (-1.0f, 1.0f) (random);
        poles[0] = 0.99765f * poles[0] + white * 0.0990460f;
        poles[1] = 0.96300f * poles[1] + white * 0.2965164f;
        poles[2] = 0.57000f * poles[2] + white * 1.0526913f;
        return 0.58f * amplitude * (poles[0] + poles[1] + poles[2] + white * 0.1848f);
    }
};

int Process (jack_nframes_t frames, void* arg)
{
    auto& tone = *static_cast<Tone*> (arg);
    auto* left = static_cast<float*> (jack_port_get_buffer (tone.ports[0], frames));
    auto* right = static_cast<float*> (jack_port_get_buffer (tone.ports[1], frames));

    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        if (tone.pink)
        {
            left[i] = tone.Pink();
            right[i] = tone.Pink();
            continue;
        }

        left[i] = right[i] = tone.amplitude * (float) std::sin (tone.phase);
        tone.phase = std::fmod (tone.phase + tone.step, 6.283185307179586);
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: zelto_jack_tone FREQUENCY|pink AMPLITUDE\n");
        return 2;
    }

    jack_status_t status {};
    jack_client_t* client = jack_client_open ("zelto-tone", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "zelto_jack_tone: no JACK server (status %d)\n", (int) status);
        return 1;
    }

    Tone tone;
    tone.pink = std::strcmp (argv[1], "pink") == 0;
    tone.step = 6.283185307179586 * std::atof (argv[1]) / jack_get_sample_rate (client);
    tone.amplitude = (float) std::atof (argv[2]);
    tone.ports[0] = jack_port_register (client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    tone.ports[1] = jack_port_register (client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (client, Process, &tone);

    if (jack_activate (client) != 0)
        return 1;

    std::signal (SIGTERM, [] (int) { running = false; });
    std::signal (SIGINT, [] (int) { running = false; });
    std::printf ("playing\n");
    std::fflush (stdout);

    while (running)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    jack_client_close (client);
    return 0;
}
