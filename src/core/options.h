#pragma once
// What the operator sets on the chart, analysis, result, window and service tabs,
// held as data so that the settings file keeps it and the widgets mirror it.

#include <array>
#include <string>

namespace vez {

// Colours are packed blue-green-red, as the settings file stores them.
constexpr int bgr(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }

inline constexpr int kChartRows = 16;

// One data selection row of the raw-data chart: its source (0 "Нет", 1..8 "Файл 1..8",
// 9..16 "Канал 1..8") and the colours of its U, I, P, R, ESR, Q and E series.
struct RawChartRow {
    int source = 0;
    std::array<int, 7> colours = {bgr(0, 255, 0),   bgr(255, 0, 0),   bgr(255, 0, 255),
                                  bgr(0, 255, 255), bgr(255, 127, 0), bgr(255, 255, 0),
                                  bgr(0, 128, 0)};
};

struct RawChartOptions {
    std::array<RawChartRow, kChartRows> rows;
    int parameter = 0;   // ComboBChrtRwPrmSlct
    int cycleCount = 0;  // ComboBRwClkCnt
    int dataChoice = 0;  // ComboBRwDt
    int background = bgr(255, 255, 255);
    int grid = bgr(192, 192, 192);
    // U, I, P, R, ESR, Q, E: min then max
    std::array<std::string, 14> scaleTexts = {"0",    "5", "-2000", "2000",  "0",     "10000", "0",
                                              "100", "0", "1",     "-3000", "3000", "-10000", "10000"};
    std::array<int, kChartRows> pointStyles{};
};

struct CycleChartRow {
    int source = 0;
    int leftColour = bgr(0, 255, 0);
    int rightColour = bgr(255, 0, 0);
};

struct CycleChartOptions {
    std::array<CycleChartRow, kChartRows> rows;
    int parameterLeft = 0;   // ComboBChrtCkPrmL
    int parameterRight = 0;  // ComboBChrtCkPrmR
    int background = bgr(255, 255, 255);
    int grid = bgr(192, 192, 192);
    // ESR, Q, E, C, Ilk, EFq, EFe: min then max
    std::array<std::string, 14> scaleTexts = {"0", "1",   "-3000", "3000", "-10000", "10000", "0",
                                              "100", "0", "10",    "0",    "100",    "0",     "100"};
    std::array<int, kChartRows> pointStyles{};
    bool hideCycle0 = false;  // "Скрть Ц0"
    bool hideCycle1 = false;  // "Скрть Ц1"
    bool minusQE = false;     // "-Q -E"
    int pointCount = 0;       // ComboBCkDt
};

inline constexpr int kTabCount = 5;

struct WindowOptions {
    int activeTab = 0;  // 0 "Задачи" .. 4 "Настройки"
    int savedTop = 100;
    int savedLeft = 100;
    int height = 814;
    int width = 1235;
    bool rememberPosition = false;  // never stored: unchecked in every run
};

// Serial instruments and the channels chosen for calibration and verification.
struct ServiceOptions {
    bool useMeter = false;   // CheckB_DM3068
    bool useSupply = false;  // CheckB_M8812
    bool useSwitch = false;  // CheckB_DIZE
    std::array<bool, 8> channels{};
    int meterPort = 0;   // 0 = "COM 1"
    int supplyPort = 3;  // "COM 4"
    // Hash of the service access code (crypt format); empty = the default code.
    std::string accessCodeHash;
};

// Start-up flags and the deferred save of the settings.
struct AppState {
    bool ready = false;      // start-up has shown the first program
    int saveCountdown = -1;  // seconds to the deferred save; -1 = none pending
    std::string settingsDir; // fixed when the settings are first loaded
    // Result lines, the recording checkpoint and new files' directories reach the disk before
    // a record frame is acknowledged. Off only where what that costs is measured.
    bool syncWrites = true;
};

}  // namespace vez
