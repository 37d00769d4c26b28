#pragma once
// Whole passes over a picture's bytes on its way from libavcodec to the host, counted for the
// import benchmark only: a build configured with QIVO_PASS_COUNT counts them, every other build
// compiles QIVO_COUNT_PASS to nothing. The runtime and the plug-in each keep their own tally (the
// names stay inside each library) and append it, when the library goes or the process ends, to
// the file QIVO_PASS_FILE names, as lines "STAGE COUNT".

#if defined(QIVO_PASS_COUNT)

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace qivo_bench {

enum class PassStage { kRuntime, kWriter, kScratchToRecord, kRecordToCache, kDelivery, kStages };

class PassTally {
public:
    ~PassTally() {
        const char* path = std::getenv("QIVO_PASS_FILE");
        if (!path) return;
        std::FILE* file = std::fopen(path, "a");
        if (!file) return;
        static constexpr const char* kNames[] = {"runtime", "writer", "scratch-to-record", "record-to-cache", "delivery"};
        for (std::size_t i = 0; i < counts_.size(); ++i)
            if (const unsigned long long n = counts_[i].load(std::memory_order_relaxed))
                std::fprintf(file, "%s %llu\n", kNames[i], n);
        std::fclose(file);
    }
    void Add(PassStage stage) { counts_[static_cast<std::size_t>(stage)].fetch_add(1, std::memory_order_relaxed); }

private:
    std::array<std::atomic<unsigned long long>, static_cast<std::size_t>(PassStage::kStages)> counts_{};
};

inline PassTally passTally;

}  // namespace qivo_bench

#define QIVO_COUNT_PASS(stage) ::qivo_bench::passTally.Add(::qivo_bench::PassStage::stage)

#else

#define QIVO_COUNT_PASS(stage) static_cast<void>(0)

#endif
