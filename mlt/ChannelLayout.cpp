/*
 * Builds the mapping from MLT's channels to the plug-in's. The order starts as the identity. When
 * the description names one loudspeaker per channel, their positions become a WAVE mask, and a
 * mask found in the table gives MLT's layout and sorts the channels by position.
 */
#include "mlt/ChannelLayout.h"

#include <algorithm>
#include <numeric>

#include "sdk/SpeakerPositions.h"

namespace qivo_mlt {
namespace {

struct KnownLayout {
    std::uint32_t mask;  // WAVE channel mask
    mlt_channel_layout id;
};

// MLT's layouts by their loudspeakers (the masks libavutil gives the same names).
constexpr KnownLayout kLayouts[] = {
    {0x4, mlt_channel_mono},         {0x3, mlt_channel_stereo},        {0xB, mlt_channel_2p1},
    {0x7, mlt_channel_3p0},          {0x103, mlt_channel_3p0_back},    {0x107, mlt_channel_4p0},
    {0x33, mlt_channel_quad_back},   {0x603, mlt_channel_quad_side},   {0xF, mlt_channel_3p1},
    {0x37, mlt_channel_5p0_back},    {0x607, mlt_channel_5p0},         {0x10F, mlt_channel_4p1},
    {0x3F, mlt_channel_5p1_back},    {0x60F, mlt_channel_5p1},         {0x707, mlt_channel_6p0},
    {0x6C3, mlt_channel_6p0_front},  {0x137, mlt_channel_hexagonal},   {0x70F, mlt_channel_6p1},
    {0x13F, mlt_channel_6p1_back},   {0x6CB, mlt_channel_6p1_front},   {0x637, mlt_channel_7p0},
    {0x6C7, mlt_channel_7p0_front},  {0x63F, mlt_channel_7p1},         {0x6CF, mlt_channel_7p1_wide_side},
    {0xFF, mlt_channel_7p1_wide_back},
};

}  // namespace

ChannelLayout::ChannelLayout(int channels, const std::optional<std::string>& description) {
    order_.resize(static_cast<std::size_t>(std::max(channels, 0)));
    std::iota(order_.begin(), order_.end(), 0);
    const auto positions = description ? host::ChannelsOf(*description) : std::nullopt;
    // Without a description, or with a loudspeaker count different from the channel count, the
    // layout stays mlt_channel_auto and the order stays the identity.
    if (!positions || positions->size() != order_.size()) return;
    std::uint32_t mask = 0;
    for (int position : *positions) mask |= 1u << position;
    const auto known = std::find_if(std::begin(kLayouts), std::end(kLayouts), [&](const KnownLayout& l) { return l.mask == mask; });
    // Loudspeakers MLT has no layout for keep the plug-in's order, marked as unrelated channels.
    if (known == std::end(kLayouts)) {
        id_ = mlt_channel_independent;
        return;
    }
    id_ = known->id;
    // Sorting by position puts the channels in mask order. For example, positions {1, 0} give mask
    // 0x3, which is stereo, and order {1, 0}, so MLT's channel 0 takes the plug-in's channel 1.
    std::sort(order_.begin(), order_.end(), [&](int a, int b) { return (*positions)[a] < (*positions)[b]; });
}

}  // namespace qivo_mlt
