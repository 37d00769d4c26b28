#pragma once
// A byte stream that is loaded block by block and handed to its consumer in pieces of any size.
// Derived classes decide where the blocks come from (OpenSource, Refill, CloseSource); the
// consumer only calls Start, Read and Stop.

#include <cstdint>
#include <mutex>
#include <string>

#include "input/TimeMarkQueue.h"

namespace qivo {

class CDataFeeder {
public:
    // The block the readers of media files load at a time.
    static constexpr std::uint32_t kBlockSize = 65536;

    CDataFeeder() = default;
    CDataFeeder(const CDataFeeder&) = delete;
    CDataFeeder& operator=(const CDataFeeder&) = delete;
    virtual ~CDataFeeder();

    // Non-zero on success. A stopped feeder may be started again and begins its stream anew.
    virtual int Start();
    // Afterwards no block is left.
    virtual int Stop();
    // Copies up to size bytes to destination (or skips them when destination is null).
    // Non-zero when data was available as the call began; delivered (optional) gets the count.
    virtual int Read(void* destination, std::uint32_t size, std::uint32_t* delivered);
    // As Read, but stops before the next noted unit start, so that what it delivers belongs to
    // one unit. pts gets the unit's time stamp when the bytes delivered start that unit, else
    // kNoTimeStamp. Marks of units passed over are dropped.
    int ReadUnit(void* destination, std::uint32_t size, std::uint32_t* delivered, std::int64_t* pts);
    // Why the data ended before the end of the input, in the clip log's words; empty when it
    // ended where the input does.
    virtual std::string EndReason() const { return {}; }
    // Damage found in the input so far that the stream went on past (lost or damaged packets of
    // a transport stream): how many times, and the first one in the clip log's words.
    virtual std::uint64_t DamageCount() const { return 0; }
    virtual std::string FirstDamage() const { return {}; }

    // Whether the feeder notes where the units of its stream start, with their time stamps
    // (transport streams have them; other feeders note none). Off by default, so that a
    // consumer that never takes them keeps none. Set before Start.
    virtual void KeepTimeMarks(bool on) { keepMarks_ = on; }
    bool KeepsTimeMarks() const { return keepMarks_; }
    // The oldest noted unit start not taken yet; false when there is none. A unit's mark is
    // noted before any byte of the unit can be read, so after a Read every unit that starts
    // in the bytes read has its mark. A consumer takes marks this way or through ReadUnit.
    bool TakeTimeMark(TimeMark* mark);

    virtual void ClearName() {}
    virtual int OpenSource() { return 0; }
    // Loads the next block; a block of length 0 marks the end of the stream.
    virtual int Refill() { return 0; }
    virtual int CloseSource() { return 0; }

protected:
    // Publishing goes through the lock so that a block may be produced on another thread than
    // the one that reads.
    void PublishBlock(const std::uint8_t* block, std::uint32_t length);
    void ClearBlock() { PublishBlock(nullptr, 0); }
    // For a derived class that must change the bytes behind the block in the same step:
    // the caller holds Lock().
    void PublishBlockLocked(const std::uint8_t* block, std::uint32_t length);
    std::mutex& Lock() { return lock_; }
    void NoteTimeMark(const TimeMark& mark);
    void ForgetTimeMarks() { marks_.Clear(); }

private:
    int ReadBytes(void* destination, std::uint32_t size, std::uint32_t* delivered, bool oneUnit);

    std::mutex lock_;
    const std::uint8_t* block_ = nullptr;
    std::uint32_t blockLength_ = 0;
    std::uint32_t readPosition_ = 0;
    // Bytes read since the start, the position marks are compared with.
    std::uint64_t readOffset_ = 0;
    bool keepMarks_ = false;
    TimeMarkQueue marks_;
};

}  // namespace qivo
