/*
 * Writes templates and copied objects as XML and reads them back, turning each bad value into an
 * exception that names the source and the line. templateToXml and objectsToXml share writeObject,
 * which writes one element per object with its name and geometry first. Reader expects the same
 * element and attribute names. It checks each number against a range and uses the member's default
 * when an attribute is absent. Unnamed objects are named only after the whole file is read.
 * loadTemplate and saveTemplate add the file access, and saving goes through an atomic write.
 */
#include "templatefile.h"

#include "barcode/symbology.h"

#include "platform/atomicfile.h"
#include "platform/exception.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace report {
namespace {

// read() refuses any document whose first element has another name.
const QString kRoot = QStringLiteral("LabelTemplate");

QString number(double value) {
    // Twelve significant digits write 0.3 as "0.3" rather than a long binary expansion, while
    // keeping far more precision than label layout needs.
    return QString::number(value, 'g', 12);
}
QString boolean(bool value) {
    // flag() reads these two words back, and it also accepts "1" and "0".
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString hAlignKey(HAlign a) {
    // Every value other than Left or Right is written as "center", which the reader maps back to
    // Center.
    return a == HAlign::Left    ? QStringLiteral("left")
           : a == HAlign::Right ? QStringLiteral("right")
                                : QStringLiteral("center");
}

QString vAlignKey(VAlign a) {
    return a == VAlign::Top      ? QStringLiteral("top")
           : a == VAlign::Bottom ? QStringLiteral("bottom")
                                 : QStringLiteral("center");
}

void writeGeometry(QXmlStreamWriter& xml, const ReportObject& object) {
    // The name is written even when empty. The reader then gets an empty name, and read() gives
    // the object a fresh one.
    xml.writeAttribute(QStringLiteral("name"), object.name);
    xml.writeAttribute(QStringLiteral("x"), number(object.geometry.x()));
    xml.writeAttribute(QStringLiteral("y"), number(object.geometry.y()));
    xml.writeAttribute(QStringLiteral("width"), number(object.geometry.width()));
    xml.writeAttribute(QStringLiteral("height"), number(object.geometry.height()));
}

void writeObject(QXmlStreamWriter& xml, const ReportObject& object) {
    // Each static_cast relies on kind() matching the object's class.
    switch (object.kind()) {
    case ObjectKind::Text: {
        const auto& t = static_cast<const TextObject&>(object);
        xml.writeStartElement(QStringLiteral("Text"));
        writeGeometry(xml, t);
        xml.writeAttribute(QStringLiteral("font"), t.fontFamily);
        xml.writeAttribute(QStringLiteral("size"), number(t.fontSize));
        xml.writeAttribute(QStringLiteral("bold"), boolean(t.bold));
        xml.writeAttribute(QStringLiteral("italic"), boolean(t.italic));
        xml.writeAttribute(QStringLiteral("hAlign"), hAlignKey(t.hAlign));
        xml.writeAttribute(QStringLiteral("vAlign"), vAlignKey(t.vAlign));
        xml.writeAttribute(QStringLiteral("wordWrap"), boolean(t.wordWrap));
        xml.writeAttribute(QStringLiteral("shrinkToFit"), boolean(t.shrinkToFit));
        xml.writeAttribute(QStringLiteral("minSize"), number(t.minFontSize));
        xml.writeAttribute(QStringLiteral("rotation"), QString::number(t.rotation));
        xml.writeAttribute(QStringLiteral("format"), t.format);
        // The text is written as character data that the writer escapes, so expressions holding <
        // or & come back intact through readElementText.
        xml.writeCharacters(t.text);
        xml.writeEndElement();
        break;
    }
    case ObjectKind::Barcode: {
        const auto& b = static_cast<const BarcodeObject&>(object);
        xml.writeStartElement(QStringLiteral("Barcode"));
        writeGeometry(xml, b);
        xml.writeAttribute(QStringLiteral("symbology"),
                           QLatin1String(barcode::symbologyInfo(b.symbology).key));
        xml.writeAttribute(QStringLiteral("showText"), boolean(b.showText));
        xml.writeAttribute(QStringLiteral("rotation"), QString::number(b.rotation));
        xml.writeCharacters(b.data);
        xml.writeEndElement();
        break;
    }
    case ObjectKind::Line:
        // Line and Rect have no content, so their attributes follow writeEmptyElement; Qt allows
        // this until the next element starts.
        xml.writeEmptyElement(QStringLiteral("Line"));
        writeGeometry(xml, object);
        xml.writeAttribute(QStringLiteral("lineWidth"),
                           number(static_cast<const LineObject&>(object).lineWidth));
        break;
    case ObjectKind::Rect:
        xml.writeEmptyElement(QStringLiteral("Rect"));
        writeGeometry(xml, object);
        xml.writeAttribute(QStringLiteral("lineWidth"),
                           number(static_cast<const RectObject&>(object).lineWidth));
        break;
    }
}

// Reads one template from XML, failing with the place of the first fault.
class Reader {
public:
    Reader(const QByteArray& data, const QString& source)
        : m_xml(data)
        , m_source(source) {}

    ReportTemplate read() {
        // The first element must be the root. An XML error is reported with its line before
        // falling back to the general message that this is not a template.
        if (!m_xml.readNextStartElement() || m_xml.name() != kRoot) {
            if (m_xml.hasError()) {
                fail(m_xml.errorString());
            }
            throw plat::Exception(QStringLiteral("文件[%1]不是报表模板文件").arg(m_source));
        }
        const QString version =
            m_xml.attributes().value(QStringLiteral("version")).toString().trimmed();
        bool ok = false;
        const int number = version.toInt(&ok);
        // A whole number too large for an int is a version from far ahead.
        static const QRegularExpression kWholeNumber(QStringLiteral("^\\+?0*[1-9][0-9]*$"));
        // Example: "2" parses and is newer. "99999999999" does not fit in an int but matches the
        // pattern, so it also counts as newer. "", "abc", "0" and "-1" are not newer and fail as a
        // missing version. "+02" parses as 2.
        const bool newer = ok ? number > kTemplateVersion : kWholeNumber.match(version).hasMatch();
        if (!newer && (!ok || number < 1)) {
            fail(QStringLiteral("缺少格式版本"));
        }
        // A newer file is refused as a whole, and the message gives both its version and the
        // supported one.
        if (newer) {
            throw plat::Exception(
                QStringLiteral("报表模板文件[%1]的格式版本%2比本程序支持的版本%3新")
                    .arg(m_source, ok ? QString::number(number) : version)
                    .arg(kTemplateVersion));
        }
        ReportTemplate tpl;
        // Children may come in any order. When the document has no Page or Labels element, the
        // defaults of ReportTemplate stay in place; this is how output from objectsToXml reads
        // back.
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("Page")) {
                readPage(tpl.page);
            } else if (name == QLatin1String("Labels")) {
                readLabels(tpl);
            } else if (name == QLatin1String("Text")) {
                tpl.objects.push_back(readText());
            } else if (name == QLatin1String("Barcode")) {
                tpl.objects.push_back(readBarcode());
            } else if (name == QLatin1String("Line")) {
                auto line = std::make_unique<LineObject>();
                // true makes an absent width or height default to 0 for lines, where other objects
                // get 10 x 5.
                readGeometry(*line, true);
                line->lineWidth = length(QStringLiteral("lineWidth"), line->lineWidth, false);
                // Skipping to the end of the element lets the loop continue with the next sibling;
                // anything inside a Line is ignored.
                m_xml.skipCurrentElement();
                tpl.objects.push_back(std::move(line));
            } else if (name == QLatin1String("Rect")) {
                auto rect = std::make_unique<RectObject>();
                readGeometry(*rect, false);
                rect->lineWidth = length(QStringLiteral("lineWidth"), rect->lineWidth, false);
                m_xml.skipCurrentElement();
                tpl.objects.push_back(std::move(rect));
            } else {
                // An unknown element stops the read instead of being skipped.
                fail(QStringLiteral("未知的元素<%1>").arg(name.toString()));
            }
        }
        // readNextStartElement returns false both at the root's end and on an error, so the error
        // has to be checked here.
        if (m_xml.hasError()) {
            fail(m_xml.errorString());
        }
        m_xml.readNext();
        // Reading on to the end of the data makes anything malformed after the closing root tag
        // fail too; a premature end is let through.
        while (!m_xml.atEnd() && !m_xml.hasError()) {
            m_xml.readNext();
        }
        if (m_xml.error() != QXmlStreamReader::NoError &&
            m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
            fail(m_xml.errorString());
        }
        // Names are given once every object is read, so that none takes
        // the name of a named object further down the file.
        ObjectNamer names(tpl);
        for (auto& object : tpl.objects) {
            if (object->name.isEmpty()) {
                // Example: an unnamed Text followed by a Text named "Text1" makes the first one
                // Text2.
                object->name = names.take(objectNamePrefix(object->kind()));
            }
        }
        return tpl;
    }

private:
    // The line reported is the one the reader stands on, which during attribute checks is that of
    // the element being read.
    [[noreturn]] void fail(const QString& what) const {
        throw plat::Exception(QStringLiteral("报表模板文件[%1]已损坏: 第%2行: %3")
                                  .arg(m_source)
                                  .arg(m_xml.lineNumber())
                                  .arg(what));
    }

    QString text(const QString& name, const QString& fallback = QString()) const {
        const auto attrs = m_xml.attributes();
        // An absent attribute gives the fallback, but a present empty one gives empty text; flag
        // and choice treat empty text as absent.
        return attrs.hasAttribute(name) ? attrs.value(name).toString() : fallback;
    }

    double real(const QString& name, double fallback, double min, double max) const {
        if (!m_xml.attributes().hasAttribute(name)) {
            return fallback;
        }
        const QString value = text(name);
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < min || v > max) {
            fail(QStringLiteral("属性%1的值[%2]不正确").arg(name, value));
        }
        return v;
    }

    // Lengths in mm: at most ten metres, negative only where allowed.
    double length(const QString& name, double fallback, bool negative) const {
        // 10000 mm is ten metres.
        return real(name, fallback, negative ? -10000 : 0, 10000);
    }

    int integer(const QString& name, int fallback, int min, int max) const {
        // The range is checked before rounding. Example: across="2.6" gives 3, "1000.4" passes and
        // gives 1000, and "0.6" fails against the minimum of 1.
        return static_cast<int>(std::lround(real(name, fallback, min, max)));
    }

    bool flag(const QString& name, bool fallback) const {
        const QString value = text(name);
        if (value.isEmpty()) {
            return fallback;
        }
        // Only these four spellings are accepted; "True" or "yes" fails.
        if (value == QLatin1String("true") || value == QLatin1String("1")) {
            return true;
        }
        if (value == QLatin1String("false") || value == QLatin1String("0")) {
            return false;
        }
        fail(QStringLiteral("属性%1的值[%2]不正确").arg(name, value));
    }

    template <typename Enum>
    Enum choice(const QString& name, Enum fallback,
                std::initializer_list<std::pair<const char*, Enum>> keys) const {
        const QString value = text(name);
        if (value.isEmpty()) {
            return fallback;
        }
        // Keys are compared exactly, so letter case matters.
        for (const auto& [key, e] : keys) {
            if (value == QLatin1String(key)) {
                return e;
            }
        }
        fail(QStringLiteral("属性%1的值[%2]不正确").arg(name, value));
    }

    void readPage(PageSettings& page) {
        // The paper defaults to A4 when absent. A named paper takes its size from applyPaperName,
        // so the width and height attributes are read only for "Custom".
        const QString paper = text(QStringLiteral("paper"), QStringLiteral("A4"));
        if (!page.applyPaperName(paper)) {
            fail(QStringLiteral("未知的纸张[%1]").arg(paper));
        }
        if (paper == QLatin1String("Custom")) {
            // A custom paper must be at least 1 mm each way. A missing attribute keeps the current
            // size, which is 210 x 297 unless an earlier Page set it.
            page.paperWidth = real(QStringLiteral("width"), page.paperWidth, 1, 10000);
            page.paperHeight = real(QStringLiteral("height"), page.paperHeight, 1, 10000);
        }
        page.orientation =
            choice(QStringLiteral("orientation"), QPageLayout::Portrait,
                   {{"portrait", QPageLayout::Portrait}, {"landscape", QPageLayout::Landscape}});
        // Margins only need to be between 0 and 10 m. Whether they leave any room is worked out
        // later by printableSize and fitGrid.
        page.marginLeft = length(QStringLiteral("marginLeft"), page.marginLeft, false);
        page.marginTop = length(QStringLiteral("marginTop"), page.marginTop, false);
        page.marginRight = length(QStringLiteral("marginRight"), page.marginRight, false);
        page.marginBottom = length(QStringLiteral("marginBottom"), page.marginBottom, false);
        m_xml.skipCurrentElement();
    }

    void readLabels(ReportTemplate& tpl) {
        LabelGrid& g = tpl.labels;
        g.labelWidth = real(QStringLiteral("width"), g.labelWidth, 1, 10000);
        g.labelHeight = real(QStringLiteral("height"), g.labelHeight, 1, 10000);
        // Grid counts must lie between 1 and 1000, so fitting never sees a count of zero asked
        // for.
        g.across = integer(QStringLiteral("across"), g.across, 1, 1000);
        g.down = integer(QStringLiteral("down"), g.down, 1, 1000);
        g.gapX = length(QStringLiteral("gapX"), g.gapX, false);
        g.gapY = length(QStringLiteral("gapY"), g.gapY, false);
        // An absent dataSet gives empty text, which makes a single label.
        tpl.dataSet = text(QStringLiteral("dataSet"));
        m_xml.skipCurrentElement();
    }

    void readGeometry(ReportObject& object, bool line) {
        object.name = text(QStringLiteral("name"));
        // x and y may be negative, so an object can start outside the label; width and height may
        // not be negative.
        object.geometry =
            QRectF(length(QStringLiteral("x"), 0, true), length(QStringLiteral("y"), 0, true),
                   length(QStringLiteral("width"), line ? 0 : 10, false),
                   length(QStringLiteral("height"), line ? 0 : 5, false));
    }

    int rotation() {
        // The range check comes first, then isValidRotation. Example: "45" passes the range but
        // fails here, while "269.6" rounds to 270 and passes.
        const int degrees = integer(QStringLiteral("rotation"), 0, 0, 270);
        if (!isValidRotation(degrees)) {
            fail(QStringLiteral("旋转角度[%1]不正确: 只能是0、90、180或270").arg(degrees));
        }
        return degrees;
    }

    std::unique_ptr<ReportObject> readText() {
        auto t = std::make_unique<TextObject>();
        readGeometry(*t, false);
        t->fontFamily = text(QStringLiteral("font"), t->fontFamily);
        t->fontSize = real(QStringLiteral("size"), t->fontSize, 1, 500);
        t->bold = flag(QStringLiteral("bold"), t->bold);
        t->italic = flag(QStringLiteral("italic"), t->italic);
        t->hAlign =
            choice(QStringLiteral("hAlign"), t->hAlign,
                   {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}});
        t->vAlign =
            choice(QStringLiteral("vAlign"), t->vAlign,
                   {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}});
        t->wordWrap = flag(QStringLiteral("wordWrap"), t->wordWrap);
        t->shrinkToFit = flag(QStringLiteral("shrinkToFit"), t->shrinkToFit);
        t->minFontSize = real(QStringLiteral("minSize"), t->minFontSize, 1, 500);
        t->rotation = rotation();
        t->format = text(QStringLiteral("format"));
        // Every attribute must be read before this call: readElementText leaves the reader on the
        // end tag, where attributes() is empty. For the same reason, no skip is needed here,
        // unlike for Line and Rect.
        t->text = m_xml.readElementText();
        if (m_xml.hasError()) {
            fail(m_xml.errorString());
        }
        return t;
    }

    std::unique_ptr<ReportObject> readBarcode() {
        auto b = std::make_unique<BarcodeObject>();
        readGeometry(*b, false);
        // The symbology defaults to Code128 when absent. A key that symbologyByKey does not know
        // fails the read.
        const QString key = text(QStringLiteral("symbology"), QStringLiteral("Code128"));
        const barcode::SymbologyInfo* info = barcode::symbologyByKey(key);
        if (!info) {
            fail(QStringLiteral("未知的条码类型[%1]").arg(key));
        }
        b->symbology = info->id;
        b->showText = flag(QStringLiteral("showText"), b->showText);
        b->rotation = rotation();
        b->data = m_xml.readElementText();
        if (m_xml.hasError()) {
            fail(m_xml.errorString());
        }
        return b;
    }

    QXmlStreamReader m_xml;
    QString m_source;
};

} // namespace

QByteArray templateToXml(const ReportTemplate& tpl) {
    QByteArray data;
    QXmlStreamWriter xml(&data);
    // The file is indented by two spaces; objectsToXml writes unformatted XML.
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    // The version lets read() refuse formats newer than kTemplateVersion.
    xml.writeAttribute(QStringLiteral("version"), QString::number(kTemplateVersion));

    const PageSettings& page = tpl.page;
    xml.writeEmptyElement(QStringLiteral("Page"));
    xml.writeAttribute(QStringLiteral("paper"), page.paper);
    // The width and height are written for named papers too, but readPage uses them only for
    // "Custom".
    xml.writeAttribute(QStringLiteral("width"), number(page.paperWidth));
    xml.writeAttribute(QStringLiteral("height"), number(page.paperHeight));
    xml.writeAttribute(QStringLiteral("orientation"), page.orientation == QPageLayout::Landscape
                                                          ? QStringLiteral("landscape")
                                                          : QStringLiteral("portrait"));
    xml.writeAttribute(QStringLiteral("marginLeft"), number(page.marginLeft));
    xml.writeAttribute(QStringLiteral("marginTop"), number(page.marginTop));
    xml.writeAttribute(QStringLiteral("marginRight"), number(page.marginRight));
    xml.writeAttribute(QStringLiteral("marginBottom"), number(page.marginBottom));

    const LabelGrid& g = tpl.labels;
    xml.writeEmptyElement(QStringLiteral("Labels"));
    xml.writeAttribute(QStringLiteral("width"), number(g.labelWidth));
    xml.writeAttribute(QStringLiteral("height"), number(g.labelHeight));
    xml.writeAttribute(QStringLiteral("across"), QString::number(g.across));
    xml.writeAttribute(QStringLiteral("down"), QString::number(g.down));
    xml.writeAttribute(QStringLiteral("gapX"), number(g.gapX));
    xml.writeAttribute(QStringLiteral("gapY"), number(g.gapY));
    xml.writeAttribute(QStringLiteral("dataSet"), tpl.dataSet);

    for (const auto& object : tpl.objects) {
        writeObject(xml, *object);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return data;
}

// No Page or Labels element is written, so reading this back gives the default page and grid
// together with these objects.
QByteArray objectsToXml(const QList<const ReportObject*>& objects) {
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("version"), QString::number(kTemplateVersion));
    for (const ReportObject* object : objects) {
        writeObject(xml, *object);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return data;
}

ReportTemplate templateFromXml(const QByteArray& xml, const QString& source) {
    return Reader(xml, source).read();
}

ReportTemplate loadTemplate(const QString& path) {
    QFile file(path);
    // Existence is checked first, so a missing file gets its own message, separate from a file
    // that cannot be opened.
    if (!file.exists()) {
        throw plat::Exception(QStringLiteral("报表模板文件[%1]不存在").arg(path));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw plat::Exception(
            QStringLiteral("无法打开报表模板文件[%1]: %2").arg(path, file.errorString()));
    }
    // The raw bytes are handed to the XML reader, which takes the encoding from the document's
    // declaration.
    return templateFromXml(file.readAll(), path);
}

void saveTemplate(const ReportTemplate& tpl, const QString& path) {
    QString error;
    // The message includes the error text that writeFileAtomically fills in.
    if (!plat::writeFileAtomically(path, templateToXml(tpl), &error)) {
        throw plat::Exception(QStringLiteral("无法保存报表模板文件[%1]: %2").arg(path, error));
    }
}

} // namespace report
