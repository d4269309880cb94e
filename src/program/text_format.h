#pragma once
// Small text helpers shared by result files, reports and labels: padding, numbers
// in fixed-width columns, and file paths shortened to fit a label.

#include <functional>
#include <string>
#include <string_view>

namespace vez {

// Widths count characters (UTF-8 code points), not bytes; padding stops at 1000.
std::string padLeft(std::string_view text, int width);
std::string padLeftZeros(std::string_view text, int width);

// Right-aligned numbers whose decimals shrink as the value grows, so that every
// rounded value fits its column of 6, 8, 6, 7 or 8 characters. The compact forms
// drop the leading "0" of values below 1 to show one more digit.
std::string formatFixed6(double x);
std::string formatFixed8(double x);
std::string formatCompact6(double x);
std::string formatCompact7(double x);
std::string formatCompact8(double x);

// Width of a text in pixels, in the font of the label that will show it.
using TextMeasure = std::function<int(std::string_view)>;

// "Файл не выбран!" for an empty path; otherwise the path, or its first three
// characters, " ...\" and the file name, cut with "..." until it fits maxWidth.
std::string shortenPath(std::string_view path, int maxWidth, const TextMeasure& measure);

}  // namespace vez
