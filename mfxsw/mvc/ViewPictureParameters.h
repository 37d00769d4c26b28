#pragma once
// A picture parameter set of the dependent view: the fields its slice headers depend on, and
// the payload, so that copies of it can be written under other ids.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mfxsw {

struct ViewPictureParameters {
    uint32_t id = 0, spsId = 0;
    bool cabac = false;
    bool bottomFieldPicOrderInFramePresent = false;
    uint32_t numSliceGroups = 1;
    uint32_t numRefIdxDefault[2] = {1, 1};
    bool weightedPred = false;
    uint32_t weightedBipredIdc = 0;
    bool deblockingFilterControl = false;
    bool redundantPicCnt = false;

    std::vector<uint8_t> rbsp;
    size_t afterPicOrderFlag = 0;  // where the fields a copy keeps begin
    size_t stopBit = 0;            // rbsp_stop_one_bit

    // `nal` is the whole unit (header byte first).
    static bool Parse(const uint8_t* nal, size_t size, ViewPictureParameters& out, std::string& why);
    // The same parameters under `newId`, with the bottom-field order flag given; appended as
    // a unit with its start code.
    void AppendCopy(uint32_t newId, bool bottomFieldPicOrder, std::vector<uint8_t>& out) const;
};

}  // namespace mfxsw
