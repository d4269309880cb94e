/*
 * Turns a command's arguments into a map of values and a set of flags, which the lookups below
 * then read by name. Bad input leaves as std::invalid_argument.
 */
#include "options.h"

#include <stdexcept>

namespace vez::ctl {

Options::Options(const std::vector<std::string>& args, const std::set<std::string>& valued,
                 const std::set<std::string>& flags) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (flags.count(a)) {
            flagsSet_.insert(a);
        } else if (valued.count(a)) {
            // The next argument is taken as the value whatever it looks like, so "--db --json"
            // stores "--json" under "--db". A repeated option keeps its last value.
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            values_[a] = args[++i];
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
}

bool Options::has(const std::string& name) const {
    return flagsSet_.count(name) > 0 || values_.count(name) > 0;
}

std::string Options::text(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

std::string Options::required(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) throw std::invalid_argument(name + " is required");
    return it->second;
}

// The fallback is returned without a range check.
long Options::number(const std::string& name, long fallback, long min, long max) const {
    auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    std::size_t used = 0;
    long v = 0;
    try {
        v = std::stol(it->second, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // std::stol stops at the first character it cannot use: "12x" gives used 2 against a size of 3
    // and is refused.
    if (used != it->second.size() || v < min || v > max) {
        throw std::invalid_argument(name + " takes a whole number from " + std::to_string(min) +
                                    " to " + std::to_string(max));
    }
    return v;
}

}  // namespace vez::ctl
