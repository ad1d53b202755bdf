// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Fonts.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>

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

// Whether a face is installed, by the name it is known by in every locale.
// Fontconfig lists a face by its name in the desktop's language when it has
// one (IPAPMincho is "IPA P明朝" under a Japanese locale) and knows the other
// names as aliases, which take longer to look up: the list first.
bool isInstalled(const QString& face) {
    static QHash<QString, bool> known;
    if (const auto it = known.constFind(face); it != known.constEnd())
        return *it;
    static const QStringList listedList = QFontDatabase::families();
    static const QSet<QString> listed(listedList.begin(), listedList.end());
    const bool installed = listed.contains(face) || QFontDatabase::hasFamily(face);
    known.insert(face, installed);
    return installed;
}

// The faces to set on a font: the first installed substitute alone. A font
// given several families looks up fallbacks for every script it meets as soon
// as it loads, which costs milliseconds a face at start-up; with one family
// fallbacks are looked up only for a character the face lacks.
QStringList facesToSet(const QStringList& substitutes) {
    static QHash<QStringList, QStringList> chosen;
    if (const auto it = chosen.constFind(substitutes); it != chosen.constEnd())
        return *it;
    QStringList faces = substitutes;
    for (const QString& face : substitutes)
        if (isInstalled(face)) {
            faces = {face};
            break;
        }
    chosen.insert(substitutes, faces);
    return faces;
}

// With none of the faces the designs map to installed, Qt draws every
// caption in whatever face fontconfig offers, which for Japanese text is
// often none: rows of empty boxes. Said once, on stderr, with the remedy.
void warnIfNoFaceIsInstalled() {
    static const bool checked = [] {
        QStringList faces;
        for (const Substitute& s : kSubstitutes)
            faces += s.faces;
        faces += kLastResort;
        faces.removeDuplicates();
        if (std::none_of(faces.begin(), faces.end(), isInstalled)) {
            const QString line =
                QCoreApplication::translate(
                    "Fonts", "wakumoko: none of the Japanese fonts is installed (%1); captions "
                             "will show as empty boxes: install fonts-ipafont-gothic")
                    .arg(faces.join(QStringLiteral(", ")));
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
            std::fflush(stderr);
        }
        return true;
    }();
    (void)checked;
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
        font.setFamilies(facesToSet(substitutesFor(family)));
        if (const Substitute* s = find(family))
            weight = s->weight;
    }
    if (wanted.points > 0)
        font.setPixelSize(int(std::lround(wanted.points * 96.0 / 72.0)));
    font.setWeight(wanted.bold ? std::max(weight, QFont::Bold) : weight);
    return font;
}

QFont defaultFont() {
    warnIfNoFaceIsInstalled();
    QFont font;
    font.setFamilies(facesToSet(substitutesFor(QStringLiteral("ＭＳ Ｐゴシック"))));
    font.setPixelSize(12);
    // The free faces run a few percent wider than the faces the screens were
    // laid out with; this keeps one-line captions on one line.
    font.setLetterSpacing(QFont::PercentageSpacing, 97);
    // Kana, kanji and the text-art symbols need no OpenType shaping; skipping
    // it spares loading every face's shaping tables before the first frame.
    font.setStyleStrategy(QFont::PreferNoShaping);
    // Unhinted glyphs keep the faces' design widths, so captions measure the
    // same at every size, and spare hinting each glyph before the first
    // frame: several faces at several sizes are a good share of start-up.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

// The same font, drawn from its own face only.
QFont withoutMerging(const QFont& font) {
    QFont single = font;
    single.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
    return single;
}

// Whether Qt loads a font engine for each script that text in `face` uses:
// it shares one engine among the scripts only for a face that claims Latin.
bool loadsAnEnginePerScript(const QString& face) {
    static QHash<QString, bool> known;
    if (const auto it = known.constFind(face); it != known.constEnd())
        return *it;
    const bool perScript = !QFontDatabase::writingSystems(face).contains(QFontDatabase::Latin);
    known.insert(face, perScript);
    return perScript;
}

// Every face the designs map to is a Japanese one and draws the everyday
// repertoire: ASCII, kana, the unified kanji and the full- and half-width forms.
bool everyday(char32_t c) {
    return (c >= 0x21 && c <= 0x7E) || (c >= 0x3040 && c <= 0x30FF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF9F);
}

} // namespace

bool drawsBlank(const QFont& font, char32_t c) {
    if (everyday(c))
        return false;
    const QChar::Category category = QChar::category(c);
    if (QChar::isSpace(c) || category == QChar::Other_Control || category == QChar::Other_Format ||
        category == QChar::Other_PrivateUse)
        return false; // meant to draw nothing, or nothing any face agrees on
    static QHash<QString, QHash<char32_t, bool>> known; // by face: blank at any size
    const QString face = font.families().value(0, font.family());
    QHash<char32_t, bool>& blanks = known[face];
    if (const auto it = blanks.constFind(c); it != blanks.constEnd())
        return *it;
    // A character the face lacks comes from the fallback Qt draws it with, so
    // only a glyph that is there but empty counts. The face's own glyph is
    // measured with the face's engine alone, the one that draws a caption it
    // covers (see fontWithoutFallback), rather than loading an engine for the
    // character's script.
    const QString character = QString::fromUcs4(&c, 1);
    const QFont single = withoutMerging(font);
    const QRawFont raw = loadsAnEnginePerScript(face) ? QRawFont::fromFont(single) : QRawFont();
    const bool blank = raw.isValid() && raw.supportsCharacter(c)
                           ? QFontMetricsF(single).tightBoundingRect(character).isEmpty()
                           : QFontMetricsF(font).tightBoundingRect(character).isEmpty();
    blanks.insert(c, blank);
    return blank;
}

QFont fontToShow(const QFont& font, const QString& text) {
    const auto drawsAll = [&text](const QFont& candidate) {
        for (const char32_t c : text.toUcs4())
            if (drawsBlank(candidate, c))
                return false;
        return true;
    };
    if (drawsAll(font))
        return font;
    for (const QString& face : kLastResort) {
        QFont shown = font;
        shown.setFamilies({face});
        if (isInstalled(face) && drawsAll(shown))
            return shown;
    }
    return font;
}

QFont fontWithoutFallback(const QFont& font, const QString& text) {
    if (!loadsAnEnginePerScript(font.families().value(0, font.family())))
        return font; // no engines to spare
    const QFont single = withoutMerging(font);
    // The face's own engine, the one the font without fallback draws with.
    const QRawFont raw = QRawFont::fromFont(single);
    if (!raw.isValid())
        return font;
    for (const char32_t c : text.toUcs4())
        if (c != U'\n' && !raw.supportsCharacter(c))
            return font;
    return single;
}

} // namespace forms
