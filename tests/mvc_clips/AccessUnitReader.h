#pragma once
// Splits a plain H.264 byte stream into access units, one picture each, and numbers the
// pictures' output order. Only what the builder can pair is accepted: frame pictures, and no
// unit types of a stream that is already stereo or scalable.
#include <string>
#include <vector>

#include "tests/mvc_clips/AccessUnit.h"
#include "tests/mvc_clips/Bytes.h"

namespace qivo::mvc {

class AccessUnitReader {
public:
    // False with a reason when the stream cannot be used.
    static bool Read(const Bytes& stream, std::vector<AccessUnit>* units, std::string* error);

private:
    static std::uint32_t PrimaryPicType(bool p, bool b, bool switching);
};

}  // namespace qivo::mvc
