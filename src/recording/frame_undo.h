#pragma once
// A record frame is acknowledged to the analyzer only once its lines are in the files. What
// the frame changes is noted before it changes; when a line could not be written, the
// frame is undone (state, views and files) and stays unacknowledged, so the analyzer sends
// it again and nothing measured is lost while writing fails.

#include "core/station.h"

namespace vez {

// At a frame's first point: cuts owed by an earlier undo are made; while any is still owed the
// frame is refused (frameUndo.refused): nothing of it is taken and nothing acknowledged.
void beginFrame(Station& station);
// Before a point changes channel `channel`: keeps the channel as it was at the frame's start.
void keepBeforeFrame(Station& station, int channel);
// Before a new cycle moves the channel's view to its previous-cycle view.
void keepBeforeCycleMove(Station& station, int channel);
// A result file could not be written while a frame was under way.
void noteFrameWriteFailure(Station& station);
// Cuts a result file back to `size` bytes (-1: removes a file the frame created); when the
// file cannot be reached now, the cut is owed and made before the next frame is taken.
void cutBackOrOwe(Station& station, const std::string& path, std::intmax_t size);
// After the frame's lines were handed to the files: kept, with the checkpoint written, or
// undone when any line or the checkpoint failed.
void finishFrame(Station& station);

}  // namespace vez
