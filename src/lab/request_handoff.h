#pragma once
// The lab's requests to one workstation and back, at each of the ingester's looks: a request the
// dashboard queued is written into the workstation's inbox and then noted delivered; an outcome
// the workstation journaled is noted done or refused with its reason, with one audit row, in one
// transaction. Each step is conditional on the state before it, so an ingester killed between
// the file and the note writes the same file again (which the workstation, having journaled the
// id, drops) and never notes an outcome twice.

#include <set>
#include <string>

#include "lab/pg.h"
#include "lab/test_ingest.h"

namespace vez::lab {

class RequestHandoff {
public:
    RequestHandoff(std::string dir, Log log);

    // `workstation` is the name the requests are addressed by (vez.channel_state's).
    void pass(Pg& db, const std::string& workstation);

private:
    std::string dir_;
    Log log_;
    std::set<long long> unwritten_;  // requests whose file could not be written, said so
};

}  // namespace vez::lab
