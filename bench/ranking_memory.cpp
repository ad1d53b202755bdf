// SPDX-License-Identifier: GPL-3.0-or-later
// Peak memory (VmHWM) and time of one registration on big workbooks, each in a fresh process of
// its own (this program started again with --child), so that nothing but the registration
// counts:
//   - "big": a 63 MiB sheet of numbers and shared-string cells and 60 MiB of shared strings;
//   - "million": a sheet of a million rows of numbers, no shared strings;
//   - "small": the ranking cells alone, for the constant part.
//
// Beside each peak stands the bound it is held to: twice the largest part as compressed in the
// file, plus the peak of the small case (the process itself and the store's fixed buffers).
//
//   build/bench/ranking_memory [big|million|small ...]

#include "book/Corner.h"
#include "book/RankingBook.h"
#include "zip/ZipArchive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

using namespace store;

constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string decl() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
}

// Rows of the ranking (2 to 4) come first; then `rows` rows of filler from row 6 on.
std::string sheet(int rows, int stringCells, int strings, std::mt19937& random) {
    std::string s = decl() + "<worksheet xmlns=\"" + kMain + "\"><sheetData>";
    s += "<row r=\"1\"><c r=\"B1\" t=\"inlineStr\"><is><t>名前</t></is></c></row>";
    for (int r = 2; r <= 4; ++r)
        s += "<row r=\"" + std::to_string(r) + "\"><c r=\"B" + std::to_string(r) +
             "\" t=\"inlineStr\"><is><t>はなこ</t></is></c><c r=\"C" + std::to_string(r) +
             "\"><v>" + std::to_string(100 - r) + "</v></c></row>";
    std::uniform_int_distribution<int> number(0, 999999), pick(0, std::max(0, strings - 1));
    for (int r = 6; r < 6 + rows; ++r) {
        const std::string n = std::to_string(r);
        s += "<row r=\"" + n + "\">";
        s += "<c r=\"P" + n + "\"><v>" + std::to_string(number(random)) + "</v></c>";
        for (int i = 0; i < stringCells; ++i)
            s += "<c r=\"" + std::string(1, char('Q' + i)) + n + "\" t=\"s\"><v>" +
                 std::to_string(pick(random)) + "</v></c>";
        s += "</row>";
    }
    return s + "</sheetData></worksheet>";
}

std::string sharedStrings(int count, std::mt19937& random) {
    static const char* const kWords[] = {"もぐら", "れんだ", "スロット", "記録", "メモ", "練習",
                                         "本番",   "大会",   "予選",     "決勝", "一組", "二組"};
    std::uniform_int_distribution<int> word(0, 11), number(0, 99999);
    std::string s = decl() + "<sst xmlns=\"" + kMain + "\" count=\"" + std::to_string(count) +
                    "\" uniqueCount=\"" + std::to_string(count) + "\">";
    for (int i = 0; i < count; ++i)
        s += std::string("<si><t>") + kWords[word(random)] + kWords[word(random)] +
             std::to_string(number(random)) + kWords[word(random)] + "</t></si>";
    return s + "</sst>";
}

QByteArray workbook(const std::string& sheetXml, const std::string& sst) {
    const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    std::vector<std::pair<QString, std::string>> entries = {
        {"[Content_Types].xml",
         decl() +
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" "
             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
             ct +
             "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
             ct + "worksheet+xml\"/><Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" +
             ct + "sharedStrings+xml\"/></Types>"},
        {"_rels/.rels",
         decl() +
             "<Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" +
             kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", decl() + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                                "\"><sheets><sheet name=\"ランキング\" sheetId=\"1\" "
                                "r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         decl() +
             "<Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" +
             kRel +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
             kRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheetXml},
        {"xl/sharedStrings.xml", sst},
    };
    return zip::build(entries);
}

// One registration, as a register board makes it; prints "<peak KiB> <milliseconds>".
int child(const QString& path) {
    QElapsedTimer clock;
    clock.start();
    const Outcome o = RankingBook(path).modify(
        [](Sheet& s) {
            const Columns c = columnsOf(Corner::Mole);
            const qint16 score = s.score(kFirstRow, c.score);
            s.setText(kFirstRow, c.name, QStringLiteral("たろう"));
            s.setNumber(kFirstRow, c.score, score + 1);
            s.setText(kFirstRow, c.comment, QStringLiteral("はやい！"));
        },
        0);
    const qint64 ms = clock.elapsed();
    if (!o.ok()) {
        std::fprintf(stderr, "registration failed: %s\n", qPrintable(o.detail));
        return 1;
    }
    // The peak of this process alone: getrusage's ru_maxrss keeps the peak of the process
    // image before exec, which was the parent's copy holding the generated workbook.
    QFile status(QStringLiteral("/proc/self/status"));
    long peakKiB = -1;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peakKiB = line.mid(6).trimmed().split(' ').value(0).toLong();
    std::printf("%ld %lld\n", peakKiB, static_cast<long long>(ms));
    return 0;
}

// The largest compressed size of an entry in the archive at `path`, in bytes.
double largestCompressedPart(const QString& path) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return 0;
    zip_uint64_t largest = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) == 0 &&
            (st.valid & ZIP_STAT_COMP_SIZE))
            largest = std::max(largest, st.comp_size);
    }
    zip_discard(archive);
    return double(largest);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == "--child")
        return child(args[1]);
    // --make CASE PATH leaves one case's workbook at PATH, to look at or profile with --child.
    const QString keep = args.size() == 3 && args[0] == "--make" ? args[2] : QString();
    if (!keep.isEmpty())
        args = {args[1]};
    if (args.isEmpty())
        args = {"small", "big", "million"};

    QTemporaryDir dir;
    std::printf("%-8s %9s %10s %12s %12s %9s %9s %8s\n", "case", "file MB", "sheet MiB",
                "strings MiB", "largest MB", "peak MB", "bound MB", "save ms");
    double constantMB = 0; // the small case's peak, once measured
    for (const QString& which : args) {
        std::mt19937 random(20261214);
        std::string sheetXml, sst;
        if (which == "big") {
            sst = sharedStrings(1500000, random);
            sheetXml = sheet(395000, 3, 1500000, random);
        } else if (which == "million") {
            sheetXml = sheet(1000000, 0, 0, random);
            sst = sharedStrings(1, random);
        } else {
            sheetXml = sheet(0, 0, 0, random);
            sst = sharedStrings(1, random);
        }
        const QString path = keep.isEmpty() ? dir.filePath(which + ".xlsx") : keep;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(workbook(sheetXml, sst)) < 0 ||
            !file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.close();
        const double sheetMiB = double(sheetXml.size()) / (1 << 20);
        const double sstMiB = double(sst.size()) / (1 << 20);
        sheetXml.clear(), sheetXml.shrink_to_fit(), sst.clear(), sst.shrink_to_fit();
        if (!keep.isEmpty())
            return 0;

        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {"--child", path});
        process.waitForFinished(-1);
        const QList<QByteArray> out = process.readAllStandardOutput().trimmed().split(' ');
        if (process.exitCode() != 0 || out.size() != 2) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(which),
                         process.readAllStandardError().constData());
            return 1;
        }
        const double peakMB = out[0].toDouble() * 1024 / 1e6;
        const double largestMB = largestCompressedPart(path) / 1e6;
        if (which == "small")
            constantMB = peakMB;
        std::printf("%-8s %9.1f %10.1f %12.1f %12.1f %9.1f %9s %8s\n", qPrintable(which),
                    double(QFileInfo(path).size()) / 1e6, sheetMiB, sstMiB, largestMB, peakMB,
                    constantMB > 0 ? qPrintable(QString::number(2 * largestMB + constantMB, 'f', 1))
                                   : "-",
                    out[1].constData());
    }
    return 0;
}
