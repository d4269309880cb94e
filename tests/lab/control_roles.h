#pragma once
// Remote control's database side as the README sets it up: the dashboard's role by the README's
// own SQL (after the reader, whose audit it revokes), and accounts made by `vezctl users`.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "pg_server.h"
#include "vezctl_run.h"

namespace vez::testing {

inline void addReadmeDashboardRole(const PgServer& pg) {
    std::ifstream readme(std::string(VEZ_SOURCE_DIR) + "/README.md");
    const std::string text{std::istreambuf_iterator<char>(readme), {}};
    const std::regex block("```sql\\n-- Remote control's dashboard role[^\\n]*\\n([^`]*)```");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, block)) << "README.md has no dashboard role";
    pg.exec("lab", m[1].str());
    pg.exec("lab", "ALTER ROLE vez_dashboard PASSWORD 'dash-pw'");
    std::ofstream(pg.passFile(), std::ios::app)
        << "127.0.0.1:" << pg.port() << ":*:vez_dashboard:dash-pw\n";
}

inline std::string accountPassword(const std::string& name) { return name + "-secret-pw"; }

inline void addAccount(const PgServer& pg, const std::string& name, const std::string& role) {
    const CommandRun r = vezctl("users add " + name + " --role " + role + " --db " + pg.url(),
                                "printf '%s\\n' '" + accountPassword(name) + "' |");
    ASSERT_EQ(r.status, 0) << r.out;
}

}  // namespace vez::testing
