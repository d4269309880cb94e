#include "export_command.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "analysis/csv_export.h"
#include "options.h"

namespace vez::ctl {
namespace {

std::string problemText(const analysis::FileProblem& p) {
    using Kind = analysis::FileProblem::Kind;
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

}  // namespace

TestRequest testRequest(const std::string& test, long binMillivolts) {
    TestRequest r{analysis::findTestFiles(test), {}};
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
    const Options opt(args, {"--test", "--format", "--out", "--bin-mv"}, {});
    if (opt.text("--format", "csv") != "csv") throw std::invalid_argument("--format takes csv");
    const TestRequest request =
        testRequest(opt.required("--test"), opt.number("--bin-mv", kDefaultBinMillivolts, 1, 1000));
    const std::string out =
        opt.text("--out", std::filesystem::path(request.files.name).parent_path().string());
    const analysis::ExportResult result =
        analysis::exportTestCsv(request.files, out.empty() ? "." : out, request.options);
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
