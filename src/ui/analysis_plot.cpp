/*
 * Draws the cycle trends or the dQ/dV curves into a plot that the caller owns. Both functions
 * follow the same path: reset() removes the old graphs and sets labels and legend, addGraph() adds
 * the new ones, and the axes are fitted to the data and then widened to make room for the legend.
 * Each also sets its own ticker on the x axis, so they can be used one after the other on the same
 * plot. Neither replots; that is left to the caller.
 */
#include "ui/analysis_plot.h"

#include <qcustomplot.h>

#include <algorithm>
#include <array>

#include "ui/widgets.h"

namespace vez::ui {
namespace {

// Filled by position in texts(), and all fields have one type, so a new or moved field must be
// changed in both language tables at the same place.
struct Texts {
    const char* cycle;
    const char* percent;
    const char* retention;
    const char* coulombic;
    const char* energy;
    const char* volts;
    const char* dqdv;
    const char* step;
    const char* charge;
    const char* discharge;
};

const Texts& texts(PlotLanguage language) {
    static const Texts kRussian{"Цикл",           "%",     "Сохранение ёмкости", "КПД по заряду",
                                "КПД по энергии", "U, В",  "dQ/dV, Ач/В",        "шаг",
                                "заряд",          "разряд"};
    static const Texts kEnglish{"Cycle",
                                "%",
                                "Capacity retention",
                                "Coulombic efficiency",
                                "Energy efficiency",
                                "U, V",
                                "dQ/dV, Ah/V",
                                "step",
                                "charge",
                                "discharge"};
    return language == PlotLanguage::Russian ? kRussian : kEnglish;
}

// Repeats after eight colours: index 8 gets the same blue as index 0.
QColor colourOf(std::size_t k) {
    static const std::array<QColor, 8> kColours = {
        QColor(31, 119, 180), QColor(214, 39, 40),  QColor(44, 160, 44), QColor(148, 103, 189),
        QColor(255, 127, 14), QColor(23, 190, 207), QColor(140, 86, 75), QColor(127, 127, 127)};
    return kColours[k % kColours.size()];
}

// The legend goes where the curves leave room: below the trends, which stay near 100 %,
// and above the dQ/dV curves, which get room above their peaks.
void reset(QCustomPlot& plot, const char* x, const char* y, Qt::Alignment legend) {
    plot.clearGraphs();
    plot.xAxis->setLabel(qs(x));
    plot.yAxis->setLabel(qs(y));
    plot.legend->setVisible(true);
    // Inset element 0 is the legend that QCustomPlot places in its default axis rectangle.
    plot.axisRect()->insetLayout()->setInsetAlignment(0, legend);
}

QCPGraph* addGraph(QCustomPlot& plot, const QString& name, const QPen& pen,
                   const QVector<double>& x, const QVector<double>& y) {
    QCPGraph* g = plot.addGraph();
    g->setName(name);
    g->setPen(pen);
    // The final true tells QCustomPlot that x is already ascending, so it skips sorting; callers
    // must pass x in that order.
    g->setData(x, y, true);
    return g;
}

}  // namespace

void drawCycleTrends(QCustomPlot& plot, const std::vector<analysis::CycleFigures>& cycles,
                     PlotLanguage language) {
    const Texts& t = texts(language);
    reset(plot, t.cycle, t.percent, Qt::AlignBottom | Qt::AlignRight);
    using Figure = std::optional<double> analysis::CycleFigures::*;
    // Pointers to members let one loop draw all three figures. The order here sets both the
    // colours and the order in the legend.
    const std::array<std::pair<Figure, const char*>, 3> figures = {
        {{&analysis::CycleFigures::retention, t.retention},
         {&analysis::CycleFigures::coulombicEfficiency, t.coulombic},
         {&analysis::CycleFigures::energyEfficiency, t.energy}}};
    for (std::size_t f = 0; f < figures.size(); ++f) {
        QVector<double> x, y;
        for (const analysis::CycleFigures& c : cycles) {
            // A cycle without this figure adds no point, so the line joins its neighbours directly
            // instead of dropping to zero.
            if (!(c.*figures[f].first)) continue;
            x.push_back(static_cast<double>(c.cycle));
            // The figures are fractions: 0.98 is drawn as 98 %.
            y.push_back(*(c.*figures[f].first) * 100);
        }
        QCPGraph* g = addGraph(plot, qs(figures[f].second), QPen(colourOf(f), 1.5), x, y);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
    }
    plot.rescaleAxes();
    const QCPRange y = plot.yAxis->range();
    // The view covers at least 90 to 101 %, plus 35 % of that span below for the legend. Data from
    // 95 to 99.5 gives low 90 and high 101, so the axis runs from 90 - 0.35 * 11 = 86.15 to 101.
    const double low = std::min(y.lower, 90.0), high = std::max(y.upper, 100.0) + 1;
    plot.yAxis->setRange(low - 0.35 * (high - low), high);
    const QCPRange x = plot.xAxis->range();
    // Half a cycle on each side keeps the end markers off the frame: cycles 1 to 10 show as 0.5 to
    // 10.5.
    plot.xAxis->setRange(x.lower - 0.5, x.upper + 0.5);
    // Cycles are whole numbers: ticks at whole multiples of one.
    QSharedPointer<QCPAxisTickerFixed> cycleTicks(new QCPAxisTickerFixed);
    cycleTicks->setTickStep(1);
    // Over a long test the step grows to a whole multiple of one, which thins the labels without
    // giving fractional cycles.
    cycleTicks->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    plot.xAxis->setTicker(cycleTicks);
}

void drawDqDv(QCustomPlot& plot, const std::vector<analysis::StepCurves>& curves,
              const std::vector<long long>& cycles, PlotLanguage language) {
    const Texts& t = texts(language);
    reset(plot, t.volts, t.dqdv, Qt::AlignTop | Qt::AlignRight);
    // Replaces the whole-number ticker that drawCycleTrends() leaves on a shared plot, which would
    // label whole volts only.
    plot.xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    for (const analysis::StepCurves& c : curves) {
        const auto chosen = std::find(cycles.begin(), cycles.end(), c.cycle);
        // Skipping an empty curve also keeps it out of the legend.
        if (chosen == cycles.end() || c.dqdv.x.empty()) continue;
        const bool charge = c.direction == analysis::Direction::Charge;
        // The colour follows the cycle's position in `cycles`, not its number: for {1, 50}, cycle
        // 50 gets the second colour. All steps of one cycle share it.
        const QPen pen(colourOf(static_cast<std::size_t>(chosen - cycles.begin())), 1.5,
                       charge ? Qt::SolidLine : Qt::DashLine);
        const QString name =
            qs(std::string(t.cycle) + " " + std::to_string(c.cycle) + ", " + t.step + " " +
               std::to_string(c.step) + ", " + (charge ? t.charge : t.discharge));
        addGraph(plot, name, pen, QVector<double>(c.dqdv.x.begin(), c.dqdv.x.end()),
                 QVector<double>(c.dqdv.y.begin(), c.dqdv.y.end()));
    }
    plot.rescaleAxes();
    // Starts at zero, so values below it are not shown. A peak of 2 gives a top of 2.7, leaving
    // about a quarter of the height for the legend.
    plot.yAxis->setRange(0, plot.yAxis->range().upper * 1.35);
}

}  // namespace vez::ui
