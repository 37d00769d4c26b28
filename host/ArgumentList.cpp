/*
 * Splits a command's words into plain arguments and options matched against a table of specs, then
 * answers lookups by each option's long name. The constructor is the only writer: every recognised
 * option is stored once under its long name with its value, so Has, Value and Number all search
 * the same list whichever spelling was typed. Number adds range checking on top of Value through
 * ParseWholeNumber.
 */
#include "host/ArgumentList.h"

#include <algorithm>

#include "host/HostError.h"

namespace host {

ArgumentList::ArgumentList(std::span<const std::string> args, std::span<const OptionSpec> options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "-" alone is a plain argument: standard output or input.
        if (arg.size() < 2 || arg[0] != '-') {
            plain_.push_back(arg);
            continue;
        }
        // Only a long option may carry "=value"; for a short word such as "-o=x" equals stays
        // npos, so the whole word, '=' included, is looked up and rejected as unknown.
        const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string word = arg.substr(0, equals);
        const auto spec = std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) {
            return word == o.name || (o.shortName && word == o.shortName);
        });
        if (spec == options.end()) throw HostError("unknown option " + word, HostError::Kind::kUsage);
        // Duplicates are found by long name, so "-o a --output b" is refused just as "-o a -o b"
        // is.
        if (Has(spec->name)) throw HostError(std::string(spec->name) + " given twice", HostError::Kind::kUsage);
        std::string value;
        if (equals != std::string::npos) {
            if (!spec->takesValue) {
                throw HostError(std::string(spec->name) + " takes no value", HostError::Kind::kUsage);
            }
            value = arg.substr(equals + 1);
        } else if (spec->takesValue) {
            if (i + 1 >= args.size()) {
                throw HostError(std::string(spec->name) + " needs a value", HostError::Kind::kUsage);
            }
            // The next word becomes the value whatever it looks like, so "--output -x" gives "-x";
            // the pre-increment also keeps that word from being read again as an argument.
            value = args[++i];
        }
        // An option without a value is stored with an empty string, so Has tells flags apart, not
        // Value.
        given_.emplace_back(spec->name, value);
    }
}

bool ArgumentList::Has(std::string_view name) const {
    return std::any_of(given_.begin(), given_.end(), [&](const auto& g) { return g.first == name; });
}

// Duplicates were refused at construction, so the first match is the only one.
std::optional<std::string> ArgumentList::Value(std::string_view name) const {
    for (const auto& [option, value] : given_) {
        if (option == name) return value;
    }
    return std::nullopt;
}

std::optional<std::int64_t> ArgumentList::Number(std::string_view name, std::int64_t max) const {
    const auto text = Value(name);
    if (!text) return std::nullopt;
    std::int64_t number = 0;
    if (!ParseWholeNumber(*text, max, number)) {
        throw HostError(std::string(name) + ": '" + *text + "' is not a number from 0 to " + std::to_string(max),
                        HostError::Kind::kUsage);
    }
    return number;
}

bool ArgumentList::ParseWholeNumber(std::string_view text, std::int64_t max, std::int64_t& out) {
    // Leading zeros are accepted: "007" gives 7.
    if (text.empty()) return false;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const int digit = c - '0';
        // Checks before multiplying: with max 255, "255" passes because value 25 is not above
        // (255-5)/10 = 25, while "256" fails because 25 is above (255-6)/10 = 24; the product is
        // never formed when the test fails.
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

}  // namespace host
