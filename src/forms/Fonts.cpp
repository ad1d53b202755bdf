#include "forms/Fonts.h"

#include <cmath>

namespace forms {

namespace {

struct Substitute {
    const char* design;
    QStringList faces;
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
    {"ＤＦＰ特太ゴシック体", {"Noto Sans CJK JP Black", "IPAPGothic"}},
};

const QStringList kLastResort = {"IPAPGothic", "IPAGothic", "Droid Sans Fallback"};

} // namespace

QStringList substitutesFor(const QString& designFamily) {
    for (const Substitute& s : kSubstitutes)
        if (designFamily == QString::fromUtf8(s.design))
            return s.faces + kLastResort;
    return QStringList{designFamily} + kLastResort;
}

QFont designFont(const FontSpec& spec) {
    QFont font = defaultFont();
    if (spec.family)
        font.setFamilies(substitutesFor(QString::fromUtf8(spec.family)));
    if (spec.points > 0)
        font.setPixelSize(int(std::lround(spec.points * 96.0 / 72.0)));
    font.setBold(spec.bold);
    return font;
}

QFont defaultFont() {
    QFont font;
    font.setFamilies(substitutesFor(QStringLiteral("ＭＳ Ｐゴシック")));
    font.setPixelSize(12);
    return font;
}

} // namespace forms
