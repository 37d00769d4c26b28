/*
 * Reads a double with '.' as the decimal point whatever the user's locale, using a "C" numeric
 * locale kept for the reader's lifetime.
 */
#include "platform/NumberReader.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace platform {

NumberReader::NumberReader() : locale_(::_create_locale(LC_NUMERIC, "C")) {}

NumberReader::~NumberReader() {
    if (locale_) ::_free_locale(static_cast<_locale_t>(locale_));
}

bool NumberReader::Read(const char*& p, double& out) const {
    char* end = nullptr;
    // If that locale could not be made, strtod is used, which follows the current locale.
    out = locale_ ? ::_strtod_l(p, &end, static_cast<_locale_t>(locale_)) : std::strtod(p, &end);
    // Nothing parsed: p is left where it was.
    if (end == p) return false;
    p = end;
    return true;
}

}  // namespace platform
