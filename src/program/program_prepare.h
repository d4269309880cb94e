#pragma once
// The program-wide fields into LinkRequests, and a channel's whole program into
// its device form.

#include <string>

#include "core/station.h"
#include "program/quantities.h"
#include "program/step_view.h"

namespace vez {

struct HeaderMarks {
    FieldMark cycles = FieldMark::Window;
    FieldMark uMin = FieldMark::Window, uMax = FieldMark::Window;
    FieldMark iChMax = FieldMark::Window, iDchMax = FieldMark::Window;
    FieldMark du = FieldMark::Window;
};

// Validates and converts the program-wide fields of `program` (the channel's
// file name comes from the program set) into the station's requests. False when
// the test may not be started.
bool applyProgramHeader(Station& station, int channel, const TestProgram& program,
                        HeaderMarks& marks);

// The editor's program-wide fields of the selected channel, under the editing
// gate: while editing is not allowed nothing is converted and all marks clear.
bool prepareProgramHeader(Station& station, int channel, HeaderMarks& marks);

struct ProgramCheck {
    bool stepsValid = false;
    bool hasSteps = false;  // at least one step is not "Нет"
    bool headerValid = false;
    // The first field that keeps the program from starting, other than the object name
    // and the result file (which are chosen at start): empty when there is none.
    std::string firstInvalid;
    bool startable() const { return stepsValid && hasSteps && headerValid; }
};

// Prepares the channel's stored program completely, whatever the link and the
// channel are doing: for tools that build or print a program packet offline.
ProgramCheck prepareProgram(Station& station, int channel);

}  // namespace vez
