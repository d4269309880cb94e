#pragma once
// vez.audit: who did what, when and from where. Rows are only ever added; the dashboard's role
// may not change or remove one.

#include <nlohmann/json.hpp>
#include <string>

#include "lab/pg.h"

namespace vez::lab {

void addAudit(Pg& db, const std::string& actor, const std::string& address,
              const std::string& action, const std::string& detail);

// {audit: [{audit_id, at, actor, address, action, detail}]}, newest first; `before` an audit_id
// (0: from the newest).
nlohmann::json auditPage(Pg& db, long long limit, long long before);

}  // namespace vez::lab
