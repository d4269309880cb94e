/*
 * Follows a stop in writing from blocked through catching up to normal, using two fields of the
 * views that both functions share.
 */
#include "recording/write_block.h"

#include "recording/result_headers.h"

namespace vez {

void noteFrameWritten(Station& station, bool written) {
    ResultViews& v = station.views;
    if (!written) {
        // Set by the first failure only, so the later message tells when writing stopped.
        if (v.writingBlockedSince.empty()) v.writingBlockedSince = currentDateTimeText();
        // A new failure while catching up cancels the backlog message until writing resumes again.
        v.catchingUp = false;
        return;
    }
    if (v.writingBlockedSince.empty()) return;
    station.messages.post("  Запись результатов возобновлена (была остановлена с " +
                              v.writingBlockedSince + ").",
                          MessageKind::Information);
    v.writingBlockedSince.clear();
    v.catchingUp = true;
}

void noteAnalyzerBacklog(Station& station) {
    ResultViews& v = station.views;
    if (!v.catchingUp || station.device.recordsWaiting != 0) return;
    v.catchingUp = false;
    station.messages.post("  Результаты, накопленные в Анализаторе за время остановки записи, записаны.",
                          MessageKind::Information);
}

}  // namespace vez
