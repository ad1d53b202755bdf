// SPDX-License-Identifier: GPL-3.0-or-later
#include "xlsx/Xlsx.h"

#include "xlsx/SheetModel.h"
#include "xlsx/XmlPart.h"
#include "zip/ZipArchive.h"

#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace store {

namespace {

// --- The parts of a new workbook -------------------------------------------------------------

constexpr char kXmlDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The spreadsheet and relationship namespaces are concatenated into the fresh parts as their
// default and r: namespaces. The sheet's r:id resolves only because kRelNs is declared in the same
// part.
constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr char kStylesType[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr char kStylesContentType[] =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

// Content types for a new package. The part names in the Override entries must match the entries
// that freshArchive() builds, with a leading slash added; the two .rels parts are covered by the
// Default for their extension.
std::string freshContentTypes() {
    return std::string(kXmlDecl) +
           R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
           R"(<Default Extension="xml" ContentType="application/xml"/>)"
           R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
           R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
           R"(<Override PartName="/xl/styles.xml" ContentType=")" +
           kStylesContentType + R"("/></Types>)";
}

// Workbook::load() starts from this relationship: it takes the first internal one whose type ends
// in "officeDocument" and resolves its target against the package root, giving "xl/workbook.xml".
std::string freshPackageRels() {
    return std::string(kXmlDecl) +
           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
           R"(</Relationships>)";
}

// The r:id of the single sheet has to equal the Id of the worksheet relationship in
// freshWorkbookRels(), and activeTab 0 selects that sheet when the workbook is loaded.
std::string freshWorkbook() {
    return std::string(kXmlDecl) + R"(<workbook xmlns=")" + kMainNs + R"(" xmlns:r=")" + kRelNs +
           R"(">)"
           R"(<bookViews><workbookView activeTab="0"/></bookViews>)"
           R"(<sheets><sheet name="ランキング" sheetId="1" r:id="rId1"/></sheets>)"
           R"(</workbook>)";
}

// Targets are relative to the folder of the workbook part, so "styles.xml" here means the entry
// "xl/styles.xml".
std::string freshWorkbookRels() {
    return std::string(kXmlDecl) +
           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
           R"(<Relationship Id="rId2" Type=")" +
           kStylesType + R"(" Target="styles.xml"/></Relationships>)";
}

// The sheet starts without rows but with a dimension of "A1". updateDimension() recognises that
// pair as an empty sheet and replaces the range with the extent of the first writes.
std::string freshWorksheet() {
    return std::string(kXmlDecl) + R"(<worksheet xmlns=")" + kMainNs + R"(" xmlns:r=")" + kRelNs +
           R"(">)"
           R"(<dimension ref="A1"/>)"
           R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>)"
           R"(<sheetFormatPr defaultRowHeight="18"/>)"
           R"(<sheetData/>)"
           R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)"
           R"(</worksheet>)";
}

// Besides serving new workbooks, this is the base that applyQuotePrefixes() uses when a workbook
// has no styles part. It therefore needs at least one entry in cellXfs: format 0 is what a cell
// without an s attribute uses, and QuoteStyles::init() fails on an empty list.
std::string freshStyles() {
    return std::string(kXmlDecl) + R"(<styleSheet xmlns=")" + kMainNs +
           R"(">)"
           R"(<fonts count="1"><font><sz val="11"/><name val="游ゴシック"/><family val="3"/><charset val="128"/></font></fonts>)"
           R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
           R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
           R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
           R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
           R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
           R"(</styleSheet>)";
}

// --- Package helpers --------------------------------------------------------------------------

bool isTrue(const char* v) {
    // Accepts both spellings of an XML boolean. A missing attribute reads as "" in pugixml and so
    // counts as false.
    return std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0;
}

// The last segment of a relationship type: ".../relationships/worksheet" -> "worksheet".
bool relTypeIs(const pugi::xml_node& rel, const char* kind) {
    // Comparing just the last segment makes the transitional and strict forms of a relationship
    // namespace equivalent. A type without a slash is compared whole.
    const char* type = rel.attribute("Type").value();
    const char* slash = std::strrchr(type, '/');
    return std::strcmp(slash ? slash + 1 : type, kind) == 0;
}

// A relationship without TargetMode is internal, because the empty value does not match.
bool isExternal(const pugi::xml_node& rel) {
    return QByteArray(rel.attribute("TargetMode").value())
               .compare("External", Qt::CaseInsensitive) == 0;
}

// Keeps the trailing slash: "xl/workbook.xml" -> "xl/". For a name without a slash lastIndexOf()
// gives -1, so the result is "", the package root.
QString directoryOf(const QString& part) {
    return part.left(part.lastIndexOf(u'/') + 1);
}

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels": the folder, then _rels/, then the file name
// with .rels added.
QString relsPartOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

// Archive entry name of a relationship target, relative to the source part's folder or
// absolute ("/xl/worksheets/sheet2.xml"); "" if it leaves the package.
QString resolveTarget(const QString& baseDir, const char* target) {
    // With baseDir "xl/", the target "../customXml/item1.xml" first becomes
    // "xl/../customXml/item1.xml"; the ".." then takes "xl" off the list, leaving
    // "customXml/item1.xml".
    QString t = QUrl::fromPercentEncoding(QByteArray(target));
    t.replace(u'\\', u'/');
    if (const qsizetype hash = t.indexOf(u'#'); hash >= 0)
        t.truncate(hash);
    // Archive entry names have no leading slash, so an absolute target loses its own and ignores
    // baseDir.
    const QString path = t.startsWith(u'/') ? t.mid(1) : baseDir + t;
    QStringList parts;
    for (const QString& segment : path.split(u'/')) {
        // Skipping empty and "." segments turns "xl//./styles.xml" into "xl/styles.xml", the form
        // in which entries are looked up.
        if (segment.isEmpty() || segment == u".")
            continue;
        if (segment == u"..") {
            // A ".." with nothing left to remove would climb above the package root. The empty
            // result is treated by the callers as a part that does not exist.
            if (parts.isEmpty())
                return {};
            parts.removeLast();
        } else {
            parts.append(segment);
        }
    }
    return parts.join(u'/');
}

// An XML part that is small enough to hold as a tree. The flags are independent: a part can be
// loaded without existing in the archive (styles built from freshStyles()), and save() replaces an
// entry only if its part is changed, loaded and existing.
struct Part {
    QString name; // entry name as stored in the archive
    int index = -1;
    pugi::xml_document doc;
    bool loaded = false;
    bool changed = false;

    bool exists() const { return index >= 0; }
};

// Quote-prefixed variants of cell formats in styles.xml, added once each.
class QuoteStyles {
  public:
    // Collects the formats in document order, so that a position in xfs_ equals the number a
    // cell's s attribute uses. Returns false if the root is not a styleSheet or there is no format
    // to derive variants from.
    bool init(pugi::xml_document& doc) {
        const pugi::xml_node root = doc.document_element();
        cellXfs_ = xml::is(root, "styleSheet") ? xml::child(root, "cellXfs") : pugi::xml_node();
        for (pugi::xml_node xf = xml::child(cellXfs_, "xf"); xf; xf = xml::nextSibling(xf, "xf"))
            xfs_.push_back(xf);
        return !xfs_.empty();
    }
    bool changed() const { return changed_; }

    // Returns the number of a format that looks like `base` and has the quote prefix, reusing one
    // where possible. With three formats and no quoted twin of format 1, quoted(1) appends a copy
    // as number 3 and sets count to 4; a second quoted(1) gets 3 from quotedOf_.
    int quoted(int base) {
        // A style number outside the list falls back to format 0, which exists because init()
        // succeeded. This must come before base is used as an index or as a key of quotedOf_.
        if (base < 0 || base >= int(xfs_.size()))
            base = 0;
        if (isTrue(xfs_[size_t(base)].attribute("quotePrefix").value()))
            return base;
        if (const auto it = quotedOf_.find(base); it != quotedOf_.end())
            return it->second;
        // The file may already hold a quoted twin of this format, so it is searched for before
        // anything is added; otherwise styles.xml would gain duplicates.
        const std::string wanted = signature(xfs_[size_t(base)]);
        for (size_t i = 0; i < xfs_.size(); ++i)
            if (isTrue(xfs_[i].attribute("quotePrefix").value()) && signature(xfs_[i]) == wanted)
                return quotedOf_[base] = int(i);
        // Cells refer to formats by position, so the copy has to go after the last one. Inserted
        // anywhere else, it would shift the numbers of the formats behind it and restyle unrelated
        // cells.
        pugi::xml_node copy = cellXfs_.insert_copy_after(xfs_[size_t(base)], xfs_.back());
        if (pugi::xml_attribute q = copy.attribute("quotePrefix"))
            q = "1";
        else
            copy.append_attribute("quotePrefix") = "1";
        xfs_.push_back(copy);
        // The count attribute is kept in step if present and is not introduced if the file does
        // without it.
        if (pugi::xml_attribute count = cellXfs_.attribute("count"))
            count = int(xfs_.size());
        changed_ = true;
        return quotedOf_[base] = int(xfs_.size()) - 1;
    }

  private:
    // Everything about a format except its quote prefix.
    static std::string signature(const pugi::xml_node& xf) {
        // Attributes are sorted because their order carries no meaning in XML: two formats that
        // differ just in that order must compare equal.
        std::vector<std::string> attributes;
        for (pugi::xml_attribute a = xf.first_attribute(); a; a = a.next_attribute())
            if (std::strcmp(a.name(), "quotePrefix") != 0)
                attributes.push_back(std::string(a.name()) + '=' + a.value());
        std::sort(attributes.begin(), attributes.end());
        std::string s;
        for (const std::string& a : attributes)
            s += a + '\n';
        // pugixml prints nodes through a writer object; this one appends to the signature. Child
        // elements such as alignment thereby count in the comparison, in document order and
        // without added whitespace.
        struct Writer : pugi::xml_writer {
            std::string* out;
            void write(const void* data, size_t size) override {
                out->append(static_cast<const char*>(data), size);
            }
        } writer;
        writer.out = &s;
        for (pugi::xml_node c = xf.first_child(); c; c = c.next_sibling())
            c.print(writer, "", pugi::format_raw);
        return s;
    }

    pugi::xml_node cellXfs_;
    std::vector<pugi::xml_node> xfs_;
    std::map<int, int> quotedOf_;
    bool changed_ = false;
};

} // namespace

// The state behind a Workbook. It lives on the heap and stays at one address when the Workbook is
// moved, which matters because `sheet` refers to `model` and `model` keeps a pointer to `zip`. The
// member order matters too: members are destroyed in reverse, so `sheet` goes before `model`, and
// `model` before `zip`.
struct Workbook::Impl {
    QByteArray archive;
    zip::Reader zip;
    Part workbook, workbookRels, sharedStrings, styles, calcChain, contentTypes;
    QString sheetPart;
    int sheetIndex = -1;
    // The sheetId attribute of the active sheet, not its position or relationship id.
    // updateCalcChain() compares it with the i= values of the calculation chain.
    std::string sheetId;
    detail::SheetModel model;
    std::unique_ptr<Sheet> sheet;
    // Removals are queued here as well, by removePart(). save() takes the whole list over.
    std::vector<zip::Edit> additions; // new parts, by name

    // Looks the part up without reading it. If found, its name becomes the archive's own spelling;
    // if not, the index is -1 and the wanted name is kept. An empty name, as resolveTarget() and
    // targetOf() return for unusable targets, is not looked up at all.
    void locate(Part& part, const QString& name) {
        part.index = name.isEmpty() ? -1 : zip.find(name);
        part.name = part.exists() ? zip.name(part.index) : name;
    }

    bool readBytes(int index, QByteArray* bytes, XlsxError* error) {
        return zip.read(index, bytes, error);
    }

    // Parses a part on first use. Later calls return at once, so edits already made to its tree
    // are not overwritten by a second parse. The part must exist unless it is already loaded.
    bool load(Part& part, XlsxError* error) {
        if (part.loaded)
            return true;
        QByteArray bytes;
        if (!readBytes(part.index, &bytes, error) || !xml::parse(bytes, part.doc, part.name, error))
            return false;
        part.loaded = true;
        return true;
    }

    // Resolves against the workbook's folder, so it is meant for relationships from workbookRels.
    // An external target gives an empty string, which matches no part.
    QString targetOf(const pugi::xml_node& rel) const {
        return isExternal(rel)
                   ? QString()
                   : resolveTarget(directoryOf(workbook.name), rel.attribute("Target").value());
    }

    // Loaded on demand, since the content types are needed just when a part is added or removed. A
    // package without them is reported as damaged.
    bool loadContentTypes(XlsxError* error) {
        locate(contentTypes, QStringLiteral("[Content_Types].xml"));
        if (!contentTypes.exists()) {
            *error = {XlsxError::Kind::Damaged, QStringLiteral("no [Content_Types].xml")};
            return false;
        }
        return load(contentTypes, error);
    }

    // Registers a new part in the three places a package needs: an Override for its content type,
    // a relationship from the workbook, and the archive entry itself, queued in `additions`.
    // wantedName must contain a dot and lie in the workbook's folder, because the target is
    // written relative to that folder.
    bool addPart(const QString& wantedName, const char* relType, const char* contentType,
                 std::string data, XlsxError* error) {
        if (!loadContentTypes(error))
            return false;
        // If the name is taken, a number starting at 2 goes before the extension: "xl/styles.xml"
        // -> "xl/styles2.xml" -> "xl/styles3.xml".
        QString name = wantedName;
        const qsizetype dot = wantedName.lastIndexOf(u'.');
        for (int n = 2; zip.find(name) >= 0; ++n)
            name = wantedName.left(dot) + QString::number(n) + wantedName.mid(dot);

        pugi::xml_node types = contentTypes.doc.document_element();
        // The element takes the prefix the root uses, so that it lands in the same namespace even
        // where the file does not use a default namespace.
        pugi::xml_node override = types.append_child((xml::prefixOf(types) + "Override").c_str());
        // Part names in the content types start with a slash, unlike the entry names of the
        // archive.
        override.append_attribute("PartName") = ('/' + name).toUtf8().constData();
        override.append_attribute("ContentType") = contentType;
        contentTypes.changed = true;

        pugi::xml_node relsRoot = workbookRels.doc.document_element();
        // Relationship ids must be unique within the part. The lowest free number is taken: with
        // rId1 and rId3 present, the new one is rId2.
        QSet<QByteArray> ids;
        for (pugi::xml_node r = xml::child(relsRoot, "Relationship"); r;
             r = xml::nextSibling(r, "Relationship"))
            ids.insert(r.attribute("Id").value());
        int n = 1;
        while (ids.contains("rId" + QByteArray::number(n)))
            ++n;
        pugi::xml_node rel =
            relsRoot.append_child((xml::prefixOf(relsRoot) + "Relationship").c_str());
        rel.append_attribute("Id") = ("rId" + QByteArray::number(n)).constData();
        rel.append_attribute("Type") = relType;
        // Cutting off the workbook's folder makes the target relative: "xl/styles.xml" ->
        // "styles.xml".
        rel.append_attribute("Target") =
            name.mid(directoryOf(workbook.name).size()).toUtf8().constData();
        workbookRels.changed = true;

        additions.push_back({zip::Edit::Op::Add, -1, name, std::move(data)});
        return true;
    }

    // Undoes what addPart() sets up, for a part that is in the archive: its Override, the
    // workbook's relationships to it and the entry itself. Leaving one of the first two behind
    // would refer to a part that is gone.
    bool removePart(Part& part, XlsxError* error) {
        if (!loadContentTypes(error))
            return false;
        pugi::xml_node types = contentTypes.doc.document_element();
        const QString partName = '/' + part.name;
        for (pugi::xml_node o = xml::child(types, "Override"); o;) {
            // The next sibling is fetched before the node may be removed, since a removed node can
            // no longer be asked for it.
            const pugi::xml_node next = xml::nextSibling(o, "Override");
            if (QString::fromUtf8(o.attribute("PartName").value())
                    .compare(partName, Qt::CaseInsensitive) == 0)
                types.remove_child(o);
            o = next;
        }
        contentTypes.changed = true;
        pugi::xml_node relsRoot = workbookRels.doc.document_element();
        for (pugi::xml_node r = xml::child(relsRoot, "Relationship"); r;) {
            const pugi::xml_node next = xml::nextSibling(r, "Relationship");
            // Targets are resolved before comparing, so relative and absolute spellings of the
            // same part are both found.
            if (targetOf(r).compare(part.name, Qt::CaseInsensitive) == 0)
                relsRoot.remove_child(r);
            r = next;
        }
        workbookRels.changed = true;
        // The part may still be marked changed from edits made before it was dropped. Clearing
        // `loaded` keeps save() from queueing a replacement for an entry that is also being
        // removed.
        part.loaded = false;
        additions.push_back({zip::Edit::Op::Remove, part.index, part.name, {}});
        return true;
    }

    bool applyQuotePrefixes(XlsxError* error);
    bool dropCachedFormulaValues(std::vector<zip::Edit>* edits,
                                 std::vector<std::unique_ptr<detail::SheetWriter>>* writers,
                                 bool* anyFormula, XlsxError* error);
    void updateDimension();
    bool updateCalcChain(XlsxError* error);
    void requestFullRecalc();
};

// Sheet's constructor is private and Workbook is its friend, so the object is created with new
// here; std::make_unique could not reach the constructor.
Workbook::Workbook() : d(std::make_unique<Impl>()) {
    d->sheet.reset(new Sheet(d->model));
}
// Defined here, where Impl is a complete type, as the unique_ptr to it requires. A moved-from
// Workbook has no Impl left and must be loaded or assigned again before other use.
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

// Reads of cells report no errors themselves; damage they meet in a part after loading is recorded
// here, and save() then refuses to write.
const std::optional<XlsxError>& Workbook::lateError() const {
    return d->model.lateError;
}

// The reference stays valid when the Workbook is moved, but not past the next load(), which
// replaces the Impl.
Sheet& Workbook::sheet() {
    return *d->sheet;
}
const Sheet& Workbook::sheet() const {
    return *d->sheet;
}
bool Workbook::isModified() const {
    return d->model.modified;
}
const QString& Workbook::sheetPartName() const {
    return d->sheetPart;
}

bool Workbook::load(const QByteArray& archive, XlsxError* error) {
    // A new Impl drops all state of the workbook held before, including pending edits. This
    // happens before anything is checked, so a failed load does not bring the old workbook back.
    d = std::make_unique<Impl>();
    d->sheet.reset(new Sheet(d->model));
    Impl& w = *d;
    const auto noWorksheet = [&](const QString& why) {
        *error = {XlsxError::Kind::NoWorksheet, why};
        return false;
    };
    // The archive is kept because save() returns it as it is when nothing changed and otherwise
    // patches it. The reader is opened on this member rather than on the caller's array.
    w.archive = archive;
    if (!w.zip.open(w.archive, error))
        return false;

    // _rels/.rels names the workbook part.
    Part packageRels;
    w.locate(packageRels, QStringLiteral("_rels/.rels"));
    if (!packageRels.exists()) {
        *error = {XlsxError::Kind::Damaged,
                  QStringLiteral("no _rels/.rels: not an Office document")};
        return false;
    }
    if (!w.load(packageRels, error))
        return false;
    QString workbookName;
    for (pugi::xml_node r = xml::child(packageRels.doc.document_element(), "Relationship"); r;
         r = xml::nextSibling(r, "Relationship"))
        if (relTypeIs(r, "officeDocument") && !isExternal(r)) {
            // Package relationships are relative to the root, hence the empty base folder. The
            // first matching relationship decides.
            workbookName = resolveTarget(QString(), r.attribute("Target").value());
            break;
        }
    w.locate(w.workbook, workbookName);
    if (!w.workbook.exists()) {
        *error = {XlsxError::Kind::Damaged, QStringLiteral("no workbook part")};
        return false;
    }
    if (!w.load(w.workbook, error))
        return false;
    const pugi::xml_node book = w.workbook.doc.document_element();
    if (!xml::is(book, "workbook"))
        return noWorksheet(w.workbook.name + QStringLiteral(" is not a spreadsheet workbook"));
    w.locate(w.workbookRels, relsPartOf(w.workbook.name));
    if (!w.workbookRels.exists())
        return noWorksheet(QStringLiteral("no relationships for ") + w.workbook.name);
    if (!w.load(w.workbookRels, error))
        return false;

    // bookViews/workbookView@activeTab picks the sheet in <sheets> order.
    const pugi::xml_node view = xml::child(xml::child(book, "bookViews"), "workbookView");
    // A missing view or attribute means the first sheet. With activeTab 2 the loop below steps
    // twice and ends at the third sheet; past the last one sheetEntry becomes null and the load
    // fails with NoWorksheet.
    const int activeTab = view ? view.attribute("activeTab").as_int(0) : 0;
    pugi::xml_node sheetEntry = xml::child(xml::child(book, "sheets"), "sheet");
    for (int i = 0; sheetEntry && i < activeTab; ++i)
        sheetEntry = xml::nextSibling(sheetEntry, "sheet");
    if (activeTab < 0 || !sheetEntry)
        return noWorksheet(QStringLiteral("no sheet at activeTab %1").arg(activeTab));
    w.sheetId = sheetEntry.attribute("sheetId").value();
    const char* relId = xml::attribute(sheetEntry, "id").value();

    const pugi::xml_node relsRoot = w.workbookRels.doc.document_element();
    pugi::xml_node sheetRel;
    for (pugi::xml_node r = xml::child(relsRoot, "Relationship"); r;
         r = xml::nextSibling(r, "Relationship")) {
        const QString target = w.targetOf(r);
        // The check of *relId matters because a missing Id also reads as "": without it, a sheet
        // with no relationship id would match a relationship with no Id. For the other kinds, the
        // first relationship whose part exists wins, so a dangling one does not hide a later
        // usable one.
        if (!sheetRel && *relId && std::strcmp(r.attribute("Id").value(), relId) == 0)
            sheetRel = r;
        else if (relTypeIs(r, "sharedStrings") && !w.sharedStrings.exists())
            w.locate(w.sharedStrings, target);
        else if (relTypeIs(r, "styles") && !w.styles.exists())
            w.locate(w.styles, target);
        else if (relTypeIs(r, "calcChain") && !w.calcChain.exists())
            w.locate(w.calcChain, target);
    }
    if (!sheetRel)
        return noWorksheet(QStringLiteral("the active sheet has no relationship"));
    // A tab can also be something other than a worksheet, such as a chart sheet, which has no
    // cells to read or write.
    if (!relTypeIs(sheetRel, "worksheet"))
        return noWorksheet(QStringLiteral("the active sheet is not a worksheet (%1)")
                               .arg(QString::fromUtf8(sheetRel.attribute("Type").value())));
    const QString sheetName = w.targetOf(sheetRel);
    w.sheetIndex = sheetName.isEmpty() ? -1 : w.zip.find(sheetName);
    if (w.sheetIndex < 0)
        return noWorksheet(QStringLiteral("the active sheet's part %1 is missing").arg(sheetName));
    w.sheetPart = w.zip.name(w.sheetIndex);

    // The sheet and the shared strings may be big: they are read as streams, not as trees.
    if (!w.model.load(w.zip, w.sheetIndex, w.sheetPart, error))
        return false;
    // Shared strings are optional: a workbook whose cells hold numbers or inline strings can do
    // without the part.
    if (w.sharedStrings.exists() &&
        !w.model.loadSharedStrings(w.zip, w.sharedStrings.index, w.sharedStrings.name, error))
        return false;
    return true;
}

// Gives the cells written as QuotedText a quote-prefixed format. It changes s attributes in the
// sheet's rows and may add or change the styles part, so save() calls it before the sheet's size
// is worked out.
bool Workbook::Impl::applyQuotePrefixes(XlsxError* error) {
    const bool needed = std::any_of(model.writes.begin(), model.writes.end(), [](const auto& w) {
        return w.second.second == detail::SheetModel::WriteKind::QuotedText;
    });
    // Returning early leaves the styles part unparsed, and its bytes in the archive as they were,
    // when no written text needs the prefix.
    if (!needed)
        return true;
    if (!styles.exists()) {
        // Every workbook this store creates has styles; one from elsewhere may not.
        if (!xml::parse(QByteArray::fromStdString(freshStyles()), styles.doc,
                        QStringLiteral("styles"), error))
            return false;
        styles.loaded = true;
        // The index stays -1, so exists() remains false and the end of this method adds the part
        // instead of replacing one.
        styles.name = directoryOf(workbook.name) + QStringLiteral("styles.xml");
    } else if (!load(styles, error)) {
        return false;
    }
    QuoteStyles quoteStyles;
    if (!quoteStyles.init(styles.doc))
        return true; // no cell formats to build on: the cells stay plain text cells
    for (auto& [pos, write] : model.writes) {
        if (write.second != detail::SheetModel::WriteKind::QuotedText)
            continue;
        pugi::xml_node cell = write.first;
        // Cells may share a format: the first with s="1" can cause a variant to be added, and the
        // next with s="1" gets the same number back.
        const int style = quoteStyles.quoted(cell.attribute("s").as_int(0));
        if (pugi::xml_attribute s = cell.attribute("s"))
            s = style;
        else
            cell.append_attribute("s") = style;
    }
    // Existing quoted formats were enough, so just the cells changed and styles.xml need not be
    // written again.
    if (!quoteStyles.changed())
        return true;
    if (styles.exists()) {
        styles.changed = true;
        return true;
    }
    // Serialised at this point, after the loop has added its variants; later changes to the tree
    // would not reach the queued data.
    return addPart(styles.name, kStylesType, kStylesContentType, xml::serialize(styles.doc), error);
}

// Spreadsheet applications show the results cached in formula cells rather than compute them
// again on opening, even when asked to; without a cached result they have to. So once cells
// change, every formula of every worksheet loses its cached result. The active sheet does so
// as it is written; this does it for the others, a chunk of rows at a time.
bool Workbook::Impl::dropCachedFormulaValues(
    std::vector<zip::Edit>* edits, std::vector<std::unique_ptr<detail::SheetWriter>>* writers,
    bool* anyFormula, XlsxError* error) {
    const pugi::xml_node relsRoot = workbookRels.doc.document_element();
    // Starting with the active sheet skips it here. The set also keeps a part named by two
    // relationships from being replaced twice.
    std::set<int> done{sheetIndex};
    for (pugi::xml_node r = xml::child(relsRoot, "Relationship"); r;
         r = xml::nextSibling(r, "Relationship")) {
        if (!relTypeIs(r, "worksheet"))
            continue;
        const QString name = targetOf(r);
        const int index = name.isEmpty() ? -1 : zip.find(name);
        if (index < 0 || !done.insert(index).second)
            continue;
        // Without a model the writer copies the sheet and drops cached results.
        auto writer =
            std::make_unique<detail::SheetWriter>(zip, index, zip.name(index), nullptr, true);
        qint64 size = 0;
        // This also finds out whether the sheet has formulas, so anyFormula() is meaningful just
        // after it.
        if (!writer->learnSize(&size, error))
            return false;
        if (!writer->anyFormula())
            continue;
        *anyFormula = true;
        // The edit holds a plain pointer to the writer while `writers` owns it, so that vector
        // must live until the archive has been patched. Moving the unique_ptr into it does not
        // move the writer.
        edits->push_back({zip::Edit::Op::Replace, index, zip.name(index), {}, writer.get(), size});
        writers->push_back(std::move(writer));
    }
    return true;
}

// Widens the sheet's stated extent to cover the written cells; it does not shrink it. A sheet
// without a dimension, or with a reference that cannot be read, is left alone.
void Workbook::Impl::updateDimension() {
    pugi::xml_node dimension = xml::child(model.worksheet, "dimension");
    pugi::xml_attribute ref = dimension.attribute("ref");
    if (!ref || model.writes.empty())
        return;
    const std::string value = ref.value();
    const size_t colon = value.find(':');
    // Without a colon, substr() yields the whole value and the single cell serves as both corners.
    const auto first = detail::parseCellRef(value.substr(0, colon).c_str());
    const auto last =
        colon == std::string::npos ? first : detail::parseCellRef(value.substr(colon + 1).c_str());
    if (!first || !last)
        return;
    // The corners are ordered first, so that a range such as "C5:A1" is read as A1:C5.
    int top = std::min(first->first, last->first), bottom = std::max(first->first, last->first);
    int left = std::min(first->second, last->second), right = std::max(first->second, last->second);
    // An empty sheet says "A1"; that cell does not have to be part of the range.
    bool empty = top == 1 && bottom == 1 && left == 1 && right == 1 && !model.findCell(1, 1);
    for (const auto& [pos, write] : model.writes) {
        // On an empty sheet the range starts at the first written cell: writing B3 and D5 gives
        // "B3:D5". If A1 is in use, it stays in the range and writing C2 gives "A1:C2".
        if (empty) {
            top = bottom = pos.first;
            left = right = pos.second;
            empty = false;
        }
        top = std::min(top, pos.first);
        bottom = std::max(bottom, pos.first);
        left = std::min(left, pos.second);
        right = std::max(right, pos.second);
    }
    std::string range = detail::cellRef(top, left);
    // A range of a single cell is written without a colon, "B3" rather than "B3:B3".
    if (top != bottom || left != right)
        range += ':' + detail::cellRef(bottom, right);
    ref = range.c_str();
}

// Drops the calculation-chain entries of formulas the edit removed. An entry without i= takes
// the previous entry's sheet, so survivors get an explicit i= where a removal would change it.
bool Workbook::Impl::updateCalcChain(XlsxError* error) {
    if (model.removedFormulas.empty() || !calcChain.exists())
        return true;
    if (!load(calcChain, error))
        return false;
    pugi::xml_node root = calcChain.doc.document_element();
    // Two trackers are needed: the sheet an entry inherits in the original chain, and the sheet it
    // would inherit after the removals. For entries i="1", i="2", and one without i, removing the
    // second leaves the third inheriting 1 instead of 2, so it gets i="2" written out. Both start
    // at "0", before any entry has named a sheet.
    std::string sheetOfPrevious = "0", sheetOfPreviousKept = "0";
    bool carryLevel = false;
    bool anyLeft = false;
    for (pugi::xml_node c = xml::child(root, "c"); c;) {
        const pugi::xml_node next = xml::nextSibling(c, "c");
        pugi::xml_attribute i = c.attribute("i");
        const std::string sheet = i ? i.value() : sheetOfPrevious;
        sheetOfPrevious = sheet;
        const auto pos = detail::parseCellRef(c.attribute("r").value());
        // The chain covers all sheets, so a position counts just when the entry also belongs to
        // the active sheet; B2 on another sheet stays.
        if (sheet == sheetId && pos && model.removedFormulas.count(*pos)) {
            // A set l flag on a removed entry is handed to the next entry that stays. If several
            // in a row are removed, the flag waits until one is kept.
            carryLevel = carryLevel || isTrue(c.attribute("l").value());
            root.remove_child(c);
            calcChain.changed = true;
        } else {
            if (!i && sheet != sheetOfPreviousKept)
                c.append_attribute("i") = sheet.c_str();
            if (carryLevel && !c.attribute("l"))
                c.append_attribute("l") = "1";
            carryLevel = false;
            sheetOfPreviousKept = sheet;
            anyLeft = true;
        }
        c = next;
    }
    // A chain without entries is not written; the part goes, together with its relationship and
    // content type.
    if (!anyLeft)
        return removePart(calcChain, error);
    return true;
}

// Formulas elsewhere may use the cells just written; make the spreadsheet recalculate on open
// instead of showing the values cached at its last save.
void Workbook::Impl::requestFullRecalc() {
    // The schema fixes the order of the workbook's children, so a new calcPr cannot simply be
    // appended. These are the elements that have to come after it; the null pointer ends the list.
    static const char* const kAfterCalcPr[] = {
        "oleSize",       "customWorkbookViews", "pivotCaches",       "smartTagPr", "smartTagTypes",
        "webPublishing", "fileRecoveryPr",      "webPublishObjects", "extLst",     nullptr};
    pugi::xml_node book = workbook.doc.document_element();
    pugi::xml_node calcPr = xml::child(book, "calcPr");
    if (!calcPr)
        calcPr = xml::insertChildBefore(book, "calcPr", kAfterCalcPr);
    // If the flag is already set, the workbook part is not marked changed and keeps its bytes.
    pugi::xml_attribute full = calcPr.attribute("fullCalcOnLoad");
    if (full && isTrue(full.value()))
        return;
    if (full)
        full = "1";
    else
        calcPr.append_attribute("fullCalcOnLoad") = "1";
    workbook.changed = true;
}

// An unmodified workbook comes back byte for byte. With a late error the call goes on to the other
// overload, which reports it.
bool Workbook::save(QByteArray* out, XlsxError* error) {
    if (!d->model.modified && !d->model.lateError) {
        *out = d->archive;
        return true;
    }
    zip::BytesSink sink(out);
    return save(sink, error);
}

// Checks that the edit can be saved, finishes the edits in the trees, fixes the sizes of the
// streamed sheets and then patches the original archive. The order matters: a change to the
// sheet's tree after learnSize() would make the announced size wrong.
bool Workbook::save(zip::Sink& out, XlsxError* error) {
    Impl& w = *d;
    detail::SheetModel& m = w.model;
    // Checked even if nothing was written: cells read after the damage may have come back empty or
    // wrong, so the save is refused.
    if (m.lateError) {
        *error = *m.lateError;
        return false;
    }
    if (!m.modified) {
        if (out.writeAt(0, w.archive.constData(), w.archive.size()))
            return true;
        *error = {XlsxError::Kind::Damaged, QStringLiteral("cannot write the archive")};
        return false;
    }

    // Cells sharing a formula take its text from the master cell. If an edit removed a master
    // whose other cells stay, they would be left without a formula: refuse rather than break
    // the sheet.
    if (!m.removedSharedMasters.empty()) {
        bool orphaned = false;
        // anyRow() shows the rows with the edits applied, so overwritten cells no longer count. If
        // master B2 of si="0" was overwritten and C2 still has a shared formula with si="0", the
        // save is refused; if C2 was overwritten as well, it goes ahead. The return value reports
        // failure, `orphaned` the finding.
        if (!m.anyRow(
                [&](pugi::xml_node row) {
                    for (pugi::xml_node c = xml::child(row, "c"); c; c = xml::nextSibling(c, "c")) {
                        const pugi::xml_node f = xml::child(c, "f");
                        if (f && std::strcmp(f.attribute("t").value(), "shared") == 0 &&
                            m.removedSharedMasters.count(f.attribute("si").value()))
                            return true;
                    }
                    return false;
                },
                &orphaned, error))
            return false;
        if (orphaned) {
            *error = {XlsxError::Kind::Refused,
                      QStringLiteral("a written cell holds a shared formula that other cells use")};
            return false;
        }
    }

    std::vector<zip::Edit> edits;
    // A workbook that had a chain is asked to recalculate even if this edit removed the last
    // formula in it.
    const bool hadCalcChain = w.calcChain.exists();
    // These two can queue parts in `additions` and mark others changed, so they run before that
    // list is taken over below.
    if (!w.applyQuotePrefixes(error) || !w.updateCalcChain(error))
        return false;
    w.updateDimension();
    // The worksheets are written as they are compressed, so their sizes must be known first.
    std::vector<std::unique_ptr<detail::SheetWriter>> writers;
    // The reference taken next stays valid while `writers` grows, because the vector moves the
    // unique_ptrs and not the writers they own.
    writers.push_back(m.writer(true));
    detail::SheetWriter& sheetWriter = *writers.front();
    qint64 sheetSize = 0;
    bool otherFormulas = false;
    std::vector<zip::Edit> otherSheets;
    if (!sheetWriter.learnSize(&sheetSize, error) ||
        !w.dropCachedFormulaValues(&otherSheets, &writers, &otherFormulas, error))
        return false;
    // Moved out of the Impl so that both attempts of `write` use the same list.
    const std::vector<zip::Edit> additions = std::move(w.additions);
    w.additions.clear();
    // May run twice, so it builds its edit list anew and reads sheetSize by reference: the second
    // run picks up the size that measure() found.
    const auto write = [&] {
        // Done before the parts are collected, because it can mark the workbook part changed. On a
        // second run anyFormula() may have become true, which then adds the request.
        if (hadCalcChain || sheetWriter.anyFormula() || otherFormulas)
            w.requestFullRecalc();
        std::vector<zip::Edit> edits = otherSheets;
        edits.push_back(
            {zip::Edit::Op::Replace, w.sheetIndex, w.sheetPart, {}, &sheetWriter, sheetSize});
        // Parts that were removed are no longer loaded, and a newly added styles part does not
        // exist in the archive; both are left to the entries in `additions`.
        for (Part* part : {&w.workbook, &w.workbookRels, &w.styles, &w.calcChain, &w.contentTypes})
            if (part->changed && part->loaded && part->exists())
                edits.push_back(
                    {zip::Edit::Op::Replace, part->index, part->name, xml::serialize(part->doc)});
        edits.insert(edits.end(), additions.begin(), additions.end());
        return zip::patch(w.archive, edits, out, error);
    };
    // A failure for another reason than an unexpected formula is final: metFormula() is false
    // then, and the error stands.
    if (write())
        return true;
    // Rows past those read held a formula, whose cached result goes: produce the sheet once
    // to learn its size, and write it all again.
    return sheetWriter.metFormula() && sheetWriter.measure(&sheetSize, error) && write();
}

// Builds a complete package with one empty sheet that load() can open. The entry names must agree
// with the targets and content types written in the fresh parts above.
QByteArray Workbook::freshArchive() {
    return zip::build({
        {QStringLiteral("[Content_Types].xml"), freshContentTypes()},
        {QStringLiteral("_rels/.rels"), freshPackageRels()},
        {QStringLiteral("xl/workbook.xml"), freshWorkbook()},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), freshWorkbookRels()},
        {QStringLiteral("xl/worksheets/sheet1.xml"), freshWorksheet()},
        {QStringLiteral("xl/styles.xml"), freshStyles()},
    });
}

} // namespace store
