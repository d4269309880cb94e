#pragma once
// The calibration and verification report held to its rules, line by line: the header, the
// channel banners, each mode's or point's heading, column header and sample lines, a
// verification point's closing lines, the channel ends and the run summary. Every number
// stands in its 7- or 6-character column with as many decimals as fit, a value below 1
// without its leading 0 and an error without a sign; a sample's error is the difference of
// its two readings in percent of the full scale, a point closes with the mean and the
// largest of its samples' errors, and the run with the largest over all channels. No
// reference is 0.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vez::test {

enum class ReportKind { Calibration, Verification };

struct ReportCheck {
    // "line N: <line>: <what is wrong>" of the first line that breaks the rules, after which
    // the lines are not judged; empty when every line keeps them.
    std::string problem;
    bool complete = false;  // the report ends where a finished run ends it
};

namespace report_rules {

// A number as its column shows it, and half a unit of its last decimal.
struct Shown {
    double value = 0;
    double half = 0;
};

// What a line of fixed columns is made of: a literal text, or a number `width` wide.
struct Piece {
    std::string_view text;
    int width;
    bool sign;  // errors are never negative
};
constexpr Piece text(std::string_view t) { return {t, 0, false}; }
constexpr Piece number(int width) { return {{}, width, true}; }
constexpr Piece percent() { return {{}, 6, false}; }  // an error, in %

inline bool allDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// `column` as a number its column format writes; empty with `why` set when it is not one.
inline std::optional<Shown> columnNumber(std::string_view column, bool sign, std::string& why) {
    const std::size_t lead = column.find_first_not_of(' ');
    const std::string_view text = column.substr(std::min(lead, column.size()));
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view{} : digits.substr(point + 1);
    if (digits.empty() || !allDigits(whole) || !allDigits(decimals) ||
        (point != std::string_view::npos && decimals.empty())) {
        why = "'" + std::string(column) + "' is not a number";
    } else if (negative && !sign) {
        why = "'" + std::string(column) + "' is an error with a sign";
    } else if (!whole.empty() && whole.front() == '0') {
        why = "'" + std::string(column) + "' has a leading 0";
    } else if (point != std::string_view::npos && lead != 0) {
        why = "'" + std::string(column) + "' leaves room for more decimals";
    } else if (point == std::string_view::npos && text.size() + 2 <= column.size()) {
        why = "'" + std::string(column) + "' has no decimals where one fits";
    } else {
        double value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return Shown{negative ? -value : value,
                     0.5 * std::pow(10.0, -static_cast<double>(decimals.size()))};
    }
    return std::nullopt;
}

// The numbers of `line` laid out as `layout`; empty with `why` set when it is not so.
inline std::optional<std::vector<Shown>> columns(std::string_view line,
                                                 std::span<const Piece> layout, std::string& why) {
    std::vector<Shown> numbers;
    std::size_t at = 0;
    for (const Piece& p : layout) {
        const std::size_t width = p.width ? static_cast<std::size_t>(p.width) : p.text.size();
        const std::string_view part = line.substr(std::min(at, line.size()), width);
        at += width;
        if (!p.width) {
            if (part != p.text) {
                why =
                    "'" + std::string(p.text) + "' expected at byte " + std::to_string(at - width);
                return std::nullopt;
            }
            continue;
        }
        if (part.size() < width) {
            why = "shorter than its columns";
            return std::nullopt;
        }
        const auto n = columnNumber(part, p.sign, why);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    if (at != line.size()) {
        why = "longer than its columns";
        return std::nullopt;
    }
    return numbers;
}

// "  Uобр.,В  Uизм.,В  Ош.,%" and the calibration current columns: two readings, the error.
inline constexpr Piece kReadingsSample[] = {text("  "), number(7), text("  "),
                                            number(7),  text(" "), percent()};
// A verification current point: the set value, the two readings, both errors.
inline constexpr Piece kSetPointSample[] = {text(" "),    number(7), text(" "),   number(7),
                                            text(" "),    number(7), text("   "), percent(),
                                            text("    "), percent()};

inline constexpr std::string_view kVoltsColumns = "  Uобр.,В  Uизм.,В  Ош.,%";
inline constexpr std::string_view kCalibrationAmpsColumns = " Iобр.,мA Iизм.,мA  Ош.,%";
inline constexpr std::string_view kSetPointColumns = " Iзд.,мА Обр.,мА Изм.,мА Ош.изм.% Ош.вспр.%";

// The full scales of the eight current ranges, in mA.
inline constexpr double kRangesMa[] = {2500, 500, 100, 20, 5, 1, 0.2, 0.05};

enum class Columns { Volts, CalibrationAmps, SetPoint };

struct Heading {
    Columns columns;
    double fullScale;    // V or mA, as the readings are shown
    double nominal = 0;  // mA, of a verification current point
};

inline double milliamps(const std::string& value, const std::string& unit) {
    double v = 0;
    std::from_chars(value.data(), value.data() + value.size(), v);
    return v / (unit == "мкА" ? 1000 : 1);
}

inline std::optional<Heading> heading(const std::string& line, ReportKind kind) {
    static const std::regex calibrationVolts(R"(Напряжение на клемме \([+-]\)\. Уровень [HL]\.)");
    static const std::regex calibrationAmps(
        R"((Датчик|Задатчик) тока (\d+)(мА|мкА)\. Уровень [HL]\.)");
    static const std::regex pointVolts(R"(Напряжение [+-]\d\.\dВ\.)");
    static const std::regex pointAmps(R"(Ток (\d+(\.\d)?)(мА|мкА)\.)");
    std::smatch m;
    if (kind == ReportKind::Calibration) {
        if (std::regex_match(line, calibrationVolts)) return Heading{Columns::Volts, 5};
        if (!std::regex_match(line, m, calibrationAmps)) return std::nullopt;
        const double range = milliamps(m[2], m[3]);
        if (std::find(std::begin(kRangesMa), std::end(kRangesMa), range) == std::end(kRangesMa)) {
            return std::nullopt;
        }
        return Heading{Columns::CalibrationAmps, range};
    }
    if (std::regex_match(line, pointVolts)) return Heading{Columns::Volts, 5};
    if (!std::regex_match(line, m, pointAmps)) return std::nullopt;
    // A point lies in the narrowest range that holds it.
    const double nominal = milliamps(m[1], m[3]);
    double range = kRangesMa[0];
    for (double r : kRangesMa) {
        if (r >= nominal) range = r;
    }
    return Heading{Columns::SetPoint, range, nominal};
}

// |a - b| in percent of `fullScale`, as `shown` shows it.
inline bool errorMatches(const Shown& shown, const Shown& a, const Shown& b, double fullScale) {
    const double exact = std::abs(a.value - b.value) * 100 / fullScale;
    return std::abs(shown.value - exact) <= (a.half + b.half) * 100 / fullScale + shown.half + 1e-9;
}

// The errors of a point's samples, or of the whole run, as shown.
struct Errors {
    double max = 0, sum = 0, setMax = 0, setSum = 0, meanMax = 0, setMeanMax = 0;
    double half = 0;  // the coarsest rounding among them
    int count = 0;
    void add(const Shown& error, const Shown& setError) {
        max = std::max(max, error.value);
        setMax = std::max(setMax, setError.value);
        sum += error.value;
        setSum += setError.value;
        half = std::max({half, error.half, setError.half});
        ++count;
    }
};

class Checker {
public:
    Checker(ReportKind kind, bool coarse) : kind_(kind), coarse_(coarse) {}

    void take(const std::string& line) {
        ++number_;
        std::string why;
        if (!check_.problem.empty() || accepted(line, why)) return;
        check_.problem = "line " + std::to_string(number_) + ": " + line + ": " +
                         (why.empty() ? "not expected here" : why);
    }
    ReportCheck result() {
        check_.complete = check_.problem.empty() &&
                          (kind_ == ReportKind::Calibration ? next_ == Next::ChannelOrEnd
                                                            : next_ == Next::Nothing);
        return check_;
    }

private:
    enum class Next {
        Analyzer,
        Kind,
        SensorTolerance,
        SetterTolerance,
        Date,
        Banner,
        Heading,
        Columns,
        FirstSample,
        Sample,
        Mean,
        Max,
        ChannelOrEnd,
        SummaryMax,
        SummaryMean,
        Nothing
    };

    bool accepted(const std::string& line, std::string& why) {
        const bool calibration = kind_ == ReportKind::Calibration;
        switch (next_) {
            case Next::Analyzer:
                return to(Next::Kind, line.empty() || std::regex_match(line, kAnalyzer));
            case Next::Kind:
                return to(calibration ? Next::SensorTolerance : Next::Date,
                          line == (calibration ? "КАЛИБРОВКА" : "ПОВЕРКА"));
            case Next::SensorTolerance:
                return to(Next::SetterTolerance, line == "Калибровка   датчиков до 0.02%.");
            case Next::SetterTolerance:
                return to(Next::Date, line == std::string("Калибровка задатчиков до ") +
                                                  (coarse_ ? "1.00" : "0.05") + "%.");
            case Next::Date:
                return to(Next::Banner, std::regex_match(line, kDate));
            case Next::Banner:
                return to(Next::Heading, banner(line));
            case Next::Heading:
                return headingOrChannelEnd(line);
            case Next::Columns:
                return to(Next::FirstSample, line == columnsText());
            case Next::FirstSample:
                return to(Next::Sample, sample(line, why));
            case Next::Sample:
                // A calibration mode ends with its last sample, a verification point with
                // the lines that close it.
                if (sample(line, why)) return true;
                if (calibration) return headingOrChannelEnd(line);
                return to(Next::Mean, line == closingDashes());
            case Next::Mean:
                return to(Next::Max, closing(line, "Ошибка средняя: ", why));
            case Next::Max:
                return to(Next::Heading, closing(line, "Ошибка максим.: ", why));
            case Next::ChannelOrEnd:
                if (banner(line)) return to(Next::Heading, true);
                return to(Next::SummaryMax,
                          !calibration && line == "                            =====     =====");
            case Next::SummaryMax:
                return to(Next::SummaryMean,
                          summary(line, "Абсолютн. максимум ошибки: ", run_.max, run_.setMax, why));
            case Next::SummaryMean:
                return to(Next::Nothing, summary(line, "   Максим. средняя ошибка: ", run_.meanMax,
                                                 run_.setMeanMax, why));
            case Next::Nothing:
                return false;
        }
        return false;
    }

    bool to(Next next, bool ok) {
        if (ok) next_ = next;
        return ok;
    }

    // "*** КАНАЛ №n ****...", n after the channel before.
    bool banner(const std::string& line) {
        for (int c = channel_ + 1; c <= 8; ++c) {
            if (line == "*** КАНАЛ №" + std::to_string(c) + " *****************************") {
                channel_ = c;
                return true;
            }
        }
        return false;
    }

    bool headingOrChannelEnd(const std::string& line) {
        if (const auto h = report_rules::heading(line, kind_)) {
            heading_ = *h;
            point_ = {};
            return to(Next::Columns, true);
        }
        const char* end = kind_ == ReportKind::Calibration ? " откалиброван!" : " поверен!";
        return to(Next::ChannelOrEnd, line == "Канал №" + std::to_string(channel_) + end);
    }

    std::string_view columnsText() const {
        switch (heading_.columns) {
            case Columns::Volts:
                return kVoltsColumns;
            case Columns::CalibrationAmps:
                return kCalibrationAmpsColumns;
            default:
                return kSetPointColumns;
        }
    }
    std::string_view closingDashes() const {
        return heading_.columns == Columns::Volts ? "                    -----"
                                                  : "                            -----     -----";
    }

    bool sample(const std::string& line, std::string& why) {
        const double fs = heading_.fullScale;
        if (heading_.columns != Columns::SetPoint) {
            const auto n = columns(line, kReadingsSample, why);
            if (!n || lostReply((*n)[0], why)) return false;
            if (!errorMatches((*n)[2], (*n)[0], (*n)[1], fs)) {
                why =
                    "the error is not the readings' difference in percent of " + std::to_string(fs);
                return false;
            }
            point_.add((*n)[2], {});
            run_.add((*n)[2], {});
            return true;
        }
        const auto n = columns(line, kSetPointSample, why);
        if (!n || lostReply((*n)[1], why)) return false;
        const Shown nominal{heading_.nominal, 0};
        if (std::abs((*n)[0].value - heading_.nominal) > (*n)[0].half) {
            why = "the set value is not the heading's";
        } else if (!errorMatches((*n)[3], (*n)[1], (*n)[2], fs)) {
            why = "the measurement error is not the readings' difference in percent of " +
                  std::to_string(fs);
        } else if (!errorMatches((*n)[4], (*n)[1], nominal, fs)) {
            why = "the setting error is not the reference's distance from the set value";
        } else {
            point_.add((*n)[3], (*n)[4]);
            run_.add((*n)[3], (*n)[4]);
            return true;
        }
        return false;
    }

    // The meter reads its own offset at the least: a reference of exactly 0 is a reply that
    // did not reach the workstation whole.
    static bool lostReply(const Shown& reference, std::string& why) {
        if (reference.value != 0) return false;
        why = "a reference of 0: the meter's reply was lost";
        return true;
    }

    // A point's mean or largest error, under its error columns.
    bool closing(const std::string& line, const std::string& label, std::string& why) {
        const bool volts = heading_.columns == Columns::Volts;
        const std::string lead = (volts ? "   " : "           ") + label;
        const Piece layout[] = {text(lead), percent(), text("    "), percent()};
        const auto n = columns(line, std::span(layout, volts ? 2 : 4), why);
        if (!n) return false;
        const bool mean = label == "Ошибка средняя: ";
        const int count = std::max(point_.count, 1);
        const double error = mean ? point_.sum / count : point_.max;
        const double setError = mean ? point_.setSum / count : point_.setMax;
        // The mean of the exact errors, against that of the shown ones.
        const double slack = mean ? point_.half : 0;
        if (std::abs((*n)[0].value - error) > (*n)[0].half + slack ||
            (!volts && std::abs((*n)[1].value - setError) > (*n)[1].half + slack)) {
            why = mean ? "not the mean of the point's errors" : "not the largest of its errors";
            return false;
        }
        if (mean) {
            run_.meanMax = std::max(run_.meanMax, (*n)[0].value);
            if (!volts) run_.setMeanMax = std::max(run_.setMeanMax, (*n)[1].value);
        }
        return true;
    }

    bool summary(const std::string& line, const std::string& label, double error, double setError,
                 std::string& why) {
        const Piece layout[] = {text(label), percent(), text("    "), percent()};
        const auto n = columns(line, layout, why);
        if (!n) return false;
        if (std::abs((*n)[0].value - error) > (*n)[0].half ||
            std::abs((*n)[1].value - setError) > (*n)[1].half) {
            why = "not the largest over the run";
            return false;
        }
        return true;
    }

    inline static const std::regex kAnalyzer{"АНАЛИЗАТОР (DEV-01|VUR-02|DUR-08) IP.+"};
    // The date and the time of day as the system writes them.
    inline static const std::regex kDate{R"(\S.* \d{1,2}:\d{2}:\d{2}.*)"};

    ReportKind kind_;
    bool coarse_;
    ReportCheck check_;
    int number_ = 0;
    Next next_ = Next::Analyzer;
    int channel_ = 0;
    Heading heading_{};
    Errors point_, run_;
};

}  // namespace report_rules

inline ReportCheck checkReport(const std::vector<std::string>& lines, ReportKind kind,
                               bool coarse = false) {
    report_rules::Checker checker(kind, coarse);
    for (const std::string& line : lines) checker.take(line);
    return checker.result();
}

}  // namespace vez::test
