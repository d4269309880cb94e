/*
 * Builds the controls that chart pages have in common: the rows for choosing data, the scale
 * fields, the group boxes around the chart, the colour swatches and the saving of a picture. The
 * widgets write into variables of the caller or report through callbacks, and the caller pushes
 * its state back with showChartSources() and ScaleFields::show(). The source lists are empty after
 * buildChartRows(), so showChartSources() has to follow it. Sizes that depend on the window are
 * set only in ChartFrame::place().
 */
#include "ui/chart_controls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include "core/settings_file.h"
#include "recording/chart_commands.h"
#include "ui/chart_plot.h"
#include "ui/colour_swatch.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr int kCaptionWidth = 38;
constexpr int kSourceWidth = 70;
constexpr int kMarkerWidth = 40;
constexpr int kSwatchPitch = 15;
constexpr int kScaleFieldWidth = 42;

}  // namespace

// Callbacks get row, entry and swatch counted from 0, while captions and widget names count rows
// from 1. The handlers keep copies of the callbacks, so the caller may pass temporaries.
ChartRows buildChartRows(QGroupBox* group, int top, const ChartRowNames& names,
                         const std::vector<std::string_view>& swatches,
                         const std::function<void(int row, int entry)>& sourceChosen,
                         const std::function<void(int row, int entry)>& markerChosen,
                         const std::function<void(int row, int swatch)>& swatchClicked) {
    // Columns run left to right from the widths above: source at 4 + 38 = 42, marker at 42 + 70 +
    // 2 = 114, swatches from 114 + 40 + 3 = 157.
    const int sourceX = 4 + kCaptionWidth;
    const int markerX = sourceX + kSourceWidth + 2;
    const int swatchX = markerX + kMarkerWidth + 3;
    for (std::size_t k = 0; k < swatches.size(); ++k) {
        // Each heading starts 3 pixels left of its swatch and is 17 wide against the swatch's 12,
        // so its centred text stands over the swatch.
        QLabel* head = label(group, "", swatches[k], swatchX + kSwatchPitch * static_cast<int>(k) - 3,
                             top - 16, kSwatchPitch + 2);
        head->setAlignment(Qt::AlignCenter);
        QFont small = head->font();
        small.setPointSize(6);
        head->setFont(small);
    }
    ChartRows rows;
    for (int g = 0; g < kChartRows; ++g) {
        const int y = top + kChartRowPitch * g;
        // g counts from 0, so the zero is added up to g = 8: "Гр. 09:" is followed by "Гр. 10:".
        const std::string caption = "Гр. " + std::string(g < 9 ? "0" : "") + std::to_string(g + 1) + ":";
        label(group, "", caption, 4, y + 2, kCaptionWidth);
        ChartRow& row = rows[static_cast<std::size_t>(g)];
        row.source = comboBox(group, numberedName(names.source, g + 1, 2).constData(), sourceX, y,
                              kSourceWidth);
        row.marker = comboBox(group, numberedName(names.marker, g + 1, 2).constData(), markerX, y,
                              kMarkerWidth);
        // The entry's index is also the number given to markerIcon(), so the entries must stay in
        // this order without gaps.
        for (int entry = 0; entry <= 8; ++entry) row.marker->addItem(markerIcon(entry), QString());
        QObject::connect(row.source, &QComboBox::activated,
                         [sourceChosen, g](int entry) { sourceChosen(g, entry); });
        QObject::connect(row.marker, &QComboBox::activated,
                         [markerChosen, g](int entry) { markerChosen(g, entry); });
        for (std::size_t k = 0; k < swatches.size(); ++k) {
            // The length is passed along because a string_view need not end in a zero byte.
            const QByteArray name =
                numberedName(names.swatch, g + 1, 2) + QByteArray(swatches[k].data(),
                                                                  static_cast<qsizetype>(swatches[k].size()));
            row.swatches.push_back(new ColourSwatch(
                group, name.constData(), swatchX + kSwatchPitch * static_cast<int>(k), y + 2,
                kSwatchPitch - 3, 17, [swatchClicked, g, k] { swatchClicked(g, static_cast<int>(k)); }));
        }
    }
    return rows;
}

void showChartSources(ChartRows& rows, const std::vector<std::string>& items,
                      const std::array<int, kChartRows>& sources) {
    for (std::size_t g = 0; g < rows.size(); ++g) {
        QComboBox* combo = rows[g].source;
        // An unchanged count is taken as an unchanged list, which spares a refill on each call.
        // Two different lists of equal length would not be told apart here.
        if (combo->count() != static_cast<int>(items.size())) {
            // clear() and the first addItem() both change the current index; blocking keeps these
            // passing values from being signalled. The real selection is set after the refill.
            const QSignalBlocker block(combo);
            combo->clear();
            for (const std::string& item : items) combo->addItem(qs(item));
        }
        setIndex(combo, sources[g]);
    }
}

// Lays out seven captions, each with two fields: caption q owns fields 2q and 2q + 1, so caption 3
// has 6 and 7. `texts` is kept by reference and must outlive this object.
ScaleFields::ScaleFields(QGroupBox* group, const std::array<const char*, 14>& names,
                         const std::array<std::string_view, 7>& captions,
                         std::array<std::string, 14>& texts, std::function<void()> edited)
    : texts_(texts) {
    int x = 6;
    for (std::size_t q = 0; q < captions.size(); ++q) {
        QLabel* caption = label(group, "", captions[q], x, 23);
        // Captions differ in width, so each pair starts where the last one ended instead of at a
        // fixed pitch.
        x += caption->width() + 3;
        for (std::size_t f : {2 * q, 2 * q + 1}) {
            QLineEdit* e = lineEdit(group, names[f], x, 20, kScaleFieldWidth, 10);
            x += kScaleFieldWidth + 2;
            // textEdited fires for typing only, so show() can write the fields without calling
            // back. The text is stored before edited() runs, so the callback sees the new value.
            // The handler holds `this`, so the object must not move.
            QObject::connect(e, &QLineEdit::textEdited, [this, f, edited](const QString& text) {
                texts_[f] = utf8(text);
                edited();
            });
            fields_[f] = e;
        }
        caption->setBuddy(fields_[2 * q]);
        x += 8;
    }
}

// An invalid entry keeps its text and only changes its mark, so the user can go on correcting it.
void ScaleFields::show(const ChartScales& scales) {
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        setText(fields_[f], texts_[f]);
        setMark(fields_[f], scales.bad[f] ? FieldMark::Invalid : FieldMark::Window);
    }
}

// The 900 by 560 chart and the zero x positions are provisional until place(). The vertical
// stacking of the right column is settled here: rows, options and stored files, 4 pixels apart.
ChartFrame::ChartFrame(QWidget* page, const char* id, int columnWidth, int optionsHeight,
                       std::string_view storedTitle, int storedRowsHeight) {
    const QByteArray base = QByteArray("GroupBxChrt") + id;
    chart = groupBox(page, base.constData(), "", 0, 0, 900, 560);
    rows = groupBox(page, (base + "Slct").constData(), " Выбор данных ", 0, 0, columnWidth - 6,
                    kRowsGroupHeight);
    options = groupBox(page, (base + "Sttng").constData(), " Настройка отображения ", 0,
                       kRowsGroupHeight + 4, columnWidth - 6, optionsHeight);
    scale = groupBox(page, (base + "Scl").constData(), " Масштаб ", 0, 0, 900, kLowerGroupHeight);
    stored = groupBox(page, (QByteArray("GroupBxHst") + id).constData(), storedTitle, 0,
                      options->y() + optionsHeight + 4, columnWidth - 6, 140);
    auto* area = new QScrollArea(stored);
    area->setObjectName(QByteArray("ScrollBxHst") + id);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    storedRows = new QWidget;
    // The scroll area does not resize its widget by default, so the size must be given. The width
    // is 20 less than the group's to leave room for the vertical scroll bar.
    storedRows->resize(columnWidth - 26, storedRowsHeight);
    area->setWidget(storedRows);
    storedArea_ = area;
}

// Puts the column of groups 4 pixels right of the chart and the scale group below the chart. Only
// x changes for rows and options; their tops stay as built.
void ChartFrame::place(const WindowLayout::Chart& c) {
    chart->resize(c.groupWidth, c.groupHeight);
    const int right = c.groupWidth + 4;
    rows->move(right, 0);
    options->move(right, options->y());
    // The stored files take the column down to the bottom of the page.
    stored->setGeometry(right, stored->y(), stored->width(),
                        c.lowerGroupsTop + kLowerGroupHeight - stored->y());
    // Leaves 16 pixels at the top for the group's title, 4 at the left and 2 at the right and
    // bottom.
    storedArea_->setGeometry(4, 16, stored->width() - 6, stored->height() - 18);
    scale->setGeometry(0, c.lowerGroupsTop, c.groupWidth, kLowerGroupHeight);
}

// Appends without clearing, so a second call on the same box would double its entries.
void fillChoices(QComboBox* combo, const std::vector<std::string_view>& items) {
    for (std::string_view item : items) combo->addItem(qs(item));
}

// The click handlers keep references to `background`, `grid` and `dialogs`, so these must outlive
// the swatches. x is a copy that the lambda moves on, which puts the second swatch after the
// first.
ChartColours buildChartColours(QGroupBox* group, const char* id, int x, int y, int& background,
                               int& grid, Dialogs& dialogs, std::function<void()> changed) {
    const auto swatch = [&](const char* caption, const char* suffix, int& colour) {
        QLabel* l = label(group, "", caption, x, y);
        x += l->width() + 3;
        const QByteArray name = QByteArray("PanelChrt") + id + suffix;
        auto* s = new ColourSwatch(group, name.constData(), x, y, 18, 17,
                                   [group, &dialogs, &colour, changed] {
                                       if (chooseChartColour(group, dialogs, colour)) changed();
                                   });
        x += 24;
        return s;
    };
    ColourSwatch* b = swatch("Фон:", "ClrGnd", background);
    ColourSwatch* g = swatch("Сетка:", "ClrGrd", grid);
    return {b, g};
}

// On a cancelled dialog the colour is untouched and false tells the caller that there is nothing
// to redraw. Picking the same colour again still returns true.
bool chooseChartColour(QWidget* parent, Dialogs& dialogs, int& colour) {
    const std::optional<int> chosen = dialogs.chooseColour(parent, colour);
    if (!chosen) return false;
    colour = *chosen;
    return true;
}

// Does nothing when no path is chosen. A failed save only queues a message in the station, and a
// successful one is silent.
void saveChartBitmap(QWidget* parent, Dialogs& dialogs, ChartPlot& plot, Station& station) {
    const auto path = dialogs.saveFile(parent, {kChartBitmapTitle, kChartBitmapFilter, "bmp"});
    if (!path || path->empty()) return;
    if (!plot.saveBitmap(qs(*path))) station.messages.post(kChartBitmapFailed, MessageKind::Error);
}

}  // namespace vez::ui
