#pragma once

#include <string>
#include <vector>

namespace vez::ctl {

// vezctl serve --db URL [--listen HOST:PORT] [--token-file FILE] [--web DIR]
int serveCommand(const std::vector<std::string>& args, const std::string& program);

}  // namespace vez::ctl
