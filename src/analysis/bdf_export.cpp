/*
 * Exports one test to a data file under a name not yet taken. The analysis pushes points into
 * BdfRows, which passes blocks of text to DataFile, which writes them to a temporary file. The
 * rows have to be finished before the file is closed, since closing gives the file its final name.
 * A failure at either step is reported through the result's `failed` path.
 */
#include "analysis/bdf_export.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "analysis/bdf_rows.h"
#include "core/durable_io.h"

namespace vez::analysis {
namespace {

namespace fs = std::filesystem;

constexpr int kMostNumbers = 999;

// The file, plain or gzip, written under a temporary name and renamed once whole.
class DataFile {
public:
    DataFile(std::string path, bool gzip) : path_(std::move(path)), temp_(path_ + ".tmp") {
        if (gzip) {
            gz_ = gzopen(temp_.c_str(), "wb6");
        } else {
            plain_ = std::fopen(temp_.c_str(), "wb");
        }
    }
    // Cleans up after an export that stopped early: whatever is still open is closed, and the
    // temporary file is removed unless it was renamed.
    ~DataFile() {
        if (gz_) gzclose(gz_);
        if (plain_) std::fclose(plain_);
        if (!renamed_) std::remove(temp_.c_str());
    }
    bool write(std::string_view bytes) {
        // An empty block succeeds if the file is open; gzwrite returns 0 for errors, so its result
        // would be ambiguous here.
        if (bytes.empty()) return gz_ || plain_;
        if (gz_)
            return gzwrite(gz_, bytes.data(), static_cast<unsigned>(bytes.size())) ==
                   static_cast<int>(bytes.size());
        return plain_ && std::fwrite(bytes.data(), 1, bytes.size(), plain_) == bytes.size();
    }
    bool close() {
        bool ok = gz_ || plain_;
        // The pointer is cleared as it is closed, so the destructor cannot close it again. `ok`
        // stands last so that gzclose runs in any case.
        if (gz_) ok = gzclose(std::exchange(gz_, nullptr)) == Z_OK && ok;
        if (plain_) {
            // The stdio buffer has to reach the system before the sync, or the sync would miss its
            // bytes.
            ok = ok && std::fflush(plain_) == 0 && syncFileData(::fileno(plain_));
            ok = std::fclose(std::exchange(plain_, nullptr)) == 0 && ok;
        }
        renamed_ = ok && std::rename(temp_.c_str(), path_.c_str()) == 0;
        return renamed_ && syncDirectory(directoryOf(path_));
    }

private:
    std::string path_, temp_;
    gzFile gz_ = nullptr;
    std::FILE* plain_ = nullptr;
    bool renamed_ = false;
};

std::string dayText(std::optional<std::time_t> t) {
    if (!t) return "00000000";
    std::tm utc{};
    gmtime_r(&*t, &utc);
    char text[16];
    // The remainders bound each field's width, so the result is eight digits and fits the buffer:
    // time 0 gives "19700101".
    std::snprintf(text, sizeof text, "%04d%02d%02d", (utc.tm_year + 1900) % 10000,
                  (utc.tm_mon + 1) % 100, utc.tm_mday % 100);
    return text;
}

// The test time runs whole when no saved cycle is missing between the first and the last.
bool timeRunsWhole(const TestFiles& files) {
    // Compares neighbours: cycles 4, 5, 6 pass, 4, 5, 7 do not. With no part or a single one there
    // is nothing to compare and the answer is true.
    for (std::size_t k = 1; k < files.parts.size(); ++k) {
        if (files.parts[k].cycle != files.parts[k - 1].cycle + 1) return false;
    }
    return true;
}

}  // namespace

// Works byte by byte, so "Lab_1 A" becomes "Lab-1-A" and a two-byte UTF-8 letter becomes "--".
// Replacing "_" is what keeps "__" unique as the separator.
std::string bdfNamePart(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.';
        out.push_back(kept ? c : '-');
    }
    return out.empty() ? std::string("-") : out;
}

std::string bdfBaseName(const std::string& outDir, const BdfOptions& options) {
    const std::string stem = bdfNamePart(options.institution) + "__" + bdfNamePart(options.cell) +
                             "__" + dayText(options.started) + "_";
    for (int n = 1;; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", n);
        const fs::path base = fs::path(outDir) / (stem + number);
        std::error_code error;
        // Plain and gzip files share one numbering, so both names must be free. The limit ends the
        // loop and keeps the number at three digits.
        if (n == kMostNumbers || (!fs::exists(base.string() + ".bdf.csv", error) &&
                                  !fs::exists(base.string() + ".bdf.csv.gz", error))) {
            return base.string();
        }
    }
}

BdfExport exportTestBdf(const TestFiles& files, const std::string& outDir,
                        const BdfOptions& options, const AnalysisOptions& analysis) {
    std::error_code error;
    // An error is not checked here: without the folder the file does not open, the first write
    // fails and `failed` is set.
    fs::create_directories(outDir, error);
    BdfExport result;
    result.path = bdfBaseName(outDir, options) + (options.gzip ? ".bdf.csv.gz" : ".bdf.csv");
    DataFile file(result.path, options.gzip);
    std::optional<double> start;
    if (options.started && timeRunsWhole(files)) start = static_cast<double>(*options.started);
    BdfRows rows(start, [&](std::string_view bytes) { return file.write(bytes); });
    result.problems = analyzeTest(files, analysis, rows);
    // If the rows could not all be written, close is skipped and the temporary file is removed by
    // the destructor.
    if (!(rows.finish() && file.close())) result.failed = result.path;
    result.points = rows.points;
    result.cycles = std::move(rows.cycles);
    return result;
}

}  // namespace vez::analysis
