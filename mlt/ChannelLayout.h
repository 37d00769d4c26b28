#pragma once
// The MLT channel layout of the clip's audio. The plug-in delivers its channels in the order
// of the media and names their loudspeakers in the clip's description; MLT's layouts keep the
// WAVE mask's order, so a layout MLT knows is handed over in that order.

#include <framework/mlt.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qivo_mlt {

class ChannelLayout {
public:
    // The layout of `channels` channels whose loudspeakers the description names, if it does.
    ChannelLayout(int channels, const std::optional<std::string>& description);

    mlt_channel_layout Id() const { return id_; }
    // For each of MLT's channels, the plug-in's channel it takes.
    const std::vector<int>& Order() const { return order_; }

private:
    mlt_channel_layout id_ = mlt_channel_auto;
    std::vector<int> order_;
};

}  // namespace qivo_mlt
