// Arbitrary bytes as a program file: parse, prepare every step and the header,
// describe the steps, and check that a program that loads saves back to itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text_file.h"
#include "fuzz_targets.h"
#include "program/prg_file.h"
#include "program/program_prepare.h"
#include "program/step_text.h"

int vez::fuzz::prgFuzz(const std::uint8_t* data, std::size_t size) {
    static vez::Station station;
    const auto lines =
        vez::decodeTextLines(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto program = vez::parseProgramFile(lines, vez::TestProgram{});
    if (!program) return 0;
    const auto saved = vez::programFileLines(*program);
    const auto reloaded = vez::parseProgramFile(saved, vez::TestProgram{});
    if (!reloaded || vez::programFileLines(*reloaded) != saved) __builtin_trap();
    station.programSet.programs[0] = *program;
    vez::prepareProgram(station, 0);
    for (int s = 0; s < vez::kSteps; ++s) {
        volatile std::size_t sink = vez::describeStep(*program, s).size();
        (void)sink;
    }
    return 0;
}
