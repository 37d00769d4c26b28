// A clip descriptor of arbitrary bytes: read as the importer reads it at open, then its frame
// count written back as the importer does after counting. The write must keep the file
// readable to the same reader, with the count in it.
#include <cstdint>
#include <string>

#include "FuzzFile.h"
#include "importer/ReadDescriptor.h"
#include "platform/ProfileFile.h"

namespace {

std::int32_t TicksPerSecond(std::int64_t* ticks) {
    *ticks = 254016000000;
    return host::kSuiteSuccess;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qivo_fuzz::FuzzFile file(data, size);
    if (file.path().empty()) return 0;

    const host::TimeSuite timeSuite{TicksPerSecond, nullptr};
    qivo::ClipRecord record{};
    record.frameSource = std::make_unique<qivo::FrameSource>();
    record.timeSuite = &timeSuite;
    platform::ToHostText(file.path(), record.descriptorPath, qivo::kPathCapacity);
    qivo::ReadDescriptor(record);

    constexpr std::int32_t kCount = 12345;
    if (!qivo::WriteFrameCount(record, kCount)) __builtin_trap();
    const platform::ProfileFile written = platform::ProfileFile::Load(file.path());
    if (written.GetInt("Video", "num_frames", -1) != kCount) __builtin_trap();
    return 0;
}
