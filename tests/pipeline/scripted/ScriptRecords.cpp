/*
 * Finds the first record of the scripted stream in a run of bytes. Find walks byte by byte to a
 * place where either four-byte marker could begin. It then checks the length before reading any
 * field, so a record cut off at the end comes back as kPartial with its start, and nothing past
 * the buffer is read. Fields are little-endian and are read by Get16 and Get32.
 */
#include "ScriptRecords.h"

#include <algorithm>
#include <cstring>

namespace qivo_script {
namespace {

// E.g. the bytes 0x40 0x01 give 320.
mfxU16 Get16(const uint8_t* p) { return static_cast<mfxU16>(p[0] | p[1] << 8); }
mfxU32 Get32(const uint8_t* p) { return Get16(p) | static_cast<mfxU32>(Get16(p + 2)) << 16; }

// True when the `size` bytes at p could begin `marker`.
bool StartsLike(const uint8_t* p, size_t size, const uint8_t (&marker)[4]) {
    // Only the bytes present are compared, at most four, so a trailing "QS" matches both markers.
    return std::memcmp(p, marker, std::min<size_t>(size, 4)) == 0;
}

// The caller has checked that 32 + 2 × view count bytes are present.
ScriptHeader ReadHeader(const uint8_t* p) {
    ScriptHeader h;
    h.width = Get16(p + 4);
    h.height = Get16(p + 6);
    h.cropX = Get16(p + 8);
    h.cropY = Get16(p + 10);
    h.cropW = Get16(p + 12);
    h.cropH = Get16(p + 14);
    h.frameRateExtN = Get32(p + 16);
    h.frameRateExtD = Get32(p + 20);
    h.aspectRatioW = Get16(p + 24);
    h.aspectRatioH = Get16(p + 26);
    h.picStruct = Get16(p + 28);
    h.viewIds.resize(Get16(p + 30));
    for (size_t i = 0; i < h.viewIds.size(); ++i) h.viewIds[i] = Get16(p + 32 + 2 * i);
    return h;
}

}  // namespace

ScriptRecord ScriptRecords::Find(const uint8_t* data, size_t size) {
    ScriptRecord record;
    for (size_t pos = 0; pos < size; ++pos) {
        const uint8_t* p = data + pos;
        const size_t left = size - pos;
        const bool header = StartsLike(p, left, ScriptStream::kHeaderMarker);
        const bool frame = StartsLike(p, left, ScriptStream::kFrameMarker);
        if (!header && !frame) continue;
        record.start = pos;
        record.kind = ScriptRecord::kPartial;
        // Fewer than four bytes means only a marker prefix, which is cut off.
        if (left < 4) return record;
        if (header) {
            if (left < ScriptStream::kHeaderFixedSize) return record;
            // E.g. two view ids need 36 bytes.
            const size_t need = ScriptStream::kHeaderFixedSize + 2 * size_t{Get16(p + 30)};
            if (left < need) return record;
            record.kind = ScriptRecord::kHeader;
            record.header = ReadHeader(p);
            // end counts from data, not from pos.
            record.end = pos + need;
            return record;
        }
        if (left < ScriptStream::kFrameSize) return record;
        record.kind = ScriptRecord::kFrame;
        record.index = Get32(p + 4);
        record.end = pos + ScriptStream::kFrameSize;
        return record;
    }
    // With no marker anywhere, every byte is junk and start = size.
    record.start = size;
    return record;
}

}  // namespace qivo_script
