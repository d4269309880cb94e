#pragma once
// Whether the result files take what the analyzer sends. A record frame that could not be
// written (a full disk, a directory gone) blocks writing until one can be; the analyzer's
// memory keeps the points meanwhile. The operator sees since when, and is told once when
// writing resumes and once when what waited in the analyzer has been written.

#include "core/station.h"

namespace vez {

// After each record frame: `written` when its lines and the checkpoint reached the disk.
void noteFrameWritten(Station& station, bool written);
// With each status frame: the backlog is written once the analyzer holds no records.
void noteAnalyzerBacklog(Station& station);

}  // namespace vez
