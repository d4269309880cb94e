/*
 * Adds a .prg file to the program library in the database, or prints the library's list. Both
 * actions check the target, connect and apply the migrations before they part. An added file is
 * read whole, judged by judgeProgram, and stored with an audit entry only if it can be used.
 */
#include "programs_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "lab/audit_log.h"
#include "lab/db_target.h"
#include "lab/migrations.h"
#include "lab/program_library.h"
#include "local_actor.h"
#include "options.h"
#include "program_verdict.h"

namespace vez::ctl {

int programsCommand(const std::vector<std::string>& args) {
    const std::string action = args.empty() ? "" : args[0];
    if (action != "add" && action != "list") {
        throw std::invalid_argument("programs add FILE.prg [--name NAME], or programs list");
    }
    const bool add = action == "add";
    // The file must come straight after "add"; an argument starting with "--" there is taken as an
    // option, not a file name.
    if (add && (args.size() < 2 || args[1].rfind("--", 0) == 0)) {
        throw std::invalid_argument("programs add FILE.prg");
    }
    // Options accepts no bare words, so the action and the file are cut off first: "add a.prg --db
    // X" leaves "--db X".
    const std::vector<std::string> rest(args.begin() + (add ? 2 : 1), args.end());
    const Options opt(
        rest, add ? std::set<std::string>{"--db", "--name"} : std::set<std::string>{"--db"}, {});
    const std::string target = opt.required("--db");
    if (const auto problem = lab::targetProblem(target)) throw std::invalid_argument(*problem);

    lab::Pg db(target);
    lab::applyMigrations(db);
    if (!add) {
        const nlohmann::json list = lab::listPrograms(db);
        for (const auto& p : list["programs"]) {
            std::printf("%6lld  %-40s %-16s %s\n", p["program_id"].get<long long>(),
                        p["name"].get<std::string>().c_str(),
                        p["added_by"].get<std::string>().c_str(),
                        p["added_at"].get<std::string>().c_str());
        }
        return 0;
    }
    const std::string path = args[1];
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::invalid_argument("cannot read " + path);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Without --name the program is called after its file, less directory and extension:
    // "lab/cell.prg" becomes "cell".
    const std::string name = opt.text("--name", std::filesystem::path(path).stem().string());
    // The bytes judged are the same ones stored below; the file is not read a second time, so a
    // change on disk in between has no effect.
    const auto verdict = judgeProgram(bytes.str());
    if (verdict.problem) {
        std::fprintf(stderr, "vezctl programs: %s: %s\n", path.c_str(), verdict.problem->c_str());
        return 1;
    }
    const auto [who, host] = localActor();
    // The program and its audit entry belong to one transaction. If either call throws, COMMIT is
    // not reached, so neither is kept without the other. The entry needs the id that addProgram
    // returns, which fixes their order.
    db.exec("BEGIN");
    const long long id = lab::addProgram(db, name, bytes.str(), who);
    lab::addAudit(db, who, host, "program_added", "program " + std::to_string(id) + ": " + name);
    db.exec("COMMIT");
    std::printf("program %lld: %s, %zu steps\n", id, name.c_str(), verdict.steps.size());
    return 0;
}

}  // namespace vez::ctl
