#pragma once
#include <string>
#include <vector>

namespace vez::ctl {

// vezctl ingest --db URL --dir DIR [--dir DIR ...] [--once] | --db URL --test NAME.txt
int ingestCommand(const std::vector<std::string>& args);

}  // namespace vez::ctl
