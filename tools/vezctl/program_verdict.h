#pragma once
// A .prg file's bytes (from the program library or an upload) judged by the checks `vezctl run`
// and the window apply to a file they load: why it cannot be used, or its steps' texts.

#include <string>

#include "dashboard/control_routes.h"

namespace vez::ctl {

dashboard::ProgramVerdict judgeProgram(const std::string& bytes);

}  // namespace vez::ctl
