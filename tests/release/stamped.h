// Archives stamped by an independent reckoning of the lanes, for the tests of
// the integrity test and of its pages.
#pragma once
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "release/layout.h"
#include "release/stamp.h"
#include "tests/release/sandbox.h"

namespace stamped {

using Lanes = std::array<uint16_t, LaneCount>;

// An independent reckoning: bit by bit, positions counted from the start of
// the archive, the mask at the end of every 16,384-byte block.
inline Lanes Reference(const std::string& data, long covered) {
    Lanes lanes;
    for (int k = 0; k < LaneCount; ++k) lanes[k] = LaneSeed[k];
    for (long at = 0; at < covered; at += 16384) {
        const long end = std::min(covered, at + 16384);
        for (int k = 0; k < LaneCount; ++k) {
            uint16_t acc = lanes[k];
            for (long j = at; j < end; ++j) {
                if ((j + 1) % 256 == LaneSkip[k]) continue;
                acc ^= static_cast<uint16_t>(static_cast<uint8_t>(data[j]) << 8);
                for (int b = 0; b < 8; ++b) acc = static_cast<uint16_t>(acc & 0x8000 ? (acc << 1) ^ 0x1021 : acc << 1);
            }
            lanes[k] = acc ^ LaneMask[k];
        }
    }
    return lanes;
}

inline std::string Hex(uint32_t v, int digits, bool lower) {
    char s[16];
    snprintf(s, sizeof s, lower ? "%0*x" : "%0*X", digits, v);
    return s;
}

// An archive of `size` bytes whose stamp names `covered` and holds the lanes over it.
inline std::string Archive(long size, long covered, bool lower = false) {
    std::string data = sandbox::Noise(size, 77);
    std::string stamp = "VTCHK" + Hex(static_cast<uint32_t>(covered + 2), 5, lower);
    const Lanes lanes = Reference(data, covered);
    for (uint16_t lane : lanes) stamp += Hex(lane, 4, lower);
    stamp += std::string(StampBytes - stamp.size(), '.');
    data.replace(size - StampDistance, StampBytes, stamp);
    return data;
}

}  // namespace stamped
