#pragma once
// The files of one test as the recorder names them: for the result file NAME.txt the
// operator chose, a RAW part NAME-NNNNNNNN.txt per saved cycle (NNNNNNNN the cycle) and
// the cycle file NAME-CLK.txt.

#include <string>
#include <vector>

namespace vez::analysis {

struct RawPart {
    long long cycle = 0;
    std::string path;
};

struct TestFiles {
    std::string name;            // NAME, with its directory
    std::vector<RawPart> parts;  // by cycle
    std::string clkPath;         // empty when the test has no CLK file
};

// A part or file that could not be read whole, and what is wrong with it.
struct FileProblem {
    enum class Kind {
        Missing,         // the CLK file lists the cycle, its RAW part is not there
        Unreadable,      // the file cannot be opened or read
        NoColumnHeader,  // measured lines before any column header: the part is left out
        BadLines,        // `lines` lines that do not read or belong to another cycle
    };
    std::string path;
    Kind kind = Kind::Missing;
    long long lines = 0;
};

// The test that `path` names: the result file chosen for it (NAME.txt), one of its RAW
// parts or its CLK file. Parts are found by their names in NAME's directory.
TestFiles findTestFiles(const std::string& path);

// The name of the RAW part of `cycle`.
std::string rawPartPath(const std::string& testName, long long cycle);

}  // namespace vez::analysis
