#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What each channel of an input carries, as the file states it or, when it states nothing, as
    the usual order for its channel count has it (L R C LFE Ls Rs …). It decides how loudness
    weighs each channel and how the editor's two channels are made from more than two.

    Threads: any; a value type.
*/
class ChannelLayout
{
public:
    enum class Role
    {
        mono,
        left,
        right,
        centre,
        lfe,
        leftSurround,
        rightSurround,
        leftBack,
        rightBack,
        other
    };

    /** The layout of a file with its channel map (libsndfile's SF_CHANNEL_MAP_* values, one per
        channel), or with none (an empty map). */
    static ChannelLayout ForFile (int channels, const std::vector<int>& channelMap);

    /** Stereo left and right. */
    static ChannelLayout Stereo();

    int Channels() const { return (int) roles.size(); }

    /** The channel's type for libebur128 (enum channel), which gives BS.1770's weight: 1 for the
        front, 1.41 for the surrounds, 0 for the LFE channel. */
    int LoudnessChannel (int channel) const;

    /** The editor plays mono files as mono and everything else as two channels. */
    int EditorChannels() const { return Channels() == 1 ? 1 : 2; }

    /** Gain of a channel in the editor's left (side 0) or right (side 1) channel: the channel as
        it is for one or two channels; the usual downmix for more (fronts whole, centre and
        surrounds at -3 dB, LFE left out). */
    float EditorGain (int channel, int side) const;

    /** True when the editor reads a reduction of more than two channels. */
    bool IsReduced() const { return Channels() > 2; }

    /** The roles in order, for example "L R C LFE Ls Rs". */
    juce::String Describe() const;

    /** How the editor's two channels are made, for example
        "Lo = L + 0.707 C + 0.707 Ls, Ro = R + 0.707 C + 0.707 Rs (LFE left out)". */
    juce::String DescribeReduction() const;

    /** True when the file states no channel map and the roles follow its channel count. */
    bool assumed = false;

    std::vector<Role> roles;
};
