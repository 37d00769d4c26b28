#pragma once
// Whether the process has somewhere a person reads its error lines: standard error is a terminal.

namespace qivo::d3d {

bool HasConsoleWindow();

}  // namespace qivo::d3d
