// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/CaptionLines.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <future>
#include <memory>
#include <vector>

namespace forms {

namespace {

// ICU's word breaker, which knows Japanese words from its dictionary (Qt's
// own finder cuts between any two kanji or kana). Loading the dictionary takes
// milliseconds, so it is made on another thread as soon as a screen has a
// graphical button, and is ready by the time the button first paints.
using Breaker = std::shared_ptr<icu::BreakIterator>;

const std::shared_future<Breaker>& wordBreaker() {
    static const std::shared_future<Breaker> made =
        std::async(std::launch::async, [] {
            UErrorCode status = U_ZERO_ERROR;
            std::shared_ptr<icu::BreakIterator> words(
                icu::BreakIterator::createWordInstance(icu::Locale::getJapanese(), status));
            if (U_FAILURE(status))
                return Breaker();
            words->setText(icu::UnicodeString(u"連打コーナーへ")); // loads the dictionary
            while (words->next() != icu::BreakIterator::DONE) {
            }
            return words;
        }).share();
    return made;
}

std::vector<int> wordBoundaries(const QString& text) {
    std::vector<int> at;
    const Breaker& words = wordBreaker().get();
    if (!words)
        return at;
    const icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    words->setText(u);
    for (int32_t p = words->next(); p != icu::BreakIterator::DONE; p = words->next())
        if (p > 0 && p < text.size())
            at.push_back(p);
    return at;
}

// Where a line may break: a word boundary at which line breaking allows a
// break (never before a closing bracket or a small kana).
std::vector<int> breakCandidates(const QString& text) {
    static QHash<QString, std::vector<int>> known; // captions repeat; the dictionary is slow
    if (const auto it = known.constFind(text); it != known.constEnd())
        return *it;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    std::vector<int> at;
    for (int p : wordBoundaries(text)) {
        lines.setPosition(p);
        if (lines.isAtBoundary())
            at.push_back(p);
    }
    known.insert(text, at);
    return at;
}

int widthOf(const QFontMetrics& metrics, const QString& text, int from, int to) {
    return metrics.horizontalAdvance(text.mid(from, to - from).trimmed());
}

} // namespace

void prepareCaptionLines() {
    wordBreaker(); // returns at once; the breaker loads behind
}

QStringList captionLines(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width || text.isEmpty())
        return {text};
    const std::vector<int> at = breakCandidates(text);
    const int n = int(text.size());

    // Two lines, balanced: the longer line as short as possible.
    int best = -1, bestWidth = 0;
    for (int p : at) {
        const int w = std::max(widthOf(metrics, text, 0, p), widthOf(metrics, text, p, n));
        if (w <= width && (best < 0 || w < bestWidth)) {
            best = p;
            bestWidth = w;
        }
    }
    if (best >= 0)
        return {text.left(best).trimmed(), text.mid(best).trimmed()};

    // More lines: fill each as far as it goes.
    QStringList out;
    int from = 0;
    while (from < n) {
        int to = -1;
        for (int p : at)
            if (p > from && widthOf(metrics, text, from, p) <= width)
                to = p;
        if (widthOf(metrics, text, from, n) <= width)
            to = n;
        if (to < 0)
            return {}; // a word wider than the box
        out << text.mid(from, to - from).trimmed();
        from = to;
    }
    return out;
}

} // namespace forms
