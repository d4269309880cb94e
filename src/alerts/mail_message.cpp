/*
 * Builds the complete text of an alert's mail, headers and body, ready to hand to a mail server.
 * mailMessage() joins the parts: the subject goes through encodedHeader() and base64(), the body
 * through crlf(), and the Message-ID comes from the alert's id, so building the same alert again
 * gives the same one.
 */
#include "alerts/mail_message.h"

#include <array>

namespace vez::alerts {
namespace {

std::string base64(const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t k = 0;
    // Three bytes make four digits; one or two left over are filled up with "=": "M" gives "TQ==",
    // "Ma" gives "TWE=".
    for (; k + 2 < bytes.size(); k += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[k]) << 16 |
                           static_cast<unsigned char>(bytes[k + 1]) << 8 |
                           static_cast<unsigned char>(bytes[k + 2]);
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
    }
    if (k + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[k]) << 16;
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], '=', '='};
    } else if (k + 2 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[k]) << 16 |
                           static_cast<unsigned char>(bytes[k + 1]) << 8;
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], '='};
    }
    return out;
}

// RFC 2047 encoded words of at most 39 bytes of UTF-8 each, never splitting a character, on
// folded lines.
std::string encodedHeader(const std::string& text) {
    std::string out;
    for (std::size_t from = 0; from < text.size();) {
        // 39 bytes are 52 base64 digits, and 64 characters with the 12 around them, within RFC
        // 2047's limit of 75. In two-byte Cyrillic the cut falls inside the 20th letter, so the
        // word ends after 19.
        std::size_t end = std::min(text.size(), from + 39);
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        out += (out.empty() ? "" : "\r\n ") + std::string("=?UTF-8?B?") +
               base64(text.substr(from, end - from)) + "?=";
        from = end;
    }
    return out;
}

// RFC 5322's date in UTC, without the locale's names.
std::string mailDate(std::time_t t) {
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm u{};
    gmtime_r(&t, &u);
    char buf[64];
    // tm counts months from 0 and years from 1900; weekday 0 is Sunday, which fixes the order of
    // kDays.
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000",
                  kDays[static_cast<std::size_t>(u.tm_wday)], u.tm_mday,
                  kMonths[static_cast<std::size_t>(u.tm_mon)], u.tm_year + 1900, u.tm_hour,
                  u.tm_min, u.tm_sec);
    return buf;
}

// Expects bare "\n" line ends: a "\r\n" already there would become "\r\r\n".
std::string crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

std::string messageId(long long alertId, const std::string& from) {
    const auto at = from.rfind('@');
    // A sender without "@" gets the domain "vez".
    const std::string domain = at == std::string::npos ? "vez" : from.substr(at + 1);
    return "<" + alertIdentity(alertId) + "@" + domain + ">";
}

std::string mailMessage(const Alert& alert, const std::string& from,
                        const std::vector<std::string>& to, const std::string& dashboard,
                        std::time_t date) {
    std::string list;
    for (const std::string& t : to) list += (list.empty() ? "" : ", ") + t;
    // The empty line after the last header is what starts the body.
    return "Date: " + mailDate(date) + "\r\nFrom: " + from + "\r\nTo: " + list +
           "\r\nMessage-ID: " + messageId(alert.id, from) +
           "\r\nSubject: " + encodedHeader(alertSubject(alert)) +
           "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
           "Content-Transfer-Encoding: 8bit\r\nAuto-Submitted: auto-generated\r\n\r\n" +
           crlf(alertText(alert, dashboard));
}

}  // namespace vez::alerts
