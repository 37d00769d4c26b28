/*
 * Parses doubles with the C locale's decimal point whatever the process locale is, falling back to
 * plain strtod when the C locale cannot be created.
 */
#include "platform/NumberReader.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace platform {

NumberReader::NumberReader() : locale_(::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0))) {}

NumberReader::~NumberReader() {
    if (locale_) ::freelocale(static_cast<locale_t>(locale_));
}

bool NumberReader::Read(const char*& p, double& out) const {
    char* end = nullptr;
    out = locale_ ? ::strtod_l(p, &end, static_cast<locale_t>(locale_)) : std::strtod(p, &end);
    // When nothing parses, p stays where it was.
    if (end == p) return false;
    p = end;
    return true;
}

}  // namespace platform
