#pragma once
// The plug-in library's hold on the software Media SDK runtime beside it.

namespace qivo {

// Loads the runtime from the library's own folder the first time it is called, and keeps it
// loaded for as long as the library is. The host's first requests call it, before any clip
// asks the dispatcher for a session.
void HoldMediaRuntime();

}  // namespace qivo
