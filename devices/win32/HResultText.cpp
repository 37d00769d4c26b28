/*
 * Writes a refused call and its HRESULT as one line of text for the log.
 */
#include "devices/win32/HResultText.h"

#include <cstdio>

namespace qivo {

std::string HResultText(const char* call, HRESULT result) {
    // snprintf cuts longer texts to 127 characters.
    char text[128];
    std::snprintf(text, sizeof text, "%s answered 0x%08lX", call,
                  static_cast<unsigned long>(static_cast<ULONG>(result)));
    return text;
}

}  // namespace qivo
