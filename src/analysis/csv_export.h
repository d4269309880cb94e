#pragma once
// A test's files as CSV for analysis tools: UTF-8, one header row of names with SI units,
// "," between fields, "." as the decimal point, CR LF after every row (RFC 4180), so that
// pandas' read_csv and Excel take them without options.
//
//   NAME-points.csv  every point of every RAW part in order:
//                    cycle,step,mode,time_s,test_time_s,voltage_V,current_A,esr_ohm,charge_Ah,energy_Wh
//   NAME-cycles.csv  the figures of every cycle (see cycle_summary.h), not of the final steps
//
// The figures are the object's: for a group of channels in parallel, the group's current,
// charge and energy and the object's resistance (test_plan.h).
//   NAME-dqdv.csv    cycle,step,direction,voltage_V,dqdv_Ah_per_V
//   NAME-dvdq.csv    cycle,step,direction,charge_Ah,dvdq_V_per_Ah
//
// Rows are written as they are read, so a test of any length takes the same memory.

#include <string>
#include <vector>

#include "analysis/test_analysis.h"

namespace vez::analysis {

struct ExportResult {
    std::vector<std::string> written;  // the CSV files, in the order above
    std::vector<FileProblem> problems;
    long long points = 0, cycles = 0;
    std::string failed;  // the first CSV file that could not be written whole
};

// Writes the four files into `outDir` (made when missing), named after the test.
ExportResult exportTestCsv(const TestFiles& files, const std::string& outDir,
                           const AnalysisOptions& options);

// The fields of a point as the points file has them, `separator` between them: the file's own
// digits carried over in SI units (also the rows the lab's database takes), or the values of a
// point without texts.
void appendPointFields(std::string& row, const TestPoint& point, char separator);

}  // namespace vez::analysis
