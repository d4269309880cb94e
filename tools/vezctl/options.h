#pragma once
// "--name value" and "--flag" options of a vezctl command.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vez::ctl {

class Options {
public:
    // Parses args; names in `flags` take no value. Throws std::invalid_argument with
    // a message fit for the terminal on an unknown option or a missing value.
    Options(const std::vector<std::string>& args, const std::set<std::string>& valued,
            const std::set<std::string>& flags);

    bool has(const std::string& name) const;
    std::string text(const std::string& name, const std::string& fallback = "") const;
    std::string required(const std::string& name) const;
    // A whole number within [min, max]; throws with a clear message otherwise.
    long number(const std::string& name, long fallback, long min, long max) const;

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> flagsSet_;
};

}  // namespace vez::ctl
