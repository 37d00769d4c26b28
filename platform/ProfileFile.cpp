/*
 * Reads and edits INI texts. For lookups the file's bytes are decoded once into UTF-8. For writes
 * the file is edited in its own code units, so bytes outside the edit stay as they were.
 * WalkSection is the single line scanner: Find uses it to locate a key and an insertion point, Get
 * and Keys read through it, and Edit turns Find's offsets into a replaced value or an inserted
 * line or section. WriteProfileString reads the raw file, picks its encoding from the BOM, edits
 * in that encoding and hands the result to ReplaceFileContents.
 */
#include "platform/ProfileFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/FileHandle.h"
#include "platform/ReplaceFile.h"
#include "platform/Utf.h"

namespace platform {
namespace {

enum class Encoding { Utf8, Utf8Bom, Utf16LeBom };

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// Only a BOM picks an encoding: a UTF-16LE file without one, and an empty file, are both taken as
// UTF-8.
Encoding Detect(std::string_view bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return Encoding::Utf16LeBom;
    if (bytes.substr(0, 3) == kUtf8Bom) return Encoding::Utf8Bom;
    return Encoding::Utf8;
}

// Pairs bytes low byte first; an odd trailing byte is left out here and is kept separately by the
// writer.
std::u16string DecodeUtf16Le(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return units;
}

// The inverse of DecodeUtf16Le, so decoding and re-encoding gives back any even-length input
// unchanged.
std::string EncodeUtf16Le(std::u16string_view units) {
    std::string bytes(units.size() * 2, '\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    return bytes;
}

template <typename Ch>
bool IsBlank(Ch c) {
    return c == ' ' || c == '\t';
}

template <typename Ch>
bool SameName(std::basic_string_view<Ch> a, std::string_view b) {
    // Only ASCII A to Z are folded; every other unit or byte must be equal. A UTF-16 unit is
    // compared with the byte of b taken as a number.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<char32_t>(a[i]);
        auto y = static_cast<char32_t>(static_cast<unsigned char>(b[i]));
        if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
        if (x != y) return false;
    }
    return true;
}

template <typename Ch>
std::basic_string_view<Ch> Trim(std::basic_string_view<Ch> s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Where a key lives in a file, in code units of the file's own text.
struct Location {
    bool sectionFound = false;
    std::size_t insertAt = 0;   // after the section's last non-blank line (when the key is absent)
    bool keyFound = false;
    std::size_t lineStart = 0;  // the key's line, without its line end
    std::size_t lineEnd = 0;
    // Just past the first '=' of the key line, before any blanks that follow it.
    std::size_t valueStart = 0;
};

// Walks the first section named `section`: `entered(next)` once at its header line, then
// `visit(line, pos, contentEnd, next)` for each non-blank line in it (trimmed; pos and next
// bound the line with its end, contentEnd without it) until `visit` returns false. The one
// rule for which lines a section holds, for reading a key, finding where to write one, and
// listing them.
template <typename Ch, typename Entered, typename Visit>
void WalkSection(std::basic_string_view<Ch> text, std::string_view section, Entered entered, Visit visit) {
    bool inSection = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(Ch('\n'), pos);
        // One past the LF, or the text's end for a last line without one.
        const std::size_t next = end == std::basic_string_view<Ch>::npos ? text.size() : end + 1;
        if (end == std::basic_string_view<Ch>::npos) end = text.size();
        std::size_t contentEnd = end;
        // A CR before the LF is left out of the content, so CRLF and LF files yield the same
        // trimmed lines.
        if (contentEnd > pos && text[contentEnd - 1] == Ch('\r')) --contentEnd;
        const auto line = Trim(text.substr(pos, contentEnd - pos));

        if (!line.empty() && line.front() == Ch('[')) {
            if (inSection) return;  // only the first matching section counts
            const std::size_t close = line.find(Ch(']'));
            // Without a closing bracket the rest of the line is the name: "[Clip" and "[ Clip ] x"
            // both name Clip.
            const auto name = Trim(line.substr(1, close == line.npos ? line.npos : close - 1));
            if (SameName(name, section)) {
                inSection = true;
                entered(next);
            }
        } else if (inSection && !line.empty()) {
            // Blank lines never reach visit, so they do not move Find's insertAt.
            if (!visit(line, pos, contentEnd, next)) return;
        }
        pos = next;
    }
}

// The name of a key line (";" starts a comment); empty when the line holds no key.
template <typename Ch>
std::basic_string_view<Ch> KeyName(std::basic_string_view<Ch> line) {
    const std::size_t eq = line.find(Ch('='));
    // line is never empty here because WalkSection passes only non-empty lines. A line starting
    // with ';' counts as a comment even when it holds '='.
    if (line.front() == Ch(';') || eq == line.npos) return {};
    return Trim(line.substr(0, eq));
}

template <typename Ch>
Location Find(std::basic_string_view<Ch> text, std::string_view section, std::string_view key) {
    Location loc;
    WalkSection(
        text, section,
        [&](std::size_t next) {
            loc.sectionFound = true;
            // For a section with no lines, a new key goes straight after its header line.
            loc.insertAt = next;
        },
        [&](std::basic_string_view<Ch> line, std::size_t pos, std::size_t contentEnd, std::size_t next) {
            // Every visited line moves insertAt past itself. When the key is absent, insertAt ends
            // after the section's last non-blank line, comment lines included, and before any
            // trailing blanks.
            loc.insertAt = next;
            if (!SameName(KeyName(line), key)) return true;
            loc.keyFound = true;
            loc.lineStart = pos;
            loc.lineEnd = contentEnd;
            // The offset in text of the character after the first '=', taken from the trimmed
            // view's pointer, which points into text.
            loc.valueStart = static_cast<std::size_t>(line.data() + line.find(Ch('=')) + 1 - text.data());
            // Stops at the first match, so later duplicates are neither read nor edited.
            return false;
        });
    return loc;
}

// ok is false when the open fails (errno from OpenRead) or any read fails; bytes read before a
// failed read are discarded.
std::string ReadAll(const std::string& path, bool* ok) {
    std::string bytes;
    FileHandle file = FileHandle::OpenRead(path);
    *ok = file.Valid();
    if (!*ok) return bytes;
    char block[65536];
    for (;;) {
        const std::int64_t n = file.Read(block, sizeof block);
        if (n < 0) {
            *ok = false;
            return {};
        }
        if (n == 0) break;
        bytes.append(block, static_cast<std::size_t>(n));
    }
    return bytes;
}

template <typename Ch>
std::basic_string<Ch> Widen(std::string_view ascii) {
    // Each char becomes one Ch of the same value. It is used for line ends, brackets, and key and
    // section names.
    return std::basic_string<Ch>(ascii.begin(), ascii.end());
}

// Edits one key in a text of the file's own code units.
template <typename Ch>
std::basic_string<Ch> Edit(std::basic_string<Ch> text, std::string_view section, std::string_view key,
                           const std::basic_string<Ch>& value) {
    const std::basic_string_view<Ch> view(text);
    // Line ends follow the file: CRLF when any CRLF occurs or the text has no LF at all, so a new
    // file gets CRLF; otherwise LF.
    const bool crlf = view.find(Ch('\n')) == view.npos || view.find(Widen<Ch>("\r\n")) != view.npos;
    const std::basic_string<Ch> eol = Widen<Ch>(crlf ? "\r\n" : "\n");
    const Location loc = Find(view, section, key);
    if (loc.keyFound) {
        // Only the part after '=' up to the CR or LF is replaced. The key and '=' stay, and the
        // line end stays. "Rate = 25\r\n" set to 30 gives "Rate =30\r\n".
        return text.replace(loc.valueStart, loc.lineEnd - loc.valueStart, value);
    }
    const std::basic_string<Ch> entry = Widen<Ch>(key) + Ch('=') + value + eol;
    // A file whose last line has no line end needs one before a new line. One cut after its CR
    // is completed, not given a second CR: the reader would take that CR into the line.
    auto lineEndAfter = [&](std::size_t at) {
        // The text start or a preceding LF needs nothing, a lone CR needs only LF, and anything
        // else needs a full eol.
        return at == 0 || text[at - 1] == Ch('\n') ? std::basic_string<Ch>()
               : text[at - 1] == Ch('\r')          ? std::basic_string<Ch>(1, Ch('\n'))
                                                    : eol;
    };
    if (loc.sectionFound) {
        // insertAt follows the last line's end, or is the text's end when that line has none;
        // lineEndAfter then supplies it.
        return text.insert(loc.insertAt, lineEndAfter(loc.insertAt) + entry);
    }
    // Without the section, the last line is completed and then a new header and the entry are
    // appended.
    text += lineEndAfter(text.size());
    return text + Ch('[') + Widen<Ch>(section) + Ch(']') + eol + entry;
}

}  // namespace

ProfileFile ProfileFile::Load(const std::string& path) {
    bool ok = false;
    const std::string bytes = ReadAll(path, &ok);
    // A failed read hands Parse an empty view, never partial bytes.
    return Parse(ok ? std::string_view(bytes) : std::string_view());
}

ProfileFile ProfileFile::Parse(std::string_view bytes) {
    ProfileFile file;
    switch (Detect(bytes)) {
        // The text is converted to UTF-8 without its BOM; an odd last byte is lost here, and line
        // ends stay as they were.
        case Encoding::Utf16LeBom: file.text_ = Utf16ToUtf8(DecodeUtf16Le(bytes.substr(2))); break;
        case Encoding::Utf8Bom: file.text_ = bytes.substr(3); break;
        case Encoding::Utf8: file.text_ = bytes; break;
    }
    return file;
}

std::optional<std::string> ProfileFile::Get(std::string_view section, std::string_view key) const {
    const std::string_view text(text_);
    const Location loc = Find(text, section, key);
    if (!loc.keyFound) return std::nullopt;
    // The value runs from after '=' to the line end without CR and is trimmed of blanks. One pair
    // of quotes goes only when both ends are quotes: "\"a b\"" gives a b, while a lone quote
    // stays.
    auto value = Trim(text.substr(loc.valueStart, loc.lineEnd - loc.valueStart));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    std::u16string wide = Utf8ToUtf16(value);
    // The limit is counted in UTF-16 units, the host's measure: 300 units are cut to kMaxValue,
    // 259, or to 258 when the 259th unit is a high surrogate.
    if (wide.size() > kMaxValue) {
        std::size_t n = kMaxValue;
        if (wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;  // never half a surrogate pair
        wide.resize(n);
        return Utf16ToUtf8(wide);
    }
    // A value that fits comes back as the file's own UTF-8 bytes, without a re-encoding.
    return std::string(value);
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key, std::string_view fallback) const {
    auto value = Get(section, key);
    return value ? *value : std::string(fallback);
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
    const auto value = Get(section, key);
    if (!value) return fallback;
    const char* p = value->c_str();
    bool negative = false;
    // One sign is taken and the digits must follow directly: "12abc" gives 12, while "abc" and "+
    // 5" give 0.
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // Holding n at INT_MAX + 1 keeps it within long long and still lets "-2147483648" reach
        // INT_MIN exactly after negation.
        if (n > INT_MAX) n = static_cast<long long>(INT_MAX) + 1;  // saturate; never overflow
    }
    n = negative ? -n : n;
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

std::vector<std::string> ProfileFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    // The same walk as Find, but it never stops early, and lines without a key name are left out.
    WalkSection(
        std::string_view(text_), section, [](std::size_t) {},
        [&](std::string_view line, std::size_t, std::size_t, std::size_t) {
            if (const std::string_view name = KeyName(line); !name.empty()) keys.emplace_back(name);
            return true;
        });
    return keys;
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    bool exists = false;
    const std::string bytes = ReadAll(path, &exists);
    // A missing file (ENOENT) is edited as empty text and so gets a new section; any other open or
    // read failure returns here with errno as it was set.
    if (!exists && errno != ENOENT) return false;

    std::string updated;
    switch (Detect(bytes)) {
        case Encoding::Utf16LeBom: {
            const std::u16string units = DecodeUtf16Le(std::string_view(bytes).substr(2));
            // The two BOM bytes are kept as read; the edit runs on UTF-16 units, with the value
            // converted to UTF-16 first.
            updated = bytes.substr(0, 2) + EncodeUtf16Le(Edit(units, section, key, Utf8ToUtf16(value)));
            // An odd trailing byte is not ours to judge: keep it.
            if (bytes.size() % 2 == 1) updated += bytes.back();
            break;
        }
        case Encoding::Utf8Bom:
            updated = kUtf8Bom + Edit(bytes.substr(3), section, key, std::string(value));
            break;
        case Encoding::Utf8:
            updated = Edit(bytes, section, key, std::string(value));
            break;
    }
    // The file is not touched until the whole new content is built.
    return ReplaceFileContents(path, updated);
}

}  // namespace platform
