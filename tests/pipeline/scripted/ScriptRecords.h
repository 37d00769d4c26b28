#pragma once
// Finds the records of the scripted stream in a run of bytes.
#include "ScriptStream.h"

#include <cstddef>
#include <cstdint>

namespace qivo_script {

struct ScriptRecord {
    enum Kind {
        kNone,     // no record starts in the bytes: all junk
        kPartial,  // a record (or the first bytes of a marker) starts at `start` but is cut off
        kHeader,
        kFrame,
    };
    Kind kind = kNone;
    size_t start = 0;  // bytes before it are junk
    size_t end = 0;    // one past the record
    ScriptHeader header;
    uint32_t index = 0;
};

class ScriptRecords {
public:
    // The first record in data[0, size).
    static ScriptRecord Find(const uint8_t* data, size_t size);
};

}  // namespace qivo_script
