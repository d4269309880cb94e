// vezctl: the workstation's libraries from the command line.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyze_command.h"
#include "cells_command.h"
#include "export_command.h"
#include "ingest_command.h"
#include "monitor_command.h"
#include "notify_command.h"
#include "packet_command.h"
#include "programs_command.h"
#include "record_command.h"
#include "run_command.h"
#include "serve_command.h"
#include "service_command.h"
#include "settings_command.h"
#include "stop_command.h"
#include "users_command.h"

namespace {

// Each command's usage, as `vezctl CMD --help` prints it; all of them in order for `vezctl --help`.
struct Usage {
    // Compared whole with the word typed after vezctl. It need not be unique: ingest has two
    // entries, one for each way of calling it.
    const char* command;
    // Printed with fputs, which adds nothing, so each text brings its own indentation and its
    // final newline.
    const char* text;
};

// The order here is the order of the full help. The table only feeds the help; main dispatches
// through its own chain of comparisons, so a new command needs an entry here and a branch there.
// With a branch alone the command would run, but --help would be handed to it as an ordinary
// argument. The figures in the texts are typed by hand as well: the 10 millivolts under export,
// for instance, repeat kDefaultBinMillivolts and have to be changed together with it.
constexpr Usage kUsages[] = {
    {"monitor",
     "  monitor --host H [--port P] [--seconds S] [--json]\n"
     "      connect to the analyzer at H (port 5003) and print the live device and\n"
     "      channel state once a second; with --json one JSON object per line.\n"
     "      Ends after S seconds, or on Ctrl-C.\n"},
    {"packet",
     "  packet --prg FILE --channel N\n"
     "      print the 512 bytes of the program packet channel N would receive for the\n"
     "      program (every channel a master alone, no start option), 16 bytes a line.\n"},
    {"run",
     "  run --host H [--port P] --channel N --prg FILE --out NAME.txt [--cycles C]\n"
     "      [--drain OLD.txt]\n"
     "      load the .prg program into channel N (with C cycles instead of its own),\n"
     "      choose NAME.txt as its result file,\n"
     "      start the test and record the RAW parts and the CLK file until the channel\n"
     "      is idle again and the analyzer's memory is empty, then name the files written.\n"
     "      Ctrl-C stops the channel and waits for its last points; a second Ctrl-C gives\n"
     "      up waiting, and so does an analyzer that does not answer for 10 s (what it\n"
     "      holds stays there). With --drain, records the idle channel N left in the\n"
     "      analyzer are first taken into OLD.txt's files. H is an IPv4 address or a name.\n"},
    {"stop",
     "  stop --host H [--port P] --channel N [--drain NAME.txt]\n"
     "      the operator's \"Стоп\" for channel N: stop its test and wait until it is idle.\n"
     "      The analyzer keeps the records not yet taken, and no channel can start while\n"
     "      it holds any; --drain takes them into NAME.txt's RAW parts and CLK file.\n"
     "      The records of other channels without a result file are let go, as the\n"
     "      window does.\n"},
    {"record",
     "  record --dir DIR [--port P] [--start N=NAME.txt[,N=NAME.txt...]]\n"
     "         [--drain N=OLD.txt[,N=OLD.txt...]] [--allow-remote]\n"
     "      run the workstation without a window from DIR/Settings.bin: connect to the\n"
     "      analyzer it names (port P, 5003 by default; reconnecting for as long as it\n"
     "      runs), record every channel that has a result file, save the settings as the\n"
     "      window does and report once a minute. After a crash or a restart it goes on\n"
     "      where the files end. --start also starts channel N's program from the settings\n"
     "      into NAME.txt. Ctrl-C or SIGTERM closes the files, saves the settings and\n"
     "      exits 0; the analyzer keeps what was not yet recorded. It holds DIR/vez.lock\n"
     "      while it runs: a second recorder or a window on DIR is refused. --drain first\n"
     "      takes the records the analyzer holds of channel N, which has no result file,\n"
     "      into OLD.txt's files (stopping a test it still runs) instead of letting them go.\n"
     "      --allow-remote takes the lab's requests that the ingester puts in DIR/Inbox,\n"
     "      by the operator's rules, each at most once (DIR/Requests.txt); without it\n"
     "      they are refused.\n"},
    {"settings",
     "  settings --dir DIR [--host H] [--manual] [--prg FILE [--channel N]] [--access-code]\n"
     "      prepare DIR/Settings.bin for the workstation (or change the one there): the\n"
     "      analyzer's address H with automatic connection (off with --manual), the\n"
     "      program FILE in channel N (default 1) as a master of its own, which the\n"
     "      editor then shows, and with --access-code a new service access code, read\n"
     "      from VEZ_ACCESS_CODE or the terminal.\n"},
    {"export",
     "  export --test NAME.txt [--format csv] [--out DIR] [--bin-mv MV]\n"
     "      write the test's RAW parts as NAME-points.csv (one row per point, SI units),\n"
     "      its cycle figures as NAME-cycles.csv and its dQ/dV and dV/dQ curves as\n"
     "      NAME-dqdv.csv and NAME-dvdq.csv into DIR (the test's own by default); dQ/dV\n"
     "      on a grid of MV millivolts (10). NAME.txt may also be a RAW part or the CLK file.\n"
     "  export --test NAME.txt --format bdf --institution INST [--cell CELL] [--gzip]\n"
     "         [--out DIR]\n"
     "      the test's points as a Battery Data Format file INST__CELL__YYYYMMDD_NNN.bdf.csv\n"
     "      (.bdf.csv.gz with --gzip; CELL the object's name by default, the day the test\n"
     "      began, NNN the first number free in DIR) and its metadata and life figures in\n"
     "      INST__CELL__YYYYMMDD_NNN.json beside it.\n"},
    {"analyze",
     "  analyze --test NAME.txt [--out DIR] [--cycles C1,C2,...] [--bin-mv MV]\n"
     "      print the cycle figures as a table, then the life figures (cycles to 90 and\n"
     "      80 % of the first discharge, measured or forecast with an interval; the knee\n"
     "      and its onset; fade per 100 cycles; ESR growth; mean CE), and draw NAME-cycles.png (retention and\n"
     "      efficiencies per cycle) and NAME-dqdv.png (dQ/dV of the cycles C, by default\n"
     "      the first, middle and last).\n"},
    {"cells",
     "  cells import FILE.csv --db URL\n"
     "  cells add --db URL --ident ID [--family F] [--maker M] [--chemistry C]\n"
     "        [--capacity-ah Q] [--batch B] [--received YYYY-MM-DD] [--notes TEXT]\n"
     "  cells show --db URL --ident ID\n"
     "  cells list --db URL [--batch B]\n"
     "  cells link --db URL --test N --cell ID\n"
     "      the lab's cell registry (the vez_registry role): import adds or changes the\n"
     "      cells of a CSV file whose header names its columns (ident, family, maker,\n"
     "      chemistry, nominal_capacity_ah, batch, received_on, notes; ident needed), all\n"
     "      or none; add adds one; show prints a cell and its tests; list the cells (of\n"
     "      batch B). A test is a cell's when its object's name is the cell's ident or\n"
     "      begins with it and a blank; link makes test N cell ID's whatever its name.\n"},
    {"service",
     "  service --calibrate|--verify --channels N[,N...] --report FILE --host H\n"
     "          --switch S [--port P] [--switch-port P] [--meter-com N] [--supply-com N]\n"
     "          [--coarse] [--dir DIR] [--speed K]\n"
     "      calibrate or verify the channels automatically through the switch at S, the\n"
     "      DM3068 meter on COM N (1) and the M8812 supply on COM N (4), printing progress\n"
     "      once a second, and save the report to FILE. A run that does not complete\n"
     "      leaves FILE as it was and saves its lines as NAME.partial.txt beside it (FILE\n"
     "      being NAME.txt). The access code is read from VEZ_ACCESS_CODE or asked for; DIR\n"
     "      is the workstation's settings folder holding it (the default code otherwise).\n"
     "      --coarse calibrates the current setters to 1 %. --speed K runs the service K\n"
     "      times faster, for simulators only, but never faster than the meter answers\n"
     "      (7.5 times at most). Exits 0 when the run completes, 1 when it fails or\n"
     "      cannot begin, 130 after Ctrl-C or SIGTERM (which abort it).\n"},
    {"ingest",
     "  ingest --db URL --dir DIR [--dir DIR ...] [--once] [--poll-ms MS]\n"
     "      copy every committed RAW and CLK line, the live state and the events of the\n"
     "      workstations working in the DIRs into the lab's PostgreSQL. URL is a\n"
     "      postgresql://user@host/db URL or a libpq keyword string; the password comes\n"
     "      from ~/.pgpass, PGPASSFILE or a PGSERVICE file, never from URL. Runs until\n"
     "      Ctrl-C or SIGTERM, catching up after any outage, with a status line a minute;\n"
     "      --once ingests what is committed and exits 0.\n"},
    {"ingest",
     "  ingest --db URL --test NAME.txt [--workstation NAME]\n"
     "      read one finished test (NAME.txt, a part or the CLK file) into the database;\n"
     "      a test read before stays one test.\n"},
    {"serve",
     "  serve --db URL [--listen HOST:PORT] [--token-file FILE] [--web DIR]\n"
     "        [--host-name NAME[,NAME...]] [--behind-tls]\n"
     "      the lab's read-only web dashboard over the database (the vez_reader role):\n"
     "      every analyzer live, the tests, their charts and CSV files, the events, and\n"
     "      their JSON under /api/. Listens on 127.0.0.1:8080 by default; any address\n"
     "      beyond the loopback needs FILE, whose first line is the token a browser logs\n"
     "      in with (or a script sends as \"Authorization: Bearer TOKEN\"). It answers\n"
     "      only under its listen address, localhost, numeric addresses and each NAME;\n"
     "      --behind-tls: an HTTPS proxy serves it (its session cookie is Secure). The\n"
     "      password of URL comes as for ingest, never from URL. Ctrl-C or SIGTERM\n"
     "      stops it.\n"
     "      --control: remote control (loopback only): people log in by accounts, and\n"
     "      operators add programs and start and stop tests; FILE's token only reads.\n"},
    {"users",
     "  users add NAME --role viewer|operator|admin --db URL\n"
     "  users passwd|disable|enable NAME --db URL\n"
     "  users list --db URL\n"
     "      the dashboard's accounts; the password is asked for on the terminal (or\n"
     "      read as one line from stdin), kept only as an Argon2id hash.\n"},
    {"programs",
     "  programs add FILE.prg [--name NAME] --db URL\n"
     "  programs list --db URL\n"
     "      the lab's program library: a file is checked as vezctl run checks it and\n"
     "      added under NAME (its file name), superseding a program of that name.\n"},
    {"notify",
     "  notify --db URL --rules FILE [--look-ms MS]\n"
     "      send the lab's alerts by e-mail and webhook as the rules FILE says (README,\n"
     "      \"Lab alerts\"): tests ended, links lost, writing blocked, analyzer memory\n"
     "      above half, workstations silent, cycle figures past a threshold. Looks at\n"
     "      the database every MS (1000), keeps its position and deliveries there and\n"
     "      retries refusing receivers for up to an hour. A rules file that does not\n"
     "      read is refused with its line. The password of URL comes as for ingest.\n"
     "      Ctrl-C or SIGTERM stops it.\n"},
};

// Used for the first argument only. The bare word "help" counts there because no command has that
// name; among a command's own arguments it may be a value, so main looks there for the two dashed
// forms alone.
bool asksForHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

// The caller picks the stream: stdout when the help was asked for, stderr when it follows a
// mistake, so that redirected output does not mix with it.
void printUsage(FILE* to) {
    std::fputs(
        "usage: vezctl <command> [options]   (vezctl <command> --help for one)\n\ncommands:\n", to);
    for (const Usage& u : kUsages) std::fputs(u.text, to);
}

// The usage of `command`; false when there is no such command.
bool printCommandUsage(const std::string& command) {
    // Serves twice: it keeps the heading to one line, and it tells the caller whether the command
    // exists.
    bool found = false;
    for (const Usage& u : kUsages) {
        // The loop goes on after a match instead of stopping, because a command may have several
        // entries. "vezctl ingest --help" prints the heading once and then both ingest texts.
        if (command != u.command) continue;
        // The heading waits for the first match, so an unknown command leaves stdout empty and
        // main can still report it as an error.
        if (!found) std::fputs("usage:\n", stdout);
        std::fputs(u.text, stdout);
        found = true;
    }
    return found;
}

}  // namespace

// Works in three steps: general help, help for one command, then the command itself. The exit
// status is 0 for help that was asked for, 2 for a call that cannot be understood, and otherwise
// whatever the command returns. Commands signal bad usage by throwing std::invalid_argument; no
// other exception type is caught here.
int main(int argc, char** argv) {
    // The count is tested first because argv[1] is a null pointer when vezctl is called with no
    // arguments, and a std::string must not be built from null.
    if (argc < 2 || asksForHelp(argv[1])) {
        // Calling vezctl with nothing is a mistake and goes to stderr with status 2; asking for
        // help goes to stdout with status 0, so "vezctl --help" can be piped into a pager.
        printUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    // Leaves out the program and the command: "vezctl export --test A.txt" passes on "--test" and
    // "A.txt". At least two entries of argv exist by now, so the range is valid, though it may be
    // empty.
    const std::vector<std::string> args(argv + 2, argv + argc);
    // Help counts anywhere among the arguments, so "vezctl export --test A.txt --help" prints the
    // usage and exports nothing. The order of the two conditions matters, since printCommandUsage
    // prints as it searches and must run only once help is asked for. For a word that is not in
    // the table it returns false, and "vezctl foo --help" goes on to the unknown-command error
    // below. A bare "help" is left alone, so "vezctl users add help" still reaches usersCommand.
    if (std::any_of(args.begin(), args.end(),
                    [](const std::string& a) { return a == "--help" || a == "-h"; }) &&
        printCommandUsage(command)) {
        return 0;
    }
    // The names are matched exactly, case included, and each branch returns, so at most one
    // command runs. Getting past the chain without a return means that no name matched.
    try {
        if (command == "monitor") return vez::ctl::monitorCommand(args);
        if (command == "packet") return vez::ctl::packetCommand(args);
        if (command == "run") return vez::ctl::runCommand(args);
        if (command == "stop") return vez::ctl::stopCommand(args);
        if (command == "record") return vez::ctl::recordCommand(args);
        if (command == "settings") return vez::ctl::settingsCommand(args);
        if (command == "service") return vez::ctl::serviceCommand(args);
        if (command == "export") return vez::ctl::exportCommand(args);
        if (command == "analyze") return vez::ctl::analyzeCommand(args);
        if (command == "cells") return vez::ctl::cellsCommand(args);
        // Both forms of ingest come here; ingestCommand tells them apart by --test.
        if (command == "ingest") return vez::ctl::ingestCommand(args);
        // The only command that also gets argv[0]. The installed web pages are looked for relative
        // to the program, and findWebDir takes the program's path for that.
        if (command == "serve") return vez::ctl::serveCommand(args, argv[0]);
        if (command == "users") return vez::ctl::usersCommand(args);
        if (command == "programs") return vez::ctl::programsCommand(args);
        if (command == "notify") return vez::ctl::notifyCommand(args);
    } catch (const std::invalid_argument& e) {
        // The command's name is put in front here, so the messages thrown need not carry it:
        // "vezctl export --test A.txt --format xml" prints "vezctl export: --format takes csv or
        // bdf".
        std::fprintf(stderr, "vezctl %s: %s\n", command.c_str(), e.what());
        // Kept apart from the 1 that export returns when a file cannot be written, so a script can
        // tell a wrong call from a failed one.
        return 2;
    }
    // Reached only when no branch above matched. The word is quoted back so that a typing error
    // shows, and the whole list follows on stderr, leaving stdout empty for a script that reads
    // it.
    std::fprintf(stderr, "vezctl: unknown command '%s'\n", command.c_str());
    printUsage(stderr);
    return 2;
}
