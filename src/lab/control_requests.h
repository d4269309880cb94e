#pragma once
// Requests to workstations (vez_control.requests): the dashboard queues them; each
// workstation's ingester delivers them and writes back what the workstation made of them.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "lab/pg.h"

namespace vez::lab {

struct ControlRequest {
    std::string workstation;
    int channel = 0;
    std::string action;  // "start" or "stop"
    std::optional<long long> program;
    std::optional<std::string> objectName, resultFile;
    std::string requestedBy, requestedFrom;
};

// Whether the workstation has published that channel's state.
bool channelKnown(Pg& db, const std::string& workstation, int channel);
// Queues it; its id.
long long queueRequest(Pg& db, const ControlRequest& request);
// {requests: [{request_id, workstation, channel, action, program_id, program, object_name,
// result_file, requested_by, requested_at, state, reason, updated_at}]}, newest first.
nlohmann::json recentRequests(Pg& db, long long limit);

}  // namespace vez::lab
