#pragma once
// One chart of the "Графики" or "Анализ" tab on QCustomPlot: a title, left, right and
// bottom axes, and series pairs created from the last pair to the first (right series
// first) so that pair 0 is drawn on top. It only copies what the libraries computed.

#include <QString>
#include <vector>

#include "recording/chart_axes.h"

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

    QCustomPlot* widget() const { return plot_; }

    void setTitle(const QString& title);
    void setAxes(const ChartAxis& left, const ChartAxis& right, const ChartAxis& bottom);
    void setColours(int background, int grid);
    // Points in x order are drawn as a graph that samples large data; others as a curve
    // in the order given.
    void setSeries(int index, const ChartSeries& series, bool xSorted = true);
    void setStyle(int index, const SeriesStyle& style);
    void replot();
    bool saveBitmap(const QString& path);

private:
    struct Series {
        QCPGraph* graph;
        QCPCurve* curve;
    };
    QCustomPlot* plot_;
    QCPTextElement* title_;
    std::vector<Series> series_;
    int background_ = 0;
};

// The picture of marker list entry 0 (none) .. 8 (style 7), for the marker lists.
QIcon markerIcon(int entry);

}  // namespace vez::ui
