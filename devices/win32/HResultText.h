#pragma once
// How a refused Direct3D call is written in the clip's log.

#include <string>

#include <windows.h>

namespace qivo {

// "CALL answered 0xXXXXXXXX".
std::string HResultText(const char* call, HRESULT result);

}  // namespace qivo
