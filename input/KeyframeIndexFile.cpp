/*
 * Writes and reads the keyframe index as a little-endian binary file: a fixed header, then one
 * fixed-size record per point, then a checksum of all the bytes before it. The header holds the
 * magic, the version, the media's size, time, codec and container, and the index's own fields.
 * Describe gathers the media facts, Encode lays them out with Put, and Write hands the bytes to
 * ReplaceFileContents. Read checks the magic, version, checksum, length, staleness and point order
 * in that order, and only then hands the index over whole.
 */
#include "input/KeyframeIndexFile.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/ReplaceFile.h"
#include "platform/Utf8Path.h"

namespace qivo {
namespace {

constexpr char kMagic[8] = {'Q', 'I', 'V', 'O', 'K', 'I', 'D', 'X'};
// Read treats any other value as damage, so a change of layout needs a new number.
constexpr std::uint32_t kVersion = 1;
// magic, version, size, time, codec, container, pid, packet size, pictures, point count
constexpr std::size_t kHeaderBytes = 8 + 4 + 8 + 8 + 4 + 1 + 2 + 4 + 8 + 4;
// Per point: the file position, the picture number and the proven flag. The failed flag is not
// stored, so a read index starts with no point failed.
constexpr std::size_t kPointBytes = 8 + 4 + 1;
constexpr std::size_t kChecksumBytes = 8;

// FNV-1a: a changed or cut byte shows; the file defends against damage, not against forgery.
std::uint64_t Checksum(const std::string& bytes, std::size_t size) {
    // Hashes only the first `size` bytes, so Read can check the body without the checksum stored
    // after it.
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ static_cast<std::uint8_t>(bytes[i])) * 0x100000001B3ull;
    return h;
}

void Put(std::string& out, std::uint64_t value, int bytes) {
    // Least significant byte first, the order Cursor::Get reads back; for example, 0x0102 in 2
    // bytes is written 02 01.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

class Cursor {
public:
    explicit Cursor(const std::string& bytes) : bytes_(bytes) {}
    std::uint64_t Get(int bytes) {
        std::uint64_t value = 0;
        // No bounds check here: Read calls it only after the length checks have shown that the
        // bytes are there.
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<std::uint8_t>(bytes_[at_ + i])} << (8 * i);
        at_ += static_cast<std::size_t>(bytes);
        return value;
    }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

}  // namespace

bool KeyframeIndexFile::Describe(const std::string& path, std::uint32_t codec, bool transportStream, Media* media) {
    std::error_code error;
    const std::filesystem::path file = platform::PathFromUtf8(path);
    if (!std::filesystem::is_regular_file(file, error)) return false;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return false;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error) return false;
    media->size = size;
    // The raw tick count of the filesystem clock, compared only for equality with the stored one.
    media->modified = static_cast<std::int64_t>(modified.time_since_epoch().count());
    media->codec = codec;
    media->transportStream = transportStream;
    return true;
}

std::string KeyframeIndexFile::Encode(const Media& media, const KeyframeIndex& index) {
    std::string out(kMagic, sizeof kMagic);
    out.reserve(kHeaderBytes + index.points.size() * kPointBytes + kChecksumBytes);
    Put(out, kVersion, 4);
    Put(out, media.size, 8);
    Put(out, static_cast<std::uint64_t>(media.modified), 8);
    Put(out, media.codec, 4);
    Put(out, media.transportStream ? 1 : 0, 1);
    Put(out, index.pid, 2);
    Put(out, index.packetSize, 4);
    Put(out, static_cast<std::uint64_t>(index.pictures), 8);
    Put(out, index.points.size(), 4);
    for (const KeyframePoint& point : index.points) {
        Put(out, point.filePosition, 8);
        Put(out, static_cast<std::uint32_t>(point.picture), 4);
        Put(out, point.proven ? 1 : 0, 1);
    }
    // The checksum covers every byte written before it, the magic included.
    Put(out, Checksum(out, out.size()), 8);
    return out;
}

bool KeyframeIndexFile::Write(const std::string& path, const Media& media, const KeyframeIndex& index) {
    return platform::ReplaceFileContents(path, Encode(media, index));
}

KeyframeIndexFile::Outcome KeyframeIndexFile::Read(const std::string& path, const Media& media, KeyframeIndex* index,
                                                   std::string* why) {
    std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
    if (!in) return Outcome::kMissing;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *why = "it cannot be read";
        return Outcome::kDamaged;
    }
    // Anything shorter than the header and checksum of an empty index cannot hold a header.
    if (bytes.size() < kHeaderBytes + kChecksumBytes || bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) {
        *why = "it is not a keyframe index";
        return Outcome::kDamaged;
    }
    Cursor header(bytes);
    header.Get(sizeof kMagic);
    if (header.Get(4) != kVersion) {
        *why = "it is of another version";
        return Outcome::kDamaged;
    }
    // The last eight bytes are the stored checksum, in the byte order Put wrote it.
    const std::size_t body = bytes.size() - kChecksumBytes;
    std::uint64_t stored = 0;
    for (int i = 0; i < 8; ++i) stored |= std::uint64_t{static_cast<std::uint8_t>(bytes[body + i])} << (8 * i);
    if (stored != Checksum(bytes, body)) {
        *why = "its checksum does not match its bytes";
        return Outcome::kDamaged;
    }
    Media indexed;
    indexed.size = header.Get(8);
    indexed.modified = static_cast<std::int64_t>(header.Get(8));
    indexed.codec = static_cast<std::uint32_t>(header.Get(4));
    indexed.transportStream = header.Get(1) != 0;
    KeyframeIndex read;
    read.pid = static_cast<std::uint16_t>(header.Get(2));
    read.packetSize = static_cast<std::uint32_t>(header.Get(4));
    read.pictures = static_cast<std::int64_t>(header.Get(8));
    const std::uint64_t count = header.Get(4);
    // The header is 51 bytes and each point 13, so an index of 3 points has a 90-byte body; a
    // remainder or another count means a cut or padded file.
    if (count != (body - kHeaderBytes) / kPointBytes || (body - kHeaderBytes) % kPointBytes != 0) {
        *why = "its length does not match its point count";
        return Outcome::kDamaged;
    }
    // Tested only after the bytes have proven whole, so a damaged file is never reported as stale.
    if (!(indexed == media)) return Outcome::kStale;
    read.points.resize(static_cast<std::size_t>(count));
    // Starting at -1 lets the first point be picture 0, after which pictures must rise strictly.
    std::int32_t previous = -1;
    for (KeyframePoint& point : read.points) {
        point.filePosition = header.Get(8);
        // Going through uint32 turns the stored 32 bits back into the int32 that Encode wrote.
        point.picture = static_cast<std::int32_t>(static_cast<std::uint32_t>(header.Get(4)));
        point.proven = header.Get(1) != 0;
        // The lookups rely on the order; a file that breaks it was not written by us.
        if (point.picture <= previous || point.filePosition >= media.size) {
            *why = "its points are out of order";
            return Outcome::kDamaged;
        }
        previous = point.picture;
    }
    *index = std::move(read);
    return Outcome::kRead;
}

}  // namespace qivo
