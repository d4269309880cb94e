/*
 * Exports one test's recorded points, either as CSV tables or as a single data file with a JSON of
 * metadata beside it. exportCommand reads the options, testRequest turns the test's name into its
 * files and the analysis settings, and the analysis library does the reading and writing. Damaged
 * input is only reported on standard error and the export goes on, while an output that cannot be
 * written ends it with status 1. Bad options leave as std::invalid_argument.
 */
#include "export_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "analysis/bdf_export.h"
#include "analysis/csv_export.h"
#include "core/atomic_file.h"
#include "lab/bdf_metadata.h"
#include "options.h"

namespace vez::ctl {
namespace {

std::string problemText(const analysis::FileProblem& p) {
    using Kind = analysis::FileProblem::Kind;
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when Kind grows.
    switch (p.kind) {
        case Kind::Missing:
            return "missing";
        case Kind::Unreadable:
            return "cannot be read";
        case Kind::NoColumnHeader:
            return "damaged: measured lines before the column header, left out";
        case Kind::BadLines:
            return "damaged: " + std::to_string(p.lines) + " lines do not read, left out";
    }
    return {};
}

// The header of the CLK file, or of the first RAW part without one.
std::optional<lab::TestHeader> testHeader(const analysis::TestFiles& files) {
    // Without a CLK file this relies on parts.front(), so the list must not be empty; testRequest
    // has already thrown if it is.
    const bool clk = !files.clkPath.empty();
    std::ifstream in(clk ? files.clkPath : files.parts.front().path, std::ios::binary);
    // At most the first 64 KiB are looked at. A shorter file ends the read early, so the buffer is
    // cut to the count really read; otherwise its zero bytes would reach the parser. A file that
    // does not open leaves it empty.
    std::string front(64 * 1024, '\0');
    in.read(front.data(), static_cast<std::streamsize>(front.size()));
    front.resize(static_cast<std::size_t>(in.gcount()));
    return lab::readTestHeader(front, clk);
}

int exportBdf(const Options& opt, const TestRequest& request, const std::string& out) {
    lab::BdfSource source;
    source.institution = opt.required("--institution");
    source.header = testHeader(request.files);
    source.cell = opt.text("--cell", source.header ? source.header->objectName : "");
    // No header, or one with an empty object name, stops the export here, before any file is
    // written.
    if (source.cell.empty()) throw std::invalid_argument("--cell: the test names no object");
    analysis::BdfOptions options{source.institution, source.cell,
                                 source.header ? source.header->started : std::nullopt,
                                 opt.has("--gzip")};
    const analysis::BdfExport result =
        analysis::exportTestBdf(request.files, out, options, request.options);
    reportProblems("export", result.problems);
    if (!result.failed.empty()) {
        std::fprintf(stderr, "vezctl export: cannot write %s\n", result.failed.c_str());
        return 1;
    }
    source.dataFile = std::filesystem::path(result.path).filename().string();
    // Cutting at ".bdf.csv" drops a following ".gz" too: A__B__20240101_001.bdf.csv.gz gives
    // A__B__20240101_001.json.
    const std::string json = result.path.substr(0, result.path.find(".bdf.csv")) + ".json";
    const std::string text =
        lab::bdfMetadata(source, analysis::lifeFigures(result.cycles)).dump(2) + "\n";
    // Written last because it names the data file and uses its cycles; if this fails, the data
    // file stays.
    if (!writeFileAtomically(json, text)) {
        std::fprintf(stderr, "vezctl export: cannot write %s\n", json.c_str());
        return 1;
    }
    std::printf("%s\n%s\n%lld points, %zu cycles\n", result.path.c_str(), json.c_str(),
                result.points, result.cycles.size());
    return 0;
}

}  // namespace

TestRequest testRequest(const std::string& test, long binMillivolts) {
    TestRequest r{analysis::findTestFiles(test), {}};
    // The option is in whole millivolts, the analysis in volts: 10 becomes 0.01.
    r.options.binVolts = static_cast<double>(binMillivolts) / 1000;
    if (r.files.parts.empty()) {
        throw std::invalid_argument("no RAW part of " + test + " found (" + r.files.name +
                                    "-NNNNNNNN.txt)");
    }
    return r;
}

void reportProblems(const char* command, const std::vector<analysis::FileProblem>& problems) {
    for (const analysis::FileProblem& p : problems) {
        std::fprintf(stderr, "vezctl %s: %s: %s\n", command, p.path.c_str(),
                     problemText(p).c_str());
    }
}

int exportCommand(const std::vector<std::string>& args) {
    const Options opt(args, {"--test", "--format", "--out", "--bin-mv", "--institution", "--cell"},
                      {"--gzip"});
    const std::string format = opt.text("--format", "csv");
    if (format != "csv" && format != "bdf")
        throw std::invalid_argument("--format takes csv or bdf");
    const TestRequest request =
        testRequest(opt.required("--test"), opt.number("--bin-mv", kDefaultBinMillivolts, 1, 1000));
    std::string out =
        opt.text("--out", std::filesystem::path(request.files.name).parent_path().string());
    // A test named without a directory has an empty parent path, which means the current
    // directory.
    if (out.empty()) out = ".";
    if (format == "bdf") return exportBdf(opt, request, out);
    const analysis::ExportResult result =
        analysis::exportTestCsv(request.files, out, request.options);
    reportProblems("export", result.problems);
    if (!result.failed.empty()) {
        std::fprintf(stderr, "vezctl export: cannot write %s\n", result.failed.c_str());
        return 1;
    }
    for (const std::string& path : result.written) std::printf("%s\n", path.c_str());
    std::printf("%lld points, %lld cycles\n", result.points, result.cycles);
    return 0;
}

}  // namespace vez::ctl
