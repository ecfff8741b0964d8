// The integrity lanes over an archive in memory, block by block as the
// installer reads it: what vtstamp verify and vtpack check compare with the stamp.
#pragma once
#include <stdint.h>
#include <vector>

#include "release/crc.h"
#include "release/layout.h"

struct Lanes {
    uint16_t value[LaneCount];
};

inline Lanes ComputeLanes(const std::vector<uint8_t>& data, int64_t covered) {
    Lanes lanes;
    for (int k = 0; k < LaneCount; ++k) lanes.value[k] = LaneSeed[k];
    for (int64_t at = 0; at < covered; at += ChunkSize) {
        uint16_t n = static_cast<uint16_t>(covered - at > int64_t{ChunkSize} ? int64_t{ChunkSize} : covered - at);
        for (int k = 0; k < LaneCount; ++k)
            lanes.value[k] = LaneBlock(lanes.value[k], LaneSkip[k], LaneMask[k], data.data() + at, n);
    }
    return lanes;
}
