#include "ui/chart_plot.h"

#include <qcustomplot.h>

#include <algorithm>
#include <array>

#include "ui/widgets.h"

namespace vez::ui {
namespace {

// Markers are 2 px either side of the point, filled with the chart background.
constexpr double kMarkerSize = 5;

QCPScatterStyle::ScatterShape shapeOf(int style) {
    static constexpr QCPScatterStyle::ScatterShape kShapes[] = {
        QCPScatterStyle::ssCross,   QCPScatterStyle::ssPlus,   QCPScatterStyle::ssCircle,
        QCPScatterStyle::ssDisc,    QCPScatterStyle::ssSquare, QCPScatterStyle::ssDiamond,
        QCPScatterStyle::ssStar,    QCPScatterStyle::ssTriangle,
    };
    return style >= 0 && style < 8 ? kShapes[style] : QCPScatterStyle::ssNone;
}

// Ticks exactly every increment with a fixed number of minor ticks between them.
class LadderTicker : public QCPAxisTickerFixed {
public:
    LadderTicker(double step, int minorTicks) : minorTicks_(minorTicks) {
        setTickStep(step);
        setScaleStrategy(ssNone);
    }

protected:
    int getSubTickCount(double) override { return minorTicks_; }

private:
    int minorTicks_;
};

void applyAxis(QCPAxis* axis, const ChartAxis& a) {
    axis->setLabel(qs(a.caption));
    axis->setRange(a.min, a.max);
    axis->setTickLabels(a.labels);
    if (a.minorTicks >= 0 && a.increment > 0) {
        axis->setTicker(QSharedPointer<QCPAxisTicker>(new LadderTicker(a.increment, a.minorTicks)));
    } else {
        QSharedPointer<QCPAxisTicker> ticker(new QCPAxisTicker);
        ticker->setTickCount(12);
        axis->setTicker(ticker);
    }
}

QCPScatterStyle scatter(const SeriesStyle& style, int background) {
    if (style.marker < 0) return QCPScatterStyle(QCPScatterStyle::ssNone);
    return QCPScatterStyle(shapeOf(style.marker), fromBgr(style.colour), fromBgr(background),
                           kMarkerSize);
}

// The pixels of an axis as the component lays the chart out.
KeyPixels axisPixels(const QCPAxis* axis) {
    const QRect r = axis->axisRect()->rect();
    const bool across = axis->orientation() == Qt::Horizontal;
    return {axis->range().lower, axis->range().upper, across ? r.left() : r.top(),
            across ? r.width() : r.height()};
}

// Series handed over between two runs of the caller's `between`.
constexpr int kSeriesPerTurn = 4;

}  // namespace

// The component, told when its layout has been worked out for a replot, which is when its
// pixels may have moved: on a resize, or a replot after new axes.
class ChartPlot::Plot : public QCustomPlot {
public:
    Plot(QWidget* parent, std::function<void()> laidOut)
        : QCustomPlot(parent), laidOut_(std::move(laidOut)) {}
    void layOut() { QCustomPlot::updateLayout(); }

protected:
    void updateLayout() override {
        QCustomPlot::updateLayout();
        laidOut_();
    }

private:
    std::function<void()> laidOut_;
};

ChartPlot::ChartPlot(QWidget* parent, const char* name, int pairs)
    : plot_(new Plot(parent, [this] { handOver({}); })) {
    plot_->setObjectName(name);
    plot_->setNoAntialiasingOnDrag(true);
    plot_->plotLayout()->insertRow(0);
    QFont titleFont = plot_->font();
    titleFont.setBold(true);
    title_ = new QCPTextElement(plot_, QString(), titleFont);
    plot_->plotLayout()->addElement(0, 0, title_);
    plot_->yAxis2->setVisible(true);
    // Every axis has its grid, the right one too (hidden by the component's default).
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis, plot_->yAxis2}) {
        axis->grid()->setVisible(true);
        axis->grid()->setSubGridVisible(true);
    }

    series_.resize(static_cast<std::size_t>(2 * pairs));
    for (int p = pairs - 1; p >= 0; --p) {
        for (int side : {1, 0}) {
            QCPAxis* value = side == 1 ? plot_->yAxis2 : plot_->yAxis;
            Series& s = series_[static_cast<std::size_t>(2 * p + side)];
            s.curve = new QCPCurve(plot_->xAxis, value);
            s.graph = plot_->addGraph(plot_->xAxis, value);
            s.graph->setAdaptiveSampling(true);
            // "ChartRw00L" is pair 0's left graph, "ChartRw00LCurve" its curve.
            const QByteArray seriesName =
                numberedName(name, p, 2, side == 1 ? "R" : "L");
            s.graph->setObjectName(seriesName);
            s.curve->setObjectName(seriesName + "Curve");
        }
    }
}

void ChartPlot::setTitle(const QString& title) { title_->setText(title); }

void ChartPlot::setAxes(const ChartAxis& left, const ChartAxis& right, const ChartAxis& bottom) {
    applyAxis(plot_->yAxis, left);
    applyAxis(plot_->yAxis2, right);
    applyAxis(plot_->xAxis, bottom);
}

void ChartPlot::setColours(int background, int grid) {
    background_ = background;
    plot_->setBackground(QBrush(fromBgr(background)));
    const QPen gridPen(fromBgr(grid), 0, Qt::DotLine);
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis, plot_->yAxis2}) {
        axis->grid()->setPen(gridPen);
        axis->grid()->setSubGridPen(gridPen);
        // The line at zero is a grid line like the others, not the component's own grey.
        axis->grid()->setZeroLinePen(Qt::NoPen);
    }
}

QCustomPlot* ChartPlot::widget() const { return plot_; }

void ChartPlot::setStyle(int index, const SeriesStyle& style) {
    Series& s = series_[static_cast<std::size_t>(index)];
    const QPen pen(fromBgr(style.colour));
    const QCPScatterStyle markers = scatter(style, background_);
    s.graph->setPen(pen);
    s.graph->setScatterStyle(markers);
    s.curve->setPen(pen);
    s.curve->setScatterStyle(markers);
    const bool withMarkers = style.marker >= 0;
    s.stale = s.stale || withMarkers != s.markers;
    s.markers = withMarkers;
}

void ChartPlot::setSeries(int index, ChartSeries series, bool xSorted) {
    setStyle(index, series.style);
    Series& s = series_[static_cast<std::size_t>(index)];
    s.x = std::move(series.x);
    s.y = std::move(series.y);
    s.sorted = xSorted;
    s.stale = true;
    if (xSorted) {
        s.curve->data()->clear();
    } else {
        s.graph->data()->clear();
    }
}

void ChartPlot::handOver(Series& s, const KeyPixels& keys) {
    const KeyPixels values = axisPixels(s.graph->valueAxis());
    const std::vector<std::size_t> shown = !s.sorted   ? pixelRuns(s.x, s.y, keys, values)
                                           : s.markers ? keyRangePoints(s.x, keys)
                                                       : visiblePoints(s.x, s.y, keys);
    const auto n = static_cast<qsizetype>(shown.size());
    if (s.sorted) {
        QVector<QCPGraphData> data(n);
        for (qsizetype k = 0; k < n; ++k) {
            const std::size_t i = shown[static_cast<std::size_t>(k)];
            data[k] = {s.x[i], s.y[i]};
        }
        s.graph->data()->set(data, true);
    } else {
        // The curve is drawn in the order of its points' own places in the series.
        QVector<QCPCurveData> data(n);
        for (qsizetype k = 0; k < n; ++k) {
            const std::size_t i = shown[static_cast<std::size_t>(k)];
            data[k] = {static_cast<double>(i), s.x[i], s.y[i]};
        }
        s.curve->data()->set(data, true);
    }
    s.stale = false;
}

void ChartPlot::handOver(const std::function<void()>& between) {
    const std::array<KeyPixels, 3> pixels = {axisPixels(plot_->xAxis), axisPixels(plot_->yAxis),
                                             axisPixels(plot_->yAxis2)};
    const bool keysMoved = !(pixels[0] == handedAt_[0]);
    const std::array<bool, 2> valuesMoved = {!(pixels[1] == handedAt_[1]),
                                             !(pixels[2] == handedAt_[2])};
    handedAt_ = pixels;
    int handed = 0;
    for (std::size_t k = 0; k < series_.size(); ++k) {
        Series& s = series_[k];
        // Series 2p + 1 are on the right axis; only the curves' points depend on theirs.
        if (!s.stale && !keysMoved && !(!s.sorted && valuesMoved[k % 2])) continue;
        handOver(s, pixels[0]);
        if (between && ++handed % kSeriesPerTurn == 0) between();
    }
}

void ChartPlot::replot(const std::function<void()>& between) {
    plot_->layOut();  // the pixels the points are chosen for
    handOver(between);
    if (between) between();  // the component's replot cannot be split
    plot_->replot();
}

bool ChartPlot::saveBitmap(const QString& path) { return plot_->saveBmp(path); }

QIcon markerIcon(int entry) {
    // Drawn once: the 32 marker lists of the two tabs share the nine pictures. Never
    // destroyed, so no picture outlives the application at exit.
    static const auto* kIcons = [] {
        auto* icons = new std::array<QIcon, 9>;
        for (int k = 0; k < 9; ++k) {
            QPixmap picture(16, 16);
            picture.fill(Qt::white);
            QCPPainter painter(&picture);
            painter.setPen(QPen(Qt::black));
            painter.drawLine(QLineF(0, 8, 15, 8));
            const int style = markerStyle(k);
            if (style >= 0) {
                QCPScatterStyle(shapeOf(style), Qt::black, Qt::white, 9).drawShape(&painter, 8, 8);
            }
            painter.end();
            (*icons)[static_cast<std::size_t>(k)] = QIcon(picture);
        }
        return icons;
    }();
    return (*kIcons)[static_cast<std::size_t>(std::clamp(entry, 0, 8))];
}

}  // namespace vez::ui
