#pragma once
// The alerts `vezctl notify` made (vez_notify), as the dashboard's "Оповещения" page lists them:
// a row per delivery, newest first, with its state (pending, retrying, sent, failed), attempts
// and the receiver's last reply.

#include <nlohmann/json.hpp>

#include "lab/pg.h"

namespace vez::lab {

// {"deliveries": [...]}: at most `limit` rows.
nlohmann::json alertList(Pg& db, int limit);

}  // namespace vez::lab
