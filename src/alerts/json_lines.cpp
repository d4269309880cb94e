/*
 * Parses JSON once and gets both the value tree and the line of each value. The text goes to the
 * parser through NotingIterator, which records in a shared counter how far it has read. LineSax
 * passes the parser's callbacks on to the library's own tree builder and, on the way, files the
 * line of the last character read under the value's JSON pointer. lineOf() later looks pointers up
 * in that map, and a failed parse gives its line and reason through JsonProblem.
 */
#include "alerts/json_lines.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace vez::alerts {
namespace {

using nlohmann::json;

// An iterator over the text that notes how far the parser has read, for the line of each value.
class NotingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // Copies share the one counter, so it stays right however the parser copies its iterators.
    NotingIterator(const char* at, std::size_t* furthest, const char* begin)
        : at_(at), furthest_(furthest), begin_(begin) {}
    // Reading a character is what moves the counter, to its offset plus one; 0 means that nothing
    // was read. It never goes back.
    const char& operator*() const {
        *furthest_ = std::max(*furthest_, static_cast<std::size_t>(at_ - begin_) + 1);
        return *at_;
    }
    NotingIterator& operator++() {
        ++at_;
        return *this;
    }
    NotingIterator operator++(int) {
        NotingIterator was = *this;
        ++at_;
        return was;
    }
    bool operator==(const NotingIterator& o) const { return at_ == o.at_; }
    bool operator!=(const NotingIterator& o) const { return at_ != o.at_; }

private:
    const char* at_;
    std::size_t* furthest_;
    const char* begin_;
};

// The base's methods are hidden, not overridden: the parser calls these because it is given a
// pointer to LineSax itself. Each must still call its Base namesake, or the tree would lack that
// value. The base is in the library's detail namespace, which may change with the library.
class LineSax : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<json>;
    // `false` makes the base report a parse error by its return value instead of throwing. The
    // line ends are gathered in ascending order, as the binary search in lineAt() needs.
    LineSax(json& root, std::string_view text, const std::size_t& furthest,
            std::map<std::string, int>& lines)
        : Base(root, false), furthest_(furthest), lines_(lines) {
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (text[k] == '\n') lineEnds_.push_back(k);
        }
    }

    bool null() {
        return scalar([&] { return Base::null(); });
    }
    bool boolean(bool v) {
        return scalar([&] { return Base::boolean(v); });
    }
    bool number_integer(number_integer_t v) {
        return scalar([&] { return Base::number_integer(v); });
    }
    bool number_unsigned(number_unsigned_t v) {
        return scalar([&] { return Base::number_unsigned(v); });
    }
    bool number_float(number_float_t v, const string_t& s) {
        return scalar([&] { return Base::number_float(v, s); });
    }
    bool string(string_t& v) {
        return scalar([&] { return Base::string(v); });
    }
    bool start_object(std::size_t n) {
        // Noted before the frame is pushed, while pointer() still names the object itself and not
        // something inside it.
        note();
        frames_.push_back({false, {}, 0});
        return Base::start_object(n);
    }
    bool key(string_t& k) {
        // The key must be in the frame before note(), which builds the pointer from it. The line
        // noted here is the key's; the value's own replaces it when it is read.
        frames_.back().key = k;
        note();
        return Base::key(k);
    }
    bool end_object() {
        // With the inner frame gone, advance() counts the finished object as one element of the
        // array around it, if there is one.
        frames_.pop_back();
        advance();
        return Base::end_object();
    }
    bool start_array(std::size_t n) {
        note();
        frames_.push_back({true, {}, 0});
        return Base::start_array(n);
    }
    bool end_array() {
        frames_.pop_back();
        advance();
        return Base::end_array();
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e) {
        // `position` counts the characters read, so the last one is at position - 1; the check
        // keeps 0 from wrapping round.
        errorLine_ = lineAt(position > 0 ? position - 1 : 0);
        errorText_ = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..."
        if (const auto colon = errorText_.find(": "); colon != std::string::npos) {
            errorText_ = errorText_.substr(colon + 2);
        }
        (void)token;
        return Base::parse_error(position, token, e);
    }
    int errorLine() const { return errorLine_; }
    const std::string& errorText() const { return errorText_; }

private:
    // One open object or array: an object uses `key`, an array the `index` of its current element.
    struct Frame {
        bool array;
        std::string key;
        std::size_t index;
    };

    template <class F>
    bool scalar(F&& base) {
        // Noted before advancing: the other way round, element 0 would be filed under "/1".
        note();
        advance();
        return base();
    }
    void note() { lines_[pointer()] = lineAt(furthest_ > 0 ? furthest_ - 1 : 0); }
    void advance() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
    }
    // The path of the current value, with "~" and "/" in keys escaped as JSON pointers require:
    // the key "a/b~c" gives "/a~1b~0c". The root is the empty string.
    std::string pointer() const {
        std::string p;
        for (const Frame& f : frames_) {
            p += '/';
            if (f.array) {
                p += std::to_string(f.index);
                continue;
            }
            for (const char c : f.key) {
                if (c == '~') {
                    p += "~0";
                } else if (c == '/') {
                    p += "~1";
                } else {
                    p += c;
                }
            }
        }
        return p;
    }
    int lineAt(std::size_t offset) const {
        return static_cast<int>(std::lower_bound(lineEnds_.begin(), lineEnds_.end(), offset) -
                                lineEnds_.begin()) +
               1;
    }

    const std::size_t& furthest_;
    std::map<std::string, int>& lines_;
    std::vector<std::size_t> lineEnds_;
    std::vector<Frame> frames_;
    int errorLine_ = 0;
    std::string errorText_;
};

}  // namespace

int JsonWithLines::lineOf(const std::string& pointer) const {
    // The value itself, else the nearest enclosing one that has a line.
    for (std::string p = pointer;; p = p.substr(0, p.rfind('/'))) {
        // "/rules/0/kinds" falls back to "/rules/0", "/rules" and at last the root, so a missing
        // member is reported at the object that lacks it.
        if (const auto it = lines.find(p); it != lines.end()) return it->second;
        if (p.empty()) return 1;
    }
}

std::optional<JsonWithLines> parseJsonWithLines(std::string_view text, JsonProblem& problem) {
    JsonWithLines out;
    std::size_t furthest = 0;
    // The parser writes straight into `out` and reads `furthest` by reference, so both must stay
    // in place until it is done.
    LineSax sax(out.value, text, furthest, out.lines);
    const NotingIterator first(text.data(), &furthest, text.data());
    const NotingIterator last(text.data() + text.size(), &furthest, text.data());
    if (!json::sax_parse(first, last, &sax) || sax.is_errored()) {
        // `problem` is written only on failure.
        problem = {sax.errorLine() > 0 ? sax.errorLine() : 1,
                   sax.errorText().empty() ? "not JSON" : sax.errorText()};
        return std::nullopt;
    }
    return out;
}

}  // namespace vez::alerts
