#pragma once
// A command's arguments: options by name (long "--name", "--name=value", or a short "-n"),
// anywhere among the plain arguments.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct OptionSpec {
    const char* name;       // "--output"
    const char* shortName;  // "-o", or null
    bool takesValue;
};

class ArgumentList {
public:
    // Throws HostError for an unknown option, a missing value or an option given twice.
    ArgumentList(std::span<const std::string> args, std::span<const OptionSpec> options);

    bool Has(std::string_view name) const;
    std::optional<std::string> Value(std::string_view name) const;
    // A whole number of at least 0 and at most `max`; throws HostError for anything else.
    std::optional<std::int64_t> Number(std::string_view name, std::int64_t max) const;
    const std::vector<std::string>& Plain() const { return plain_; }

    // Decimal digits only, no sign, no blanks, at most `max`.
    static bool ParseWholeNumber(std::string_view text, std::int64_t max, std::int64_t& out);

private:
    std::vector<std::pair<std::string, std::string>> given_;  // long name, value
    std::vector<std::string> plain_;
};

}  // namespace host
