// SPDX-License-Identifier: GPL-3.0-or-later
#include "xlsx/CellText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace store {

namespace {

// Gives -1 for anything that is not a hex digit, which escapeAt() takes as "no escape here".
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// If text[i..i+6] is "_xHHHH_", returns HHHH.
std::optional<char16_t> escapeAt(const QString& text, qsizetype i) {
    // The length test has to come first: it keeps text[i + 6] inside the string when an underscore
    // stands near the end.
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return std::nullopt;
    int code = 0;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const int h = hexValue(text[k]);
        if (h < 0)
            return std::nullopt;
        // Four hex digits give at most 0xFFFF, so the cast below loses nothing; "_x000D_" yields
        // 13, a CR.
        code = code * 16 + h;
    }
    return char16_t(code);
}

// Surrogates are not judged here, because whether one may stand depends on its neighbour;
// escapeCellText() looks at that first.
bool mustEscape(char16_t u) {
    if (u < 0x20)
        return u != u'\t' && u != u'\n';
    return u == 0x7F || u == 0xFFFE || u == 0xFFFF;
}

void appendEscape(QString& out, char16_t u) {
    out += QString::asprintf("_x%04X_", unsigned(u));
}

} // namespace

QString escapeCellText(const QString& text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        // An underscore is rewritten just where it opens a complete escape. "_x0041_" becomes
        // "_x005F_x0041_"; reading that back turns the first seven characters into "_" and copies
        // "x0041_" as it is, so the text returns unchanged. A plain "a_b" needs nothing.
        if (u == u'_' && escapeAt(text, i)) {
            out += QLatin1String("_x005F_");
        } else if (QChar::isHighSurrogate(u)) {
            if (i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                out += text[i];
                out += text[++i];
            } else {
                appendEscape(out, u);
            }
        } else if (QChar::isLowSurrogate(u) || mustEscape(u)) {
            appendEscape(out, u);
        } else {
            out += text[i];
        }
    }
    return out;
}

QString unescapeCellText(const QString& text) {
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const auto code = escapeAt(text, i)) {
            out += QChar(*code);
            // With the loop's own step this passes the seven characters of the escape, so a
            // decoded underscore cannot start another one.
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString truncateCellText(const QString& text) {
    if (text.size() <= kMaxCellChars)
        return text;
    qsizetype n = kMaxCellChars;
    // The text is longer than the limit here, so text[n] exists. A pair lying across the cut is
    // dropped whole, leaving one unit less than the limit.
    if (text[n - 1].isHighSurrogate() && text[n].isLowSurrogate())
        --n;
    return text.left(n);
}

QString foldToAscii(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFF01 + 0x21));
        else if (u == 0x3000)
            c = QChar(u' ');
        else if (u == 0x2212)
            c = QChar(u'-');
    }
    return text;
}

std::optional<double> parseCellNumber(std::string_view v) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!v.empty() && blank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && blank(v.back()))
        v.remove_suffix(1);
    // std::from_chars does not accept a leading plus sign, so one is taken off here; a second one
    // is refused below.
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    if (v.empty() || v.front() == '+')
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // The whole text must be used up, so "12a" is no number, and the finite test refuses "inf" and
    // "nan", which from_chars would accept.
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string cellNumberText(double value) {
    // Negative zero compares equal to 0 as well, so it is written "0" and not "-0".
    if (value == 0)
        return "0";
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

} // namespace store
