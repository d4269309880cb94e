/*
 * Writes and reads the request files that carry a remote start or stop through the inbox
 * directory. requestText and parseRequest are the two halves of one format: a fixed first line,
 * key and value lines parted by a tab, then the program's size and its raw bytes. A new key must
 * be added to both, since the reader refuses unknown ones. writeRequest puts the text into a file
 * named by the id, and inboxIds finds those names again.
 */
#include "control/request_file.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/atomic_file.h"
#include "core/durable_io.h"

namespace vez::control {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "VEZ request 1\n";
constexpr std::string_view kSuffix = ".req";

bool carried(std::string_view text) {
    // A line break inside a value would end its line early, and the reader would take the rest for
    // another key.
    return text.find_first_of("\t\r\n") == std::string_view::npos;
}

template <class T>
bool whole(std::string_view text, T& value) {
    // from_chars stops at the first character that does not fit, so 12x leaves end short of the
    // text's end and is refused; a number too large for T sets ec.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::optional<std::string> requestText(const RemoteRequest& r) {
    for (const std::string* text : {&r.requestedBy, &r.objectName, &r.resultFile, &r.programName}) {
        if (!carried(*text)) return std::nullopt;
    }
    std::string out(kHeader);
    const auto put = [&out](std::string_view key, std::string_view value) {
        out.append(key).append("\t").append(value).append("\n");
    };
    put("id", std::to_string(r.id));
    put("channel", std::to_string(r.channel));
    put("action", r.action == RequestAction::Start ? "start" : "stop");
    put("requested_by", r.requestedBy);
    put("object", r.objectName);
    put("result_file", r.resultFile);
    put("program_name", r.programName);
    // Last, with its length: the bytes run to the end of the file.
    put("program", std::to_string(r.program.size()));
    return out + r.program;
}

std::optional<RemoteRequest> parseRequest(std::string_view text) {
    if (text.substr(0, kHeader.size()) != kHeader) return std::nullopt;
    text.remove_prefix(kHeader.size());
    RemoteRequest r;
    bool action = false;
    while (true) {
        const std::size_t end = text.find('\n');
        // The program line is the only way out of the loop with a request, so a file cut off
        // before it ends here.
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, tab), value = line.substr(tab + 1);
        if (key == "program") {
            std::size_t size = 0;
            // The size must equal what is left: with 5 written, 4 or 6 bytes both refuse the file,
            // so a cut program is not taken for a whole one.
            if (!whole(value, size) || size != text.size()) return std::nullopt;
            r.program = text;
            break;
        }
        bool ok = true;
        if (key == "id") {
            ok = whole(value, r.id) && r.id > 0;
        } else if (key == "channel") {
            ok = whole(value, r.channel);
        } else if (key == "action") {
            ok = value == "start" || value == "stop";
            r.action = value == "start" ? RequestAction::Start : RequestAction::Stop;
            action = ok;
        } else if (key == "requested_by") {
            r.requestedBy = value;
        } else if (key == "object") {
            r.objectName = value;
        } else if (key == "result_file") {
            r.resultFile = value;
        } else if (key == "program_name") {
            r.programName = value;
        } else {
            ok = false;
        }
        if (!ok) return std::nullopt;
    }
    // The flag is needed because r.action alone cannot tell a missing action line from a given
    // one.
    if (r.id <= 0 || !action) return std::nullopt;
    return r;
}

std::string inboxDir(const std::string& settingsDir) {
    return (fs::path(settingsDir) / kInboxDirName).string();
}

std::string requestPath(const std::string& settingsDir, long long id) {
    return (fs::path(inboxDir(settingsDir)) / (std::to_string(id) + std::string(kSuffix))).string();
}

bool writeRequest(const std::string& settingsDir, const RemoteRequest& request) {
    const auto text = requestText(request);
    if (!text) return false;
    const std::string dir = inboxDir(settingsDir);
    std::error_code ec;
    // create_directory is true only when it made the directory, and only then has settingsDir a
    // new entry to sync; a directory that exists already is no error.
    if (fs::create_directory(dir, ec) && !syncDirectory(settingsDir)) return false;
    if (ec) return false;
    return writeFileAtomically(requestPath(settingsDir, request.id), *text);
}

std::vector<long long> inboxIds(const std::string& settingsDir) {
    std::vector<long long> ids;
    std::error_code ec;
    // A missing inbox sets ec and gives an empty list; an error on the way ends the walk with the
    // ids found so far.
    for (fs::directory_iterator it(inboxDir(settingsDir), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= kSuffix.size() ||
            name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
            continue;  // the temporary file of a write in progress, among others
        }
        long long id = 0;
        if (whole(std::string_view(name).substr(0, name.size() - kSuffix.size()), id) && id > 0) {
            ids.push_back(id);
        }
    }
    // A directory is walked in no set order; sorting lets the lower ids be taken first.
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace vez::control
