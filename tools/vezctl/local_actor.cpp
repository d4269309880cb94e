/*
 * Names the effective user and this machine.
 */
#include "local_actor.h"

#include <pwd.h>
#include <unistd.h>

namespace vez::ctl {

std::pair<std::string, std::string> localActor() {
    const passwd* pw = ::getpwuid(::geteuid());
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // A user without a passwd entry appears by number, as in "vezctl:1000".
    return {std::string("vezctl:") + (pw ? pw->pw_name : std::to_string(::geteuid())), host};
}

}  // namespace vez::ctl
