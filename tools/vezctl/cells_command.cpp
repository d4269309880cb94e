/*
 * Works on the lab's cell register from the command line. cellsCommand takes the first argument as
 * the action and parses the rest into Options with the flags that action knows. Import, add and
 * link check their input before they open the database, so a bad argument is refused without a
 * connection. A cell or test that is not found, or a database error, gives exit code 1; wrong
 * arguments leave as std::invalid_argument for the caller.
 */
#include "cells_command.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/number_text.h"
#include "lab/cell_csv.h"
#include "lab/cell_registry.h"
#include "options.h"

namespace vez::ctl {
namespace {

using nlohmann::json;

// Text is taken out with get because dump() would print it in quotes. Fractions get three
// decimals, while integers and booleans print as JSON writes them.
std::string field(const json& v) {
    if (v.is_null()) return "-";
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_float()) return fixedText(v.get<double>(), 3);
    return v.dump();
}

// Keeps a flag that was not given (nullopt) apart from one given with an empty text.
std::optional<std::string> optionalText(const Options& opt, const std::string& name) {
    return opt.has(name) ? std::optional<std::string>(opt.text(name)) : std::nullopt;
}

int importCells(const Options& opt, const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    // Inserting a stream buffer that yields no bytes sets the fail bit, so an empty file is
    // refused here just like one that cannot be opened.
    if (!(in && bytes << in.rdbuf())) throw std::invalid_argument("cannot read " + file);
    const std::vector<lab::CellRecord> cells = lab::readCellsCsv(bytes.str());
    lab::Pg db(opt.required("--db"));
    lab::putCells(db, cells);
    std::printf("%zu cells imported\n", cells.size());
    return 0;
}

int addCell(const Options& opt) {
    lab::CellRecord c;
    c.ident = opt.required("--ident");
    c.family = optionalText(opt, "--family");
    c.maker = optionalText(opt, "--maker");
    c.chemistry = optionalText(opt, "--chemistry");
    c.batch = optionalText(opt, "--batch");
    c.receivedOn = optionalText(opt, "--received");
    if (c.receivedOn && !lab::isDate(*c.receivedOn)) {
        throw std::invalid_argument("--received takes YYYY-MM-DD");
    }
    if (opt.has("--capacity-ah")) {
        c.nominalCapacityAh = parseNumber(opt.text("--capacity-ah"), std::chars_format::fixed);
        // Written as !(x > 0) so that a NaN is refused along with zero and negative capacities;
        // text that is no number has already left the value empty.
        if (!c.nominalCapacityAh || !(*c.nominalCapacityAh > 0)) {
            throw std::invalid_argument("--capacity-ah takes a capacity in Ah: 2.5");
        }
    }
    c.notes = opt.text("--notes");
    lab::Pg db(opt.required("--db"));
    lab::putCell(db, c, false);
    std::printf("cell %s added\n", c.ident.c_str());
    return 0;
}

int showCell(const Options& opt) {
    lab::Pg db(opt.required("--db"));
    const std::string ident = opt.required("--ident");
    const auto cell = lab::cellDetail(db, ident);
    if (!cell) {
        std::fprintf(stderr, "vezctl cells: no cell %s\n", ident.c_str());
        return 1;
    }
    for (const char* name : lab::kCellColumns) {
        std::printf("%-20s %s\n", name, field((*cell)["cell"][name]).c_str());
    }
    std::printf("\n%zu tests\n", (*cell)["tests"].size());
    // A cell without tests prints "0 tests" and no rows. The linked mark compares with true, so a
    // null there counts as not linked.
    for (const json& t : (*cell)["tests"]) {
        std::printf("%8s  %-20s  %s  %s%s\n", field(t["test_id"]).c_str(),
                    field(t["started_at"]).c_str(), field(t["analyzer"]).c_str(),
                    field(t["object_name"]).c_str(), t["linked"] == true ? "  (linked)" : "");
    }
    return 0;
}

int listCells(const Options& opt) {
    lab::Pg db(opt.required("--db"));
    const json cells = lab::listCells(db, optionalText(opt, "--batch"));
    std::printf("%-20s %-16s %-12s %-10s %8s %-12s %5s\n", "ident", "family", "batch", "chemistry",
                "Ah", "received", "tests");
    // The rows are const, and operator[] on a const json adds no missing key: each name used here
    // has to be in the row, with null for an unknown value, which prints as "-".
    for (const json& c : cells) {
        std::printf("%-20s %-16s %-12s %-10s %8s %-12s %5s\n", field(c["ident"]).c_str(),
                    field(c["family"]).c_str(), field(c["batch"]).c_str(),
                    field(c["chemistry"]).c_str(), field(c["nominal_capacity_ah"]).c_str(),
                    field(c["received_on"]).c_str(), field(c["tests"]).c_str());
    }
    return 0;
}

int linkCell(const Options& opt) {
    const auto test = parseInteger(opt.required("--test"));
    if (!test || *test <= 0) throw std::invalid_argument("--test takes a test's number");
    const std::string ident = opt.required("--cell");
    lab::Pg db(opt.required("--db"));
    // Both misses are told apart by name, so the user learns which of the two arguments to
    // correct.
    switch (lab::linkTest(db, *test, ident)) {
        case lab::LinkResult::NoSuchCell:
            std::fprintf(stderr, "vezctl cells: no cell %s\n", ident.c_str());
            return 1;
        case lab::LinkResult::NoSuchTest:
            std::fprintf(stderr, "vezctl cells: no test %lld\n", *test);
            return 1;
        case lab::LinkResult::Linked:
            break;
    }
    std::printf("test %lld is cell %s's\n", *test, ident.c_str());
    return 0;
}

}  // namespace

int cellsCommand(const std::vector<std::string>& args) {
    if (args.empty()) throw std::invalid_argument("import, add, show, list or link");
    const std::string what = args.front();
    std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
        if (what == "import") {
            // The file is positional and comes first. A leading "--" means it was left out, and
            // without this test a flag would be taken for the file's name.
            if (rest.empty() || rest.front().rfind("--", 0) == 0) {
                throw std::invalid_argument("import FILE.csv --db URL");
            }
            const std::string file = rest.front();
            rest.erase(rest.begin());
            return importCells(Options(rest, {"--db"}, {}), file);
        }
        if (what == "add") {
            return addCell(Options(rest,
                                   {"--db", "--ident", "--family", "--maker", "--chemistry",
                                    "--capacity-ah", "--batch", "--received", "--notes"},
                                   {}));
        }
        if (what == "show") return showCell(Options(rest, {"--db", "--ident"}, {}));
        if (what == "list") return listCells(Options(rest, {"--db", "--batch"}, {}));
        if (what == "link") return linkCell(Options(rest, {"--db", "--test", "--cell"}, {}));
    } catch (const lab::PgError& e) {
        std::fprintf(stderr, "vezctl cells: %s\n", e.what());
        return 1;
    }
    throw std::invalid_argument("import, add, show, list or link, not " + what);
}

}  // namespace vez::ctl
