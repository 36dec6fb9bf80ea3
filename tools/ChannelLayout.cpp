#include "ChannelLayout.h"

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>

namespace
{
using Role = ChannelLayout::Role;

// -3 dB, as the usual downmix takes the centre and the surrounds.
constexpr float minus3dB = 0.70710678f;

Role RoleOfMapEntry (int entry)
{
    switch (entry)
    {
        case SF_CHANNEL_MAP_LEFT:
        case SF_CHANNEL_MAP_FRONT_LEFT:
        case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
            return Role::left;
        case SF_CHANNEL_MAP_RIGHT:
        case SF_CHANNEL_MAP_FRONT_RIGHT:
        case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
            return Role::right;
        case SF_CHANNEL_MAP_CENTER:
        case SF_CHANNEL_MAP_FRONT_CENTER:
            return Role::centre;
        case SF_CHANNEL_MAP_LFE:
            return Role::lfe;
        case SF_CHANNEL_MAP_SIDE_LEFT:
            return Role::leftSurround;
        case SF_CHANNEL_MAP_SIDE_RIGHT:
            return Role::rightSurround;
        case SF_CHANNEL_MAP_REAR_LEFT:
            return Role::leftBack;
        case SF_CHANNEL_MAP_REAR_RIGHT:
            return Role::rightBack;
        default:
            return Role::other;
    }
}

const char* RoleName (Role role)
{
    static const char* const names[] = { "M", "L", "R", "C", "LFE", "Ls", "Rs", "Lb", "Rb", "other" };
    return names[(int) role];
}

std::vector<Role> UsualOrder (int channels)
{
    // The order WAV files use (front left, front right, centre, LFE, back, side) for the counts
    // that have a common meaning; anything further is of unknown role.
    static const std::vector<Role> orders[] = {
        {},
        { Role::mono },
        { Role::left, Role::right },
        { Role::left, Role::right, Role::centre },
        { Role::left, Role::right, Role::leftSurround, Role::rightSurround },
        { Role::left, Role::right, Role::centre, Role::leftSurround, Role::rightSurround },
        { Role::left, Role::right, Role::centre, Role::lfe, Role::leftSurround, Role::rightSurround },
        { Role::left, Role::right, Role::centre, Role::lfe, Role::other, Role::leftSurround,
          Role::rightSurround },
        { Role::left, Role::right, Role::centre, Role::lfe, Role::leftBack, Role::rightBack,
          Role::leftSurround, Role::rightSurround },
    };

    auto roles = orders[std::min (channels, 8)];
    roles.resize ((size_t) channels, Role::other);
    return roles;
}
} // namespace

ChannelLayout ChannelLayout::ForFile (int channels, const std::vector<int>& channelMap)
{
    ChannelLayout layout;

    // One and two channels are mono and stereo whatever a map says: that is how they are played.
    if (channels <= 2 || (int) channelMap.size() != channels)
    {
        layout.roles = UsualOrder (channels);
        layout.assumed = channels > 2;
        return layout;
    }

    for (const int entry : channelMap)
        layout.roles.push_back (RoleOfMapEntry (entry));

    // Five-channel layouts often name their surrounds "back": without side channels they are the
    // surrounds, and BS.1770 weighs them as such.
    const auto has = [&] (Role role)
    { return std::find (layout.roles.begin(), layout.roles.end(), role) != layout.roles.end(); };

    if (! has (Role::leftSurround) && ! has (Role::rightSurround))
        for (auto& role : layout.roles)
            role = role == Role::leftBack    ? Role::leftSurround
                   : role == Role::rightBack ? Role::rightSurround
                                             : role;

    return layout;
}

ChannelLayout ChannelLayout::Stereo() { return ForFile (2, {}); }

int ChannelLayout::LoudnessChannel (int channel) const
{
    switch (roles[(size_t) channel])
    {
        case Role::left:
            return EBUR128_LEFT;
        case Role::right:
            return EBUR128_RIGHT;
        case Role::lfe:
            return EBUR128_UNUSED;
        case Role::leftSurround:
            return EBUR128_LEFT_SURROUND;
        case Role::rightSurround:
            return EBUR128_RIGHT_SURROUND;
        case Role::leftBack:
            return EBUR128_Mp135;
        case Role::rightBack:
            return EBUR128_Mm135;
        case Role::mono:
        case Role::centre:
        case Role::other:
            break;
    }

    return EBUR128_CENTER;
}

float ChannelLayout::EditorGain (int channel, int side) const
{
    if (! IsReduced())
        return channel == std::min (side, Channels() - 1) ? 1.0f : 0.0f;

    switch (roles[(size_t) channel])
    {
        case Role::left:
            return side == 0 ? 1.0f : 0.0f;
        case Role::right:
            return side == 1 ? 1.0f : 0.0f;
        case Role::leftSurround:
        case Role::leftBack:
            return side == 0 ? minus3dB : 0.0f;
        case Role::rightSurround:
        case Role::rightBack:
            return side == 1 ? minus3dB : 0.0f;
        case Role::lfe:
            return 0.0f;
        case Role::mono:
        case Role::centre:
        case Role::other:
            break;
    }

    return minus3dB;
}

juce::String ChannelLayout::Describe() const
{
    juce::StringArray parts;

    for (const auto role : roles)
        parts.add (RoleName (role));

    return parts.joinIntoString (" ");
}

juce::String ChannelLayout::DescribeReduction() const
{
    if (! IsReduced())
        return Channels() == 1 ? "mono, as it is" : "left and right, as they are";

    juce::String sides[2] = { "Lo =", "Ro =" };
    bool lfeLeftOut = false;

    for (int side = 0; side < 2; ++side)
    {
        bool first = true;

        for (int channel = 0; channel < Channels(); ++channel)
        {
            const float gain = EditorGain (channel, side);
            lfeLeftOut = lfeLeftOut || roles[(size_t) channel] == Role::lfe;

            if (gain == 0.0f)
                continue;

            sides[side] << (first ? " " : " + ") << (gain == 1.0f ? "" : "0.707 ")
                        << RoleName (roles[(size_t) channel]);
            first = false;
        }
    }

    return sides[0] + ", " + sides[1] + (lfeLeftOut ? " (LFE left out)" : "");
}
