#pragma once
// Where the resizable parts of the main window go for a window of a given size. The
// window only applies these figures; every rule of the layout lives here.

namespace vez {

inline constexpr int kDesignHeight = 814;
inline constexpr int kDesignWidth = 1235;
inline constexpr int kBaseProgramRows = 10;
inline constexpr int kMaxExtraProgramRows = 32;

struct WindowLayout {
    int panelTop = 0;  // the eight channel panels
    int pageHeight = 0, pageWidth = 0;

    // "Задачи"
    int saveGroupTop = 0;
    int limitsGroupTop = 0;  // also the -dU group
    int finalGroupTop = 0;   // " Завершение "
    int programGroupHeight = 0;
    int programButtonsTop = 0;  // cycles field and the three program file buttons
    int programLabelsTop = 0;   // "циклов", "Программа:" and the program file name
    int extraProgramRows = 0;
    int stepListHeight = 0;

    // "Графики" and "Анализ": the chart group, the chart inside it, the scale and
    // area groups below it.
    struct Chart {
        int groupHeight = 0, groupWidth = 0;
        int chartHeight = 0, chartWidth = 0;
        int lowerGroupsTop = 0;
    };
    Chart rawChart, cycleChart;

    // "Результаты": every RAW and CLK view.
    int resultViewHeight = 0;
};

// Rows the scrolling step list shows beyond its ten for a " Программа " group this high.
int extraProgramRows(int programGroupHeight);

WindowLayout windowLayout(int height, int width);

}  // namespace vez
