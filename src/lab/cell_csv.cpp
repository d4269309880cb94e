/*
 * Turns CSV text into cell records in two stages. csvRows splits the text into rows of raw fields
 * and knows nothing of columns; readCellsCsv then maps the header's names to indexes into
 * kCellColumns and uses that map to place the fields of the later rows. Blanks around a value are
 * trimmed after the split, so those inside quotes go too. The first row that does not read throws,
 * so a caller gets the whole list or nothing.
 */
#include "lab/cell_csv.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

#include "core/number_text.h"

namespace vez::lab {
namespace {

using Row = std::vector<std::string>;

// The rows of RFC 4180 text; a line end inside quotes belongs to the field.
std::vector<Row> csvRows(std::string_view text) {
    std::vector<Row> rows;
    Row row;
    std::string field;
    bool quoted = false, any = false;
    // Ends the current field and the row together. A moved-from string has an unspecified value,
    // hence the clear before the next field is gathered.
    const auto endRow = [&] {
        row.push_back(std::move(field));
        field.clear();
        // A line with nothing on it gives a single empty field and is dropped, so blank lines
        // neither become cells nor count in the row numbers of the messages.
        if (row.size() > 1 || !row.front().empty()) rows.push_back(std::move(row));
        row.clear();
        any = false;
    };
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (quoted) {
            if (c != '"') {
                field.push_back(c);
            } else if (k + 1 < text.size() && text[k + 1] == '"') {
                // A doubled quote stands for one; skipping the second keeps it from being taken as
                // the closing quote.
                field.push_back('"');
                ++k;
            } else {
                quoted = false;
            }
        } else if (c == '"' && field.empty()) {
            // A quote opens a quoted field only while the field is still empty; further in it is
            // kept as an ordinary character.
            quoted = any = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            endRow();
        } else if (c != '\r') {
            // A carriage return outside quotes is dropped, so CRLF and LF line ends read alike.
            field.push_back(c);
            any = true;
        }
    }
    if (quoted) throw std::invalid_argument("a quoted field is not closed");
    // The last row may lack its line end. After "a," the field is empty but the row already holds
    // one, so the row is still ended, with two fields.
    if (any || !field.empty() || !row.empty()) endRow();
    return rows;
}

// Trims blanks, not tabs; nullopt when nothing else is left. For " ab " the first non-blank is at
// 1 and the last at 2, so 2 + 1 - 1 = 2 characters are kept.
std::optional<std::string> given(const std::string& field) {
    const std::size_t from = field.find_first_not_of(' ');
    if (from == std::string::npos) return std::nullopt;
    return field.substr(from, field.find_last_not_of(' ') + 1 - from);
}

}  // namespace

// The length is tested first, which keeps the fixed indexes in range. 2024-13-45 passes, as only
// digits and dashes are looked at.
bool isDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t k : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[k] < '0' || text[k] > '9') return false;
    }
    return true;
}

std::vector<CellRecord> readCellsCsv(std::string_view text) {
    // Left in place, the mark would become part of the first column's name, which would then match
    // no known column.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const std::vector<Row> rows = csvRows(text);
    if (rows.empty()) throw std::invalid_argument("no header row");
    std::vector<int> column;  // the kCellColumns index of each field
    for (const std::string& name : rows.front()) {
        const std::string n = given(name).value_or("");
        const auto it = std::find_if(std::begin(kCellColumns), std::end(kCellColumns),
                                     [&](const char* c) { return n == c; });
        if (it == std::end(kCellColumns)) throw std::invalid_argument("row 1: no column " + n);
        column.push_back(static_cast<int>(it - std::begin(kCellColumns)));
    }
    // Index 0 is ident in kCellColumns.
    if (std::find(column.begin(), column.end(), 0) == column.end()) {
        throw std::invalid_argument("row 1: the column ident is needed");
    }
    std::vector<CellRecord> cells;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::string where = "row " + std::to_string(r + 1) + ": ";
        if (rows[r].size() != column.size()) {
            throw std::invalid_argument(where + std::to_string(rows[r].size()) + " fields, not " +
                                        std::to_string(column.size()));
        }
        CellRecord c;
        for (std::size_t k = 0; k < column.size(); ++k) {
            const std::optional<std::string> v = given(rows[r][k]);
            // The case labels are positions in kCellColumns, with notes as the default, so a
            // change to that array's order must be made here too.
            switch (column[k]) {
                case 0:
                    c.ident = v.value_or("");
                    break;
                case 1:
                    c.family = v;
                    break;
                case 2:
                    c.maker = v;
                    break;
                case 3:
                    c.chemistry = v;
                    break;
                case 4:
                    if (v) {
                        c.nominalCapacityAh = parseNumber(*v, std::chars_format::fixed);
                        // Written as a negated comparison so that a NaN is refused along with zero
                        // and negative values.
                        if (!c.nominalCapacityAh || !(*c.nominalCapacityAh > 0)) {
                            throw std::invalid_argument(where +
                                                        "nominal_capacity_ah is no "
                                                        "capacity: " +
                                                        *v);
                        }
                    }
                    break;
                case 5:
                    c.batch = v;
                    break;
                case 6:
                    if (v && !isDate(*v)) {
                        throw std::invalid_argument(where + "received_on is no YYYY-MM-DD: " + *v);
                    }
                    c.receivedOn = v;
                    break;
                default:
                    c.notes = v.value_or("");
                    break;
            }
        }
        if (c.ident.empty()) throw std::invalid_argument(where + "no ident");
        cells.push_back(std::move(c));
    }
    return cells;
}

}  // namespace vez::lab
