/*
 * Finds the directory holding the dashboard's pages and answers from it by reading files whole
 * into responses. findWebDir() settles on a directory or throws; a WebFiles then keeps its
 * directory and the matching uPlot one for its lifetime. page() joins its name unchecked, so it is
 * for names the program itself chooses, while asset() checks the name it gets. Nothing is cached:
 * each answer reads the file again.
 */
#include "dashboard/web_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vez::dashboard {
namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The match is exact, so ".PNG" gets the general byte type.
const char* contentType(const fs::path& path) {
    const std::string ext = path.extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".png") return "image/png";
    return "application/octet-stream";
}

// A file's name as the pages link it: no directories, nothing hidden.
bool plainName(const std::string& name) {
    // Refusing a leading dot rules out "." and ".." as well as hidden files. With '/' not among
    // the characters allowed below, a name cannot leave its directory.
    if (name.empty() || name.front() == '.') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Where uPlot is: installed beside the pages, or as npm put it in the source tree.
fs::path uplotDir(const fs::path& web) {
    return fs::exists(web / "uplot") ? web / "uplot" : web / "node_modules" / "uplot" / "dist";
}

HttpResponse file(const fs::path& path) {
    HttpResponse r;
    r.contentType = contentType(path);
    r.body = readWhole(path);
    return r;
}

}  // namespace

std::string findWebDir(const std::string& given, const std::string& sourceDir,
                       const std::string& program) {
    std::vector<fs::path> candidates;
    // A given directory is the only candidate: if it has no pages the search fails, rather than
    // quietly serving others.
    if (!given.empty()) {
        candidates.push_back(given);
    } else {
        std::error_code ec;
        const fs::path self = fs::canonical("/proc/self/exe", ec);
        // A program at /opt/bin/x gives /opt/share/vez/web. canonical() follows links first, so a
        // linked program finds the tree it is really installed in.
        if (!ec) candidates.push_back(self.parent_path().parent_path() / "share" / "vez" / "web");
        candidates.push_back(sourceDir);
    }
    for (const fs::path& dir : candidates) {
        if (!fs::exists(dir / "index.html")) continue;
        // The first directory with an index.html decides: without uPlot there the search throws
        // and does not try the next one.
        if (!fs::exists(uplotDir(dir) / "uPlot.iife.min.js")) {
            throw std::invalid_argument("uPlot is missing from " + dir.string() +
                                        ": run scripts/setup (npm ci in web/)");
        }
        return dir.string();
    }
    throw std::invalid_argument("no dashboard pages found (--web DIR) for " + program);
}

// uplot_ is worked out from dir_, not from the moved-from argument; this relies on dir_ being
// declared first.
WebFiles::WebFiles(std::string dir) : dir_(std::move(dir)), uplot_(uplotDir(dir_).string()) {}

HttpResponse WebFiles::page(const char* name) const { return file(fs::path(dir_) / name); }

std::optional<HttpResponse> WebFiles::asset(const std::string& name) const {
    constexpr std::string_view kUplot = "uplot/";
    if (name.compare(0, kUplot.size(), kUplot) == 0) {
        const std::string rest = name.substr(kUplot.size());
        // The rest must itself be a plain name, so "uplot/a/b.js" is refused.
        if (!plainName(rest) || !fs::is_regular_file(fs::path(uplot_) / rest)) return std::nullopt;
        return file(fs::path(uplot_) / rest);
    }
    const fs::path path = fs::path(dir_) / name;
    const std::string ext = path.extension().string();
    // ".html" is not in the list, so pages are answered through page() alone. The name is checked
    // before the disk is asked, since joining a name that starts with '/' would replace dir_
    // altogether.
    if (!plainName(name) || (ext != ".css" && ext != ".js" && ext != ".svg" && ext != ".png") ||
        !fs::is_regular_file(path)) {
        return std::nullopt;
    }
    return file(path);
}

}  // namespace vez::dashboard
