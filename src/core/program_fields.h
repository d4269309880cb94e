#pragma once
// The order in which a program's edited form is stored, field by field: the step
// block and the program-wide block of the .prg file, which the settings file repeats.
// A visitor has flag(bool&), integer(int&) and text(std::string&).

#include "core/program_set.h"

namespace vez {

template <class Visitor>
void visitProgramStep(Visitor& v, ProgramStep& s) {
    v.integer(s.typeIndex);
    v.text(s.value1Text);
    v.integer(s.unit1);
    v.text(s.value2Text);
    v.integer(s.unit2);
    v.text(s.value3Text);
    v.integer(s.unit3);
    v.flag(s.minusDu);
    v.integer(s.currentRange);
    v.integer(s.esrPeriod);
    v.integer(s.esrDuration);
}

template <class Visitor>
void visitProgramWide(Visitor& v, TestProgram& p) {
    v.text(p.cyclesText);
    v.text(p.uMinText);
    v.text(p.uMaxText);
    v.text(p.iChMaxText);
    v.integer(p.iChMaxUnit);
    v.text(p.iDchMaxText);
    v.integer(p.iDchMaxUnit);
    v.text(p.duText);
    v.integer(p.duUnit);
    v.integer(p.dataPeriod);
    v.text(p.objectName);
    v.flag(p.cycleFileOn);
    v.integer(p.cycleFileMode);
    v.integer(p.saveEvery);
    v.flag(p.saveLog);
    v.integer(p.timeFormat);
}

// The 544 lines of a program file.
template <class Visitor>
void visitProgramFile(Visitor& v, TestProgram& p) {
    for (ProgramStep& s : p.steps) visitProgramStep(v, s);
    visitProgramWide(v, p);
}

}  // namespace vez
