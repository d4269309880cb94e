#pragma once
// The lab database held against the result files, line by line: every RAW data line is a row of
// vez.points and every CLK step or cycle line a row of vez.cycles, once, equal in value. The
// files are read here by their columns on their own, not through the ingester's code, so a fault
// in how it turns lines into rows shows; each row becomes a key of its fields with nine
// significant digits, which a decimal of the files and the double PostgreSQL stores for it share,
// and its times with the seven decimals the points file gives them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/test_files.h"
#include "core/text_file.h"
#include "pg_server.h"
#include "recording/raw_columns.h"
#include "recording/time_field.h"

namespace vez::testing {

inline std::string sig(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v == 0 ? 0.0 : v);
    return buf;
}

inline std::string sigText(const std::string& text) {
    return text.empty() ? "-" : sig(std::strtod(text.c_str(), nullptr));
}

// Times as the points file writes them: seven decimals.
inline std::string seconds7(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.7f", v);
    return buf;
}

using Keys = std::map<std::string, long>;  // key -> how many times

struct Tally {
    long inFiles = 0, inDatabase = 0, missing = 0, extra = 0, doubled = 0;
};

inline Tally compareKeys(const Keys& files, const Keys& db) {
    Tally t;
    for (const auto& [k, n] : files) {
        t.inFiles += n;
        const auto it = db.find(k);
        const long have = it == db.end() ? 0 : it->second;
        if (have < n) t.missing += n - have;
    }
    for (const auto& [k, n] : db) {
        t.inDatabase += n;
        const auto it = files.find(k);
        const long want = it == files.end() ? 0 : it->second;
        if (n > want) (want > 0 ? t.doubled : t.extra) += n - want;
    }
    return t;
}

// A time format named by a column header's time column.
inline int headerFormat(std::string_view header, bool clk) {
    for (int f = 0; f < 5; ++f) {
        const std::string_view h = clk ? clkColumnHeader(f) : rawColumnHeader(f);
        if (columnText(header, kTimeColumn) == columnText(h, kTimeColumn)) return f;
    }
    return -1;
}

// Every data line of the test's RAW parts, with the test time that runs on over its steps.
inline Keys fileRawKeys(const std::string& name) {
    Keys keys;
    const auto files = analysis::findTestFiles(name);
    double elapsed = 0, lastSeconds = 0;
    long lastCycle = -1, lastStep = -1;
    for (const auto& part : files.parts) {
        const auto lines = readTextFile(part.path);
        if (!lines) continue;
        int format = -1;
        for (const std::string& line : *lines) {
            if (isColumnHeader(line)) format = headerFormat(line, false);
            const auto cycle = readInteger(line, kCycleColumn);
            const auto step = readInteger(line, kStepColumn);
            const auto u = readNumber(line, kVoltageColumn), i = readNumber(line, kCurrentColumn),
                       r = readNumber(line, kEsrColumn), q = readNumber(line, kChargeColumn),
                       e = readNumber(line, kEnergyColumn);
            if (format < 0 || !cycle || *cycle != part.cycle || !step || !u || !i || !r || !q ||
                !e) {
                continue;
            }
            const double seconds = readTimeField(columnText(line, kTimeColumn), format);
            if (*cycle != lastCycle || *step != lastStep) {
                elapsed += lastSeconds;
                lastSeconds = 0;
            }
            lastCycle = *cycle;
            lastStep = *step;
            lastSeconds = seconds;
            const std::string key = std::to_string(*cycle) + "|" + std::to_string(*step) + "|" +
                                    std::string(columnText(line, kModeColumn)) + "|" +
                                    seconds7(seconds) + "|" + seconds7(elapsed + seconds) + "|" +
                                    sig(*u) + "|" + sig(*i / 1000) + "|" + sig(*r) + "|" +
                                    sig(*q / 1000) + "|" + sig(*e / 1000);
            ++keys[key];
        }
    }
    return keys;
}

// Every step and cycle line of the test's CLK file.
inline Keys fileClkKeys(const std::string& name) {
    Keys keys;
    const auto files = analysis::findTestFiles(name);
    const auto lines = files.clkPath.empty() ? std::nullopt : readTextFile(files.clkPath);
    if (!lines) return keys;
    int format = -1;
    for (const std::string& line : *lines) {
        if (isColumnHeader(line)) format = headerFormat(line, true);
        const auto cycle = readInteger(line, kCycleColumn);
        if (format < 0 || !cycle) continue;
        const bool general = columnText(line, kGeneralMarkColumn) == kGeneralMark;
        std::string key = std::to_string(*cycle) + "|";
        key += general ? "-|-"
                       : std::to_string(readInteger(line, kStepColumn).value_or(-1)) + "|" +
                             std::string(columnText(line, kModeColumn));
        key += "|" + seconds7(readTimeField(columnText(line, kTimeColumn), format));
        const double scale[] = {1, 1000, 1, 1000, 1000, 1, 1, 1, 1000, 100, 100};
        std::vector<Column> columns = {kVoltageColumn, kCurrentColumn};
        columns.insert(columns.end(), kClkFigureColumns.begin(), kClkFigureColumns.end());
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const bool has = k < (general ? 11u : 8u);
            key += "|" + (has ? sig(readNumber(line, columns[k]).value_or(-1e99) / scale[k])
                              : std::string("-"));
        }
        ++keys[key];
    }
    return keys;
}

inline std::vector<std::vector<std::string>> rowsOf(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t at = 0;
        while (true) {
            const std::size_t tab = line.find('\t', at);
            fields.push_back(line.substr(at, tab == std::string::npos ? tab : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// Every test the database holds under the result file: a test made again under a new id must not
// hide the rows of the one before behind it.
inline std::string testsOfFile(const std::string& name) {
    return "test_id IN (SELECT test_id FROM vez.tests WHERE result_file = '" + name + "')";
}

inline Keys dbRawKeys(const PgServer& pg, const std::string& tests) {
    Keys keys;
    for (const auto& f : rowsOf(pg.exec(
             "lab",
             "SELECT cycle, step, mode, time_s, test_time_s, voltage_v, current_a, esr_ohm, "
             "charge_ah, energy_wh FROM vez.points WHERE " +
                 tests))) {
        std::string key = f[0] + "|" + f[1] + "|" + f[2] + "|" +
                          seconds7(std::strtod(f[3].c_str(), nullptr)) + "|" +
                          seconds7(std::strtod(f[4].c_str(), nullptr));
        for (std::size_t k = 5; k < f.size(); ++k) key += "|" + sigText(f[k]);
        ++keys[key];
    }
    return keys;
}

inline Keys dbClkKeys(const PgServer& pg, const std::string& tests) {
    Keys keys;
    for (const auto& f : rowsOf(
             pg.exec("lab",
                     "SELECT cycle, coalesce(step::text, '-'), coalesce(mode, '-'), duration_s, "
                     "end_voltage_v, end_current_a, esr_ohm, charge_ah, energy_wh, capacitance_f, "
                     "esr_charge_ohm, esr_discharge_ohm, leakage_current_a, coulombic_efficiency, "
                     "energy_efficiency FROM vez.cycles WHERE " +
                         tests))) {
        std::string key =
            f[0] + "|" + f[1] + "|" + f[2] + "|" + seconds7(std::strtod(f[3].c_str(), nullptr));
        for (std::size_t k = 4; k < f.size(); ++k) key += "|" + sigText(f[k]);
        ++keys[key];
    }
    return keys;
}

// The test's id by its result file; -1 when the database has no such test.
inline long long testIdOf(const PgServer& pg, const std::string& name) {
    const std::string id =
        pg.exec("lab", "SELECT max(test_id) FROM vez.tests WHERE result_file = '" + name + "'");
    return id == "\n" || id.empty() ? -1 : std::stoll(id);
}

struct TestTally {
    Tally raw, clk;
};

// The test's files against the rows of every test under its name. The rows are read first: a line
// the database holds was in the files before and stays there, unless a restart of the workstation
// cut it, which is what must never reach the database; lines added meanwhile are only missing.
inline TestTally compareTest(const PgServer& pg, const std::string& name) {
    const Keys raw = dbRawKeys(pg, testsOfFile(name));
    const Keys clk = dbClkKeys(pg, testsOfFile(name));
    return {compareKeys(fileRawKeys(name), raw), compareKeys(fileClkKeys(name), clk)};
}

inline std::string describe(const Tally& t) {
    return std::to_string(t.inFiles) + " in the files, " + std::to_string(t.inDatabase) +
           " in the database, missing " + std::to_string(t.missing) + ", not in the files " +
           std::to_string(t.extra) + ", doubled " + std::to_string(t.doubled);
}

// The chart tiles and cycle spans the ingester keeps beside the points, against the same
// figures taken from the points here, by SQL of their own: none missing, none left over.
inline void expectTilesMatchPoints(const PgServer& pg) {
    const long long wrongTiles = pg.count(R"(
        WITH w(level, width) AS (
            SELECT * FROM unnest('{0,1,2,3,4,5}'::int[], '{8,64,512,4096,32768,262144}'::float8[])),
        calc AS (
            SELECT p.test_id, w.level, floor(p.test_time_s / w.width)::bigint AS bucket,
                   min(p.test_time_s) AS ft, max(p.test_time_s) AS lt,
                   (array_agg(p.voltage_v ORDER BY p.test_time_s))[1] AS fu,
                   (array_agg(p.current_a ORDER BY p.test_time_s))[1] AS fi,
                   (array_agg(p.voltage_v ORDER BY p.test_time_s DESC))[1] AS lu,
                   (array_agg(p.current_a ORDER BY p.test_time_s DESC))[1] AS li,
                   min(p.voltage_v) AS mnu, max(p.voltage_v) AS mxu,
                   min(p.current_a) AS mni, max(p.current_a) AS mxi
            FROM vez.points p CROSS JOIN w GROUP BY 1, 2, 3)
        SELECT count(*) FROM calc c FULL JOIN vez.point_tiles t USING (test_id, level, bucket)
        WHERE c.ft IS DISTINCT FROM t.first_time_s OR c.lt IS DISTINCT FROM t.last_time_s
           OR c.fu IS DISTINCT FROM t.first_voltage_v OR c.fi IS DISTINCT FROM t.first_current_a
           OR c.lu IS DISTINCT FROM t.last_voltage_v OR c.li IS DISTINCT FROM t.last_current_a
           OR c.mnu IS DISTINCT FROM t.min_voltage_v OR c.mxu IS DISTINCT FROM t.max_voltage_v
           OR c.mni IS DISTINCT FROM t.min_current_a OR c.mxi IS DISTINCT FROM t.max_current_a)");
    EXPECT_EQ(wrongTiles, 0) << "chart tiles that are not what the points make";
    const long long wrongSpans = pg.count(R"(
        SELECT count(*) FROM (SELECT test_id, cycle, min(test_time_s) AS f, max(test_time_s) AS l,
                                     count(*) AS n FROM vez.points GROUP BY 1, 2) c
        FULL JOIN vez.cycle_spans s USING (test_id, cycle)
        WHERE c.f IS DISTINCT FROM s.first_time_s OR c.l IS DISTINCT FROM s.last_time_s
           OR c.n IS DISTINCT FROM s.points)");
    EXPECT_EQ(wrongSpans, 0) << "cycle spans that are not what the points make";
}

// Every line in the database once and equal, under one test; nothing else there.
inline void expectSame(const PgServer& pg, const std::string& name) {
    EXPECT_EQ(pg.count("SELECT count(*) FROM vez.tests WHERE result_file = '" + name + "'"), 1)
        << name << ": one test for its files";
    const TestTally t = compareTest(pg, name);
    EXPECT_GT(t.raw.inFiles, 0) << name;
    EXPECT_TRUE(t.raw.missing == 0 && t.raw.extra == 0 && t.raw.doubled == 0)
        << name << " RAW: " << describe(t.raw);
    EXPECT_TRUE(t.clk.missing == 0 && t.clk.extra == 0 && t.clk.doubled == 0)
        << name << " CLK: " << describe(t.clk);
    expectTilesMatchPoints(pg);
}

}  // namespace vez::testing
