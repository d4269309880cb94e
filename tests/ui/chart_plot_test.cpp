// The charts hand the chart component only the points that can be seen: the picture is the
// one every point gives, pixel for pixel, at any size and range.

#include "ui/chart_plot.h"

#include <qcustomplot.h>

#include <QImage>
#include <cmath>
#include <random>

#include "window_fixture.h"

namespace vez::ui::test {
namespace {

class ChartPlotTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        host_ = std::make_unique<QWidget>();
        host_->resize(900, 500);
        plot_ = std::make_unique<ChartPlot>(host_.get(), "ChartRw", 2);
        plot_->widget()->setGeometry(0, 0, 900, 500);
        host_->show();
        plot_->setColours(bgr(255, 255, 255), bgr(128, 128, 128));
        setRange(0, 100);
    }
    void TearDown() override {
        plot_.reset();
        host_.reset();
        WindowTest::TearDown();
    }
    void setRange(double lower, double upper) {
        ChartAxis value{"U", -2, 2, 0.5, -1, true};
        ChartAxis bottom{"t", lower, upper, (upper - lower) / 10, 4, true};
        plot_->setAxes(value, value, bottom);
    }
    QCPGraph* graph() { return plot_->widget()->findChild<QCPGraph*>("ChartRw00L"); }
    QImage picture() { return plot_->widget()->toPixmap().toImage(); }
    // The picture the chart shows, then the one it shows with every point of `s` handed
    // to the graph as it stands.
    std::pair<QImage, QImage> pictures(const ChartSeries& s) {
        const QImage shown = picture();
        QVector<QCPGraphData> every;
        for (std::size_t k = 0; k < s.x.size(); ++k) every.push_back({s.x[k], s.y[k]});
        graph()->data()->set(every, true);
        plot_->widget()->replot();
        return {shown, picture()};
    }

    std::unique_ptr<QWidget> host_;
    std::unique_ptr<ChartPlot> plot_;
};

ChartSeries series(const std::vector<double>& x, const std::function<double(std::size_t)>& y,
                   int marker = -1) {
    ChartSeries s;
    s.style = {bgr(255, 0, 0), marker};
    s.x = x;
    for (std::size_t k = 0; k < x.size(); ++k) s.y.push_back(y(k));
    return s;
}

std::vector<double> keys(double from, double to, std::size_t n) {
    std::vector<double> x;
    for (std::size_t k = 0; k < n; ++k) x.push_back(from + (to - from) * k / n);
    return x;
}

TEST_F(ChartPlotTest, DrawsFromTheVisiblePointsWhatEveryPointDraws) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 0.05);
    double walk = 0;
    // Sparse keys over most of the axis after a dense stretch at its start: thinned, the
    // line would be too short for the component to sample it as it samples the whole.
    std::vector<double> mixed = keys(0, 10, 20000);
    for (double k = 10; k < 100; k += 0.3) mixed.push_back(k);
    const struct {
        const char* name;
        ChartSeries s;
        bool thinned;  // far fewer points reach the component
    } cases[] = {
        {"a discharge curve",
         series(keys(0, 100, 100000), [](std::size_t k) { return 1.5 - 3.0 * k / 100000.0; }),
         true},
        {"noise with spikes",
         series(keys(0, 100, 100000),
                [&](std::size_t k) {
                    walk += noise(random);
                    return k % 997 == 0 ? 1.9 : std::clamp(walk, -1.5, 1.5);
                }),
         true},
        {"beyond both ends of the axis",
         series(keys(-50, 150, 100000), [](std::size_t k) { return std::sin(k / 500.0); }), true},
        {"dense, then sparse", series(mixed, [](std::size_t k) { return std::cos(k / 40.0); }),
         true},
        {"fewer points than pixels",
         series(keys(0, 100, 300), [](std::size_t k) { return std::sin(k / 10.0); }), false},
        {"markers, which the component thins itself",
         series(
             keys(0, 100, 20000), [](std::size_t k) { return std::sin(k / 300.0); }, 2),
         false},
    };
    for (const auto& c : cases) {
        plot_->setSeries(0, c.s);
        plot_->replot();
        const int handed = graph()->dataCount();
        const auto [shown, every] = pictures(c.s);
        EXPECT_TRUE(shown == every) << c.name;
        if (c.thinned) {
            EXPECT_LE(handed, 4 * plot_->widget()->width() + 4) << c.name;
        } else {
            EXPECT_EQ(handed, static_cast<int>(c.s.x.size())) << c.name;
        }
    }
}

TEST_F(ChartPlotTest, ChoosesThePointsAfreshWhenTheRangeOrTheSizeChanges) {
    const ChartSeries s = series(keys(0, 100, 100000), [](std::size_t k) {
        return std::sin(k / 300.0) + (k % 1013 == 0 ? 0.5 : 0.0);
    });
    plot_->setSeries(0, s);
    plot_->replot();
    const int atFirst = graph()->dataCount();

    setRange(40, 45);  // the component draws the keys in sight and one either side
    plot_->replot();
    EXPECT_LT(graph()->dataCount(), atFirst);
    auto [shown, every] = pictures(s);
    EXPECT_TRUE(shown == every) << "zoomed in";

    plot_->setSeries(0, s);
    setRange(0, 100);
    plot_->replot();
    plot_->widget()->resize(400, 300);  // the component lays itself out again and replots
    EXPECT_LT(graph()->dataCount(), atFirst);
    std::tie(shown, every) = pictures(s);
    EXPECT_EQ(shown.size(), QSize(400, 300));
    EXPECT_TRUE(shown == every) << "resized";
}

// A chart not drawn against time (its points in the order measured, a loop of U over Q) and a
// series with markers received every point however few could be seen. The line gets the first
// and last point of each run within one pixel; markers the keys in sight and one either side.
// Either way the picture is the one every point gives (for the loop, to its antialiased shades).
TEST_F(ChartPlotTest, ChartsNotAgainstTimeAndMarkersReceivedEveryPoint) {
    ChartSeries loop;
    loop.style = {bgr(255, 0, 0), -1};
    for (int k = 0; k < 100000; ++k) {
        const double turn = k * 2 * M_PI / 100000;
        loop.x.push_back(50 + 40 * std::cos(turn));
        loop.y.push_back(1.5 * std::sin(2 * turn));
    }
    plot_->setSeries(0, loop, false);
    plot_->replot();
    auto* curve = plot_->widget()->findChild<QCPCurve*>("ChartRw00LCurve");
    ASSERT_TRUE(curve);
    EXPECT_LE(curve->dataCount(), 2 * 2 * (900 + 500)) << "two a pixel the loop passes";
    EXPECT_GT(curve->dataCount(), 500);
    const QImage shown = picture();
    QVector<QCPCurveData> every;
    for (std::size_t k = 0; k < loop.x.size(); ++k) {
        every.push_back({static_cast<double>(k), loop.x[k], loop.y[k]});
    }
    curve->data()->set(every, true);
    plot_->widget()->replot();
    // The same pixels drawn, their antialiased shades a little apart: a run's tiny segments
    // within its pixel are gone. A piece of line lost or moved would leave a pixel at full
    // strength in one picture and blank in the other.
    const QImage all = picture();
    int most = 0;
    for (int y = 0; y < all.height(); ++y) {
        for (int x = 0; x < all.width(); ++x) {
            const QColor a = shown.pixelColor(x, y), b = all.pixelColor(x, y);
            most = std::max({most, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                             std::abs(a.blue() - b.blue())});
        }
    }
    EXPECT_LT(most, 96) << "the loop";
    plot_->setSeries(0, {}, false);

    const ChartSeries marked = series(
        keys(0, 100, 20000), [](std::size_t k) { return std::sin(k / 300.0); }, 2);
    setRange(40, 60);
    plot_->setSeries(0, marked);
    plot_->replot();
    EXPECT_LE(graph()->dataCount(), 20000 / 5 + 3);  // 40..60 and one point either side
    const auto [markedShown, markedEvery] = pictures(marked);
    EXPECT_TRUE(markedShown == markedEvery) << "markers";
}

}  // namespace
}  // namespace vez::ui::test
