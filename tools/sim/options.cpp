/*
 * Turns the command line into an Options value and, from that, the cell parameters for the
 * channels. parseOptions splits each argument into name and value, finds the name in a table of
 * setters and lets the setter check and store the value. Bad input throws std::invalid_argument
 * with a message naming the option or argument, which main prints. channelCells is called
 * afterwards, once the options are complete, because it combines the listed chemistries with
 * settings common to all cells.
 */
#include "sim/options.h"

#include <charconv>
#include <functional>
#include <map>
#include <stdexcept>

namespace vez::sim {

namespace {

// Parses the whole text as a T between min and max, both included. T also sets what can be
// written: for an unsigned type a minus sign is an error, and 70000 overflows 16 bits and is
// refused before the range test.
template <typename T>
T number(const std::string& option, const std::string& text, T min, T max) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use and still reports success, so the end
    // pointer has to be checked too: "5003x" would otherwise pass as 5003. Empty text and leading
    // spaces fail through the error code.
    if (error != std::errc{} || end != text.data() + text.size() || value < min || value > max) {
        throw std::invalid_argument(option + ": not a number in range: '" + text + "'");
    }
    return value;
}

using Setter = std::function<void(Options&, const std::string& option, const std::string& value)>;

// The table is built on the first call and shared by later ones. A new option needs an entry here
// and a line in helpText, which is written by hand.
const std::map<std::string, Setter>& setters() {
    static const std::map<std::string, Setter> table = {
        {"--address", [](Options& o, auto&, auto& v) { o.simulator.address = v; }},
        {"--port", [](Options& o, auto& n,
                      auto& v) { o.simulator.port = number<std::uint16_t>(n, v, 0, 65535); }},
        {"--model",
         [](Options& o, auto& n, auto& v) {
             // The match is exact, so "dur-08" is refused.
             const auto model = modelFromName(v);
             if (!model) throw std::invalid_argument(n + ": expected DEV-01, VUR-02 or DUR-08");
             o.simulator.device.model = *model;
         }},
        {"--status-ms",
         [](Options& o, auto& n, auto& v) {
             o.simulator.statusPeriod = std::chrono::milliseconds(number<int>(n, v, 5, 1000));
         }},
        {"--speed", [](Options& o, auto& n,
                       auto& v) { o.simulator.speed = number<double>(n, v, 0.001, 1e6); }},
        {"--warm-up",
         [](Options& o, auto& n, auto& v) {
             // Seconds may have a fraction, which is why they are scaled before the cast: 1.5
             // becomes 1500 ms. Anything finer than a millisecond is cut off.
             o.simulator.warmUp = std::chrono::milliseconds(
                 static_cast<long long>(number<double>(n, v, 0, 1e6) * 1000));
         }},
        {"--drop-after",
         [](Options& o, auto& n, auto& v) {
             // The count starts at 1, so 0 is an error and not a way to switch the fault off. The
             // upper bound, 2 to the power 30, fits an int.
             o.simulator.faults.dropAfterFrames = number<int>(n, v, 1, 1 << 30);
         }},
        {"--silent-after",
         [](Options& o, auto& n, auto& v) {
             o.simulator.faults.silentAfterFrames = number<int>(n, v, 1, 1 << 30);
         }},
        {"--foreign-bytes",
         [](Options& o, auto& n, auto& v) {
             o.simulator.faults.foreignBytes = number<std::size_t>(n, v, 1, 4096);
         }},
        {"--split-every",
         [](Options& o, auto& n, auto& v) {
             o.simulator.faults.splitEvery = number<int>(n, v, 1, 1 << 30);
         }},
        {"--restart-clock-at",
         [](Options& o, auto& n, auto& v) {
             o.simulator.faults.restartClockAt = number<double>(n, v, 0, 1e9);
         }},
        {"--link-faults-for",
         [](Options& o, auto& n, auto& v) {
             o.simulator.faults.linkFaultsFor = number<double>(n, v, 0, 1e9);
         }},
        {"--cell",
         [](Options& o, auto& n, auto& v) {
             const auto chemistry = chemistryFromName(v);
             if (!chemistry) throw std::invalid_argument(n + ": expected li-ion, nimh or supercap");
             o.chemistry = *chemistry;
         }},
        {"--cells",
         [](Options& o, auto& n, auto& v) {
             // A second --cells replaces the first list instead of adding to it.
             o.channelChemistries.clear();
             std::size_t at = 0;
             // With "li-ion,nimh" the first item spans 0 to 6 and the second 7 to 11; then at
             // becomes 12, past the size of 11, and the loop ends. Because the test is <= and not
             // <, a trailing comma yields one more, empty item that goes through the same name
             // check.
             while (at <= v.size()) {
                 // find returns npos when no comma is left; min turns that into the end of the
                 // text, so the last item needs no special case.
                 const std::size_t end = std::min(v.find(',', at), v.size());
                 const auto chemistry = chemistryFromName(v.substr(at, end - at));
                 if (!chemistry) {
                     throw std::invalid_argument(n + ": expected li-ion, nimh or supercap, "
                                                 "separated by commas");
                 }
                 o.channelChemistries.push_back(*chemistry);
                 at = end + 1;
             }
         }},
        {"--capacity-ah",
         [](Options& o, auto& n, auto& v) { o.capacityAh = number<double>(n, v, 1e-6, 1000); }},
        {"--soc", [](Options& o, auto& n, auto& v) { o.initialSoc = number<double>(n, v, 0, 1); }},
        {"--age-factor",
         [](Options& o, auto& n, auto& v) { o.ageFactor = number<double>(n, v, 0, 1e6); }},
        {"--aged",
         [](Options& o, auto& n, auto& v) { o.agedCycles = number<double>(n, v, 0, 1e7); }},
        {"--knee",
         [](Options& o, auto& n, auto& v) { o.kneeCycles = number<double>(n, v, 0, 1e7); }},
        {"--truth", [](Options& o, auto&, auto& v) { o.truthPath = v; }},
        {"--switch-address", [](Options& o, auto&, auto& v) { o.switchAddress = v; }},
        {"--switch-port", [](Options& o, auto& n,
                             auto& v) { o.switchPort = number<std::uint16_t>(n, v, 0, 65535); }},
        {"--com-dir", [](Options& o, auto&, auto& v) { o.comDir = v; }},
        {"--meter-com",
         [](Options& o, auto& n, auto& v) { o.meterCom = number<int>(n, v, 1, 99); }},
        {"--supply-com",
         [](Options& o, auto& n, auto& v) { o.supplyCom = number<int>(n, v, 1, 99); }},
        {"--seed",
         [](Options& o, auto& n, auto& v) {
             // Stored with the faults, but main also hands it to the cell engines.
             o.simulator.faults.seed = number<std::uint32_t>(n, v, 0, 0xFFFFFFFF);
         }},
    };
    return table;
}

}  // namespace

// Arguments are handled from left to right, so an option given twice keeps its last value. An
// exception discards everything parsed so far, since the options are returned only at the end.
Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Parsing goes on after a help request, so a bad argument elsewhere on the line still
        // throws and main reports that instead of showing the help.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        // Only the first '=' separates, so a value such as a path may contain more of them.
        // "--port=5003" splits at 6 into "--port" and "5003"; without '=' eq is npos and substr
        // takes the whole argument as the name.
        const auto eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const auto setter = setters().find(name);
        // Checked before a value is looked for, so an unknown name is reported as unknown even
        // when it is the last argument.
        if (setter == setters().end()) throw std::invalid_argument("unknown option: " + arg);
        std::string value;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            // Advancing i consumes the value, so the loop won't read it as an option. Whatever
            // comes next is taken, even if it starts with dashes: "--port --model" fails because
            // "--model" is not a number.
            value = args[++i];
        } else {
            throw std::invalid_argument(name + ": needs a value");
        }
        setter->second(options, name, value);
    }
    return options;
}

namespace {

// Starts from the chemistry's default cell and lays the common settings over it. Channels can
// therefore differ in chemistry but share the state of charge, aging and knee given on the command
// line.
CellParameters cellOf(const Options& options, Chemistry chemistry) {
    // Without --capacity-ah each chemistry keeps its own default. A given capacity applies to
    // every cell, whatever its chemistry, also in a mixed --cells list.
    CellParameters cell = options.capacityAh ? defaultCell(chemistry, *options.capacityAh)
                                             : defaultCell(chemistry);
    cell.initialSoc = options.initialSoc;
    cell.ageFactor = options.ageFactor;
    cell.agedCycles = options.agedCycles;
    cell.kneeCycles = options.kneeCycles;
    return cell;
}

}  // namespace

// The cell that --cell describes, regardless of any --cells list.
CellParameters cellParameters(const Options& options) {
    return cellOf(options, options.chemistry);
}

// The cells from --cells in channel order, followed by the --cell one. "--cells nimh,supercap"
// with the default --cell gives nimh, supercap, li-ion.
std::vector<CellParameters> channelCells(const Options& options) {
    std::vector<CellParameters> cells;
    for (Chemistry chemistry : options.channelChemistries) cells.push_back(cellOf(options, chemistry));
    // Appended even when there is no list, so the result is never empty. This last entry stands
    // for the channels beyond the list, which the help text says take --cell.
    cells.push_back(cellParameters(options));
    return cells;
}

std::string helpText() {
    // Defaults and ranges are plain text here, not derived from Options or the setters: the
    // 5..1000 of --status-ms, for one, has to be changed in both places. The raw string keeps line
    // breaks and indentation exactly as typed.
    return R"(Usage: vez-sim [options]

Simulates the battery analyzer on a TCP port, for the workstation to connect to.
Without options it is an 8-channel DUR-08 on 127.0.0.1:5003.

Device:
  --address A           IPv4 address to listen on (default 127.0.0.1)
  --port P              TCP port (default 5003; 0 takes any free port)
  --model M             DEV-01 (1 channel), VUR-02 (2) or DUR-08 (8; default)
  --status-ms N         a status frame every N ms, 5..1000 (default 100)
  --speed K             device time runs K times faster than the wall clock
                        (default 1); frames keep their wall-clock pace, points are
                        stamped in device time
  --warm-up S           keep device time to the wall clock for the first S seconds,
                        then run at --speed (time to start tests while records drain)

Cells (one on every channel; each differs a little from the next, as drawn by --seed):
  --cell C              li-ion (default; an 18650 of 2.5 Ah), nimh (an AA of 2 Ah) or
                        supercap (10 F, 2.7 V)
  --cells C1,C2,...     the cells of channels 1, 2, ... (the rest take --cell)
  --capacity-ah Q       capacity of the cell (default 2.5 Ah for li-ion, 2.0 Ah for nimh,
                        0.0075 Ah for supercap); its resistances scale inversely
  --soc F               state of charge at start, 0..1 (default 0.5)
  --aged N              the cells have N equivalent full cycles behind them at start
  --age-factor K        the cells age K times faster than real ones (default 1)
  --knee N              fade accelerates past N equivalent full cycles (default: never)
  --truth FILE          write every stored point, every step's own charge and energy
                        and the cell's aging at the step's end to FILE (ground truth
                        for end-to-end tests)
  --switch-address A    also run the controllable switch, listening on A
  --switch-port P       its TCP port (default 5003; 0 takes any free port)
  --com-dir DIR         also run the DM3068 meter and the M8812 supply on
                        pseudo-terminals, reached as DIR/COMn (point the workstation's
                        VEZ_COM_DIR there); the meter reads what the switch routes to it
  --meter-com N         the meter's port number (default 1)
  --supply-com N        the supply's port number (default 4)

Faults, for testing the workstation (counted per connection):
  --drop-after N        close the connection after N frames
  --silent-after N      send nothing after N frames (the connection stays open);
                        with --drop-after too, connections take turns: dropped, silent
  --foreign-bytes N     send N foreign bytes ahead of every frame
  --split-every N       send every N-th frame in two writes 25 ms apart
  --restart-clock-at S  restart the device clock once, at S seconds of device time
  --link-faults-for S   drop, silence, foreign bytes and split frames only in the
                        first S seconds of wall time; the link is clean afterwards
  --seed N              seed of the foreign bytes, the measurement noise, every
                        channel's own sensor and setter errors and every cell's own
                        capacity, resistance and rate of aging (default 1)

  -h, --help            show this text

Options take their value as the next argument or after '=' (--port=5003).
)";
}

}  // namespace vez::sim
