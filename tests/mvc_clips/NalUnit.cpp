/*
 * Converts between payloads and NAL units, and between units and a start-code byte stream.
 * FromRbsp packs the header byte and escapes the payload, Rbsp removes the escaping, and AppendTo
 * and Split add and remove start codes.
 */
#include "tests/mvc_clips/NalUnit.h"

namespace qivo::mvc {

NalUnit NalUnit::FromRbsp(int refIdc, int type, const Bytes& rbsp) {
    // Two bits of refIdc and five of type: refIdc 3 and type 20 give 0x60 | 0x14 = 0x74.
    Bytes bytes{static_cast<std::uint8_t>(((refIdc & 3) << 5) | (type & 0x1F))};
    Bytes escaped = Escape(rbsp);
    bytes.insert(bytes.end(), escaped.begin(), escaped.end());
    return NalUnit(std::move(bytes));
}

Bytes NalUnit::Rbsp() const {
    if (bytes_.size() <= 1) return {};
    return Unescape(bytes_.data() + 1, bytes_.size() - 1);
}

void NalUnit::AppendTo(Bytes& stream) const {
    stream.insert(stream.end(), {0, 0, 0, 1});
    stream.insert(stream.end(), bytes_.begin(), bytes_.end());
}

std::vector<NalUnit> NalUnit::Split(const Bytes& stream) {
    std::vector<NalUnit> units;
    const std::size_t n = stream.size();
    // Looks for three-byte codes only; in a four-byte code the match lands on the second byte, and
    // the leading zero is trimmed as a trailing zero of the unit before it, or skipped as leading
    // bytes.
    auto startCodeAt = [&](std::size_t i) { return i + 2 < n && stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1; };
    std::size_t i = 0;
    while (i < n && !startCodeAt(i)) ++i;
    while (i < n) {
        std::size_t begin = i + 3;
        std::size_t end = begin;
        while (end < n && !startCodeAt(end)) ++end;
        std::size_t next = end;
        while (end > begin && stream[end - 1] == 0) --end;
        if (end > begin) units.emplace_back(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(begin),
                                                  stream.begin() + static_cast<std::ptrdiff_t>(end)));
        i = next;
    }
    return units;
}

Bytes NalUnit::Escape(const Bytes& rbsp) {
    Bytes out;
    out.reserve(rbsp.size() + rbsp.size() / 64 + 1);
    int zeros = 0;
    for (std::uint8_t b : rbsp) {
        // After two zeros, a byte from 0 to 3 gets a 3 put before it, so 00 00 01 becomes 00 00 03
        // 01; the run count restarts because the 3 breaks the run of zeros.
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    // A unit may not end in a zero byte: it would read as part of the next start code.
    if (!out.empty() && out.back() == 0) out.push_back(3);
    return out;
}

Bytes NalUnit::Unescape(const std::uint8_t* data, std::size_t size) {
    Bytes out;
    out.reserve(size);
    int zeros = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // A 3 that follows two zeros is the escape byte and is dropped, and the run restarts, so
        // 00 00 03 00 00 03 becomes 00 00 00 00.
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        out.push_back(data[i]);
        zeros = data[i] == 0 ? zeros + 1 : 0;
    }
    return out;
}

}  // namespace qivo::mvc
