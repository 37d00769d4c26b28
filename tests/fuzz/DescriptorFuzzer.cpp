// A clip descriptor of arbitrary bytes: read as the importer reads it at open, with its remarks,
// then its frame count and the media's size written back as the importer does after counting.
// The write must keep the file readable to the same reader, with both in it.
#include <cstdint>
#include <memory>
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
    qivo::DescriptorNotes notes;
    qivo::ReadDescriptor(record, &notes);

    constexpr std::int32_t kCount = 12345;
    constexpr std::int64_t kSize = 5000000000;
    if (!qivo::WriteFrameCount(record, kCount, kSize)) __builtin_trap();
    qivo::ClipRecord again{};
    again.frameSource = std::make_unique<qivo::FrameSource>();
    platform::ToHostText(file.path(), again.descriptorPath, qivo::kPathCapacity);
    qivo::DescriptorNotes stored;
    qivo::ReadDescriptor(again, &stored);
    if (again.frameCount != kCount || stored.countedSize != kSize) __builtin_trap();
    return 0;
}
