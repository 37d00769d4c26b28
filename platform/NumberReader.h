#pragma once
// Numbers in texts written for machines: read as strtod reads them in the "C" locale, whatever
// locale the process (or the host that loaded us) has chosen, so that "29.97" is never 29.

namespace platform {

class NumberReader {
public:
    NumberReader();
    ~NumberReader();
    NumberReader(const NumberReader&) = delete;
    NumberReader& operator=(const NumberReader&) = delete;

    // Reads a double at p and moves p past it; false, with p unmoved, when no number starts there.
    bool Read(const char*& p, double& out) const;

private:
    void* locale_;  // the system's own locale object, or null when it could not be made
};

}  // namespace platform
