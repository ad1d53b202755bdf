#include "forms/Fonts.h"

#include <algorithm>
#include <cmath>

namespace forms {

namespace {

struct Substitute {
    const char* design;
    QStringList faces;
    QFont::Weight weight = QFont::Normal;
};

// Chosen by looking at the rendered screens: Monapo keeps the proportions
// that the text-art figures were drawn for.
const Substitute kSubstitutes[] = {
    {"ＭＳ Ｐゴシック", {"Monapo", "IPAPGothic", "IPAGothic"}},
    {"ＭＳ ゴシック", {"IPAGothic", "Monapo"}},
    {"ＪＳ明朝", {"IPAPMincho", "IPAMincho"}},
    {"HG正楷書体-PRO", {"Klee One", "AoyagiKouzanFontT", "IPAPMincho"}},
    {"HG丸ｺﾞｼｯｸM-PRO", {"MotoyaLMaru", "IPAPGothic"}},
    {"ＤＦPOP体", {"SetoFont", "YOzAF", "IPAPGothic"}},
    {"ＤＦＰPOP体", {"SetoFont", "YOzAF", "IPAPGothic"}},
    {"ＤＦＰ特太ゴシック体", {"Noto Sans CJK JP", "IPAPGothic"}, QFont::Black},
};

const QStringList kLastResort = {"IPAPGothic", "IPAGothic", "Droid Sans Fallback"};

const Substitute* find(const QString& designFamily) {
    for (const Substitute& s : kSubstitutes)
        if (designFamily == QString::fromUtf8(s.design))
            return &s;
    return nullptr;
}

} // namespace

QStringList substitutesFor(const QString& designFamily) {
    const Substitute* s = find(designFamily);
    return (s ? s->faces : QStringList{designFamily}) + kLastResort;
}

QFont designFont(const FontSpec& wanted) {
    QFont font = defaultFont();
    QFont::Weight weight = QFont::Normal;
    if (wanted.family) {
        const QString family = QString::fromUtf8(wanted.family);
        font.setFamilies(substitutesFor(family));
        if (const Substitute* s = find(family))
            weight = s->weight;
    }
    if (wanted.points > 0)
        font.setPixelSize(int(std::lround(wanted.points * 96.0 / 72.0)));
    font.setWeight(wanted.bold ? std::max(weight, QFont::Bold) : weight);
    return font;
}

QFont defaultFont() {
    QFont font;
    font.setFamilies(substitutesFor(QStringLiteral("ＭＳ Ｐゴシック")));
    font.setPixelSize(12);
    // The free faces run a few percent wider than the faces the screens were
    // laid out with; this keeps one-line captions on one line.
    font.setLetterSpacing(QFont::PercentageSpacing, 97);
    return font;
}

} // namespace forms
