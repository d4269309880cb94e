#pragma once
// One chart of the "Графики" or "Анализ" tab on QCustomPlot: a title, left, right and
// bottom axes, and series pairs created from the last pair to the first (right series
// first) so that pair 0 is drawn on top. It only copies what the libraries computed, and of
// a series it hands the component the points that can be seen (visiblePoints for a line in x
// order, the visible range for markers, pixelRuns for a line in another order), chosen afresh
// whenever the axes' range or the chart's size changes.

#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "recording/chart_axes.h"
#include "recording/visible_points.h"

class QCustomPlot;
class QIcon;
class QCPAbstractPlottable;
class QCPAxis;
class QCPCurve;
class QCPGraph;
class QCPTextElement;
class QWidget;

namespace vez::ui {

class ChartPlot {
public:
    // `pairs` pairs of (left, right) series; series 2p is pair p's left series, 2p + 1 its
    // right one, each on its axis.
    ChartPlot(QWidget* parent, const char* name, int pairs);

    QCustomPlot* widget() const;

    void setTitle(const QString& title);
    void setAxes(const ChartAxis& left, const ChartAxis& right, const ChartAxis& bottom);
    void setColours(int background, int grid);
    // Points in x order are drawn as a graph that samples large data; others as a curve
    // in the order given.
    void setSeries(int index, ChartSeries series, bool xSorted = true);
    void setStyle(int index, const SeriesStyle& style);
    // Hands the graphs what can be seen, running `between` now and then while there is much
    // to choose from, then draws.
    void replot(const std::function<void()>& between = {});
    bool saveBitmap(const QString& path);

private:
    struct Series {
        QCPGraph* graph;
        QCPCurve* curve;
        std::vector<double> x, y;  // the whole line of the graph or the curve
        bool sorted = true;        // in x order: drawn by the graph, else by the curve
        bool markers = false;      // the component thins markers by every point of a column
        bool stale = true;         // not handed to the component at the current pixels
    };
    class Plot;
    // The graphs that are stale or whose pixels moved get their visible points.
    void handOver(const std::function<void()>& between);
    void handOver(Series& s, const KeyPixels& keys);

    Plot* plot_;
    QCPTextElement* title_;
    std::vector<Series> series_;
    // The pixels the points were chosen for: the bottom axis, the left and the right one.
    std::array<KeyPixels, 3> handedAt_;
    int background_ = 0;
};

// The picture of marker list entry 0 (none) .. 8 (style 7), for the marker lists.
QIcon markerIcon(int entry);

}  // namespace vez::ui
