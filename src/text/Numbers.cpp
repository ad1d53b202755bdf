// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/Numbers.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace text {

namespace {

// Converts between text, doubles and 16-bit integers. Reading takes two stages: a scanner reduces
// the text to a bare ASCII number, then from_chars parses it. Writing goes the other way through
// scientific notation, which yields the digits and the exponent, and then places the decimal point
// by hand.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

// Collects the longest leading number (blanks removed) as ASCII for from_chars.
std::string leadingNumber(QStringView text) {
    std::string out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    auto digits = [&] {
        bool any = false;
        // Blanks are skipped before each digit and after the last, so "1 2" gives "12" and i ends
        // on a non-blank or at the end.
        for (skipBlanks(); i < n && text[i] >= u'0' && text[i] <= u'9'; skipBlanks()) {
            out += char(text[i++].unicode());
            any = true;
        }
        return any;
    };
    skipBlanks();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        out += char(text[i++].unicode());
    bool mantissa = digits();
    if (i < n && text[i] == u'.') {
        out += '.';
        ++i;
        // digits() stands first so that it runs even when mantissa is already true. "5." and ".5"
        // both count as numbers; a lone "." does not.
        mantissa = digits() || mantissa;
    }
    if (!mantissa)
        return {};
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        const std::string before = out;
        const qsizetype at = i;
        // from_chars does not know d as an exponent mark, so "1d3" is passed on as "1e3", which is
        // 1000.
        out += 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            out += char(text[i++].unicode());
        // A mark without digits is no exponent: "12e+" falls back to "12".
        if (!digits()) {
            out = before;
            i = at;
        }
    }
    return out;
}

} // namespace

double val(QStringView text) {
    const std::string number = leadingNumber(text);
    if (number.empty())
        return 0.0;
    double value = 0.0;
    const char* first = number.data();
    // from_chars accepts a leading minus but not a plus.
    if (*first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range)
        return number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    (void)end;
    return value;
}

qint16 toInt16(double value) {
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(value); // the default mode rounds halves to even
    // The bounds are tested before the cast because converting an out-of-range double is
    // undefined. 40000 gives 32767, and 2.5 rounds to 2.
    if (rounded <= -32768.0)
        return -32768;
    if (rounded >= 32767.0)
        return 32767;
    return static_cast<qint16>(rounded);
}

QString str(double value) {
    if (std::isnan(value))
        return QStringLiteral("0");
    if (std::isinf(value))
        return QString::fromLatin1(value < 0 ? "-inf" : "inf");
    // Fifteen significant digits, as the classic toolkit writes a double, so
    // that 0.1 + 0.2 reads "0.3"; then laid out as plain decimal text.
    char buffer[32];
    // Precision 14 counts the digits after the point, with one more before it. The longest result,
    // with sign and three-digit exponent, takes 22 characters, so the buffer suffices.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    if (ec != std::errc())
        return QStringLiteral("0");
    const std::string_view text(buffer, end - buffer);
    const bool negative = text.front() == '-';
    const std::size_t e = text.find('e');
    std::string digits;
    for (char ch : text.substr(0, e))
        if (ch >= '0' && ch <= '9')
            digits += ch;
    int exponent = 0;
    // The plus is stepped over, as from_chars rejects it; a minus is left in place.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (digits == "0")
        return QStringLiteral("0"); // no "-0"
    // digits holds d.ddd… × 10^exponent.
    std::string out = negative ? "-" : "";
    // 29.5 has digits "295" and exponent 1, so point is 2 and the digits are split. 1200 has "12"
    // and point 4, so two zeros follow. 0.05 has "5" and point -1, so one zero goes between "0."
    // and the digit.
    const int point = exponent + 1; // digits before the decimal point
    if (point <= 0) {
        out += "0." + std::string(std::size_t(-point), '0') + digits;
    } else if (std::size_t(point) >= digits.size()) {
        out += digits + std::string(std::size_t(point) - digits.size(), '0');
    } else {
        out += digits.substr(0, std::size_t(point)) + '.' + digits.substr(std::size_t(point));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace text
