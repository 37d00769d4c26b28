#pragma once
// A Media SDK session through the dispatcher, as the benchmarks that drive the runtime directly
// open it: any implementation, API 1.x, optionally a number of decoder threads. Closing it
// closes its decoder first, also when a run ends early.

#include <mfxvideo.h>

namespace qivo_bench {

class BenchSession {
public:
    BenchSession() = default;
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;
    ~BenchSession();

    // threads 0 leaves the runtime's default. MFXInitEx's status; a session that came with a
    // warning is held all the same.
    mfxStatus Open(mfxU16 threads = 0);
    mfxSession get() const { return session_; }

private:
    mfxSession session_ = nullptr;
};

}  // namespace qivo_bench
