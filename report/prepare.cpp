/*
 * Binds a label template to data sets and makes its labels page by page. prepareReport resolves
 * each object's expression parts once into bound parts: a literal, or a data set and a field index
 * that either follows the label's record or stays at the data set's current record at binding
 * time. It also checks every barcode box and every record's barcode value before handing back a
 * PreparedReport. That report holds a copy of the template and the shared binding, and page()
 * evaluates one page's labels when asked, keeping only the last page. checkBarcodeDots walks those
 * pages against a printer's resolution; sampleValues evaluates record 0 for the designer and falls
 * back to the written expressions.
 */
#include "prepare.h"

#include "barcode/barcodepainter.h"
#include "barcode/symbology.h"
#include "expression.h"
#include "reportdataset.h"

#include "platform/exception.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace report {
namespace {

// A value as a message shows it: a long one is cut, with its length given,
// so that the message stays readable.
QString valueForMessage(const QString& value) {
    constexpr qsizetype kShown = 40;
    if (value.size() <= kShown) {
        return value;
    }
    // The cut moves back one character when the 40th is a high surrogate, so that no pair is
    // split. A value of 100 characters shows its first 40 and its length of 100.
    const qsizetype shown = value.at(kShown - 1).isHighSurrogate() ? kShown - 1 : kShown;
    return QStringLiteral("%1…(共%2个字符)").arg(value.left(shown)).arg(value.size());
}

// A size in mm as a message gives it, each side rounded up to a tenth, as
// the designer takes it (first to a hundredth, so that a side of 38.3 that
// binary fractions hold as 38.30000001 stays 38.3).
QString sizeForMessage(const QSizeF& mm) {
    // 38.30000001 gives round(3830.000001) = 3830, then 383 and 38.3; 38.34 gives 3834, then
    // ceil(383.4) = 384 and 38.4.
    const auto tenths = [](double side) {
        return QString::number(std::ceil(std::round(side * 100) / 10) / 10);
    };
    return QStringLiteral("%1 x %2").arg(tenths(mm.width()), tenths(mm.height()));
}

const ReportDataSet* findDataSet(const QList<ReportDataSet*>& dataSets, const QString& name) {
    for (const ReportDataSet* ds : dataSets) {
        // The name matches case-insensitively; null entries and entries without a data set are
        // skipped, and the first match wins.
        if (ds && ds->dataSet() && ds->userName().compare(name, Qt::CaseInsensitive) == 0) {
            return ds;
        }
    }
    return nullptr;
}

// A part of an object's text, resolved against the data sets once.
struct BoundPart {
    QString literal;
    const plat::DataSet* dataSet = nullptr; // null: literal
    int field = -1;
    bool master = false; // follows the label's record
    int row = -1;        // else the data set's current record when bound
};

struct BoundObject {
    std::vector<BoundPart> parts;
    DisplayFormat format;
};

BoundObject bind(const ReportObject& object, const QString& masterName,
                 const QList<ReportDataSet*>& dataSets) {
    BoundObject bound;
    if (object.kind() == ObjectKind::Text) {
        // Only text objects carry a display format; other kinds keep the default one.
        bound.format = DisplayFormat::parse(static_cast<const TextObject&>(object).format);
    }
    for (const TextPart& part : parseText(object.expression())) {
        if (!part.isField) {
            BoundPart literal;
            literal.literal = part.literal;
            bound.parts.push_back(std::move(literal));
            continue;
        }
        const ReportDataSet* ds = findDataSet(dataSets, part.dataSet);
        if (!ds) {
            throw plat::Exception(
                QStringLiteral("表达式%1引用的数据集[%2]不存在").arg(part.literal, part.dataSet));
        }
        const int field = ds->dataSet()->findField(part.field);
        if (field < 0) {
            throw plat::Exception(QStringLiteral("表达式%1引用的字段[%2]在数据集[%3]中不存在")
                                      .arg(part.literal, part.field, part.dataSet));
        }
        // A part follows the label's record only when its data set is the one the template names;
        // any other part is fixed at that data set's record number as it stands now.
        bound.parts.push_back(BoundPart{QString(), ds->dataSet(), field,
                                        part.dataSet.compare(masterName, Qt::CaseInsensitive) == 0,
                                        ds->dataSet()->recNo()});
    }
    return bound;
}

QString evaluate(const BoundObject& bound, int record) {
    QString text;
    for (const BoundPart& part : bound.parts) {
        if (!part.dataSet) {
            text += part.literal;
            continue;
        }
        // A row outside the data set, as in an empty one, adds nothing to the text.
        const int row = part.master ? record : part.row;
        if (row < 0 || row >= part.dataSet->recordCount()) {
            continue;
        }
        text += displayText(part.dataSet->value(row, part.field),
                            part.dataSet->fieldDefs()[part.field].type, bound.format);
    }
    return text;
}

// Raises the message of a barcode value that its symbology cannot encode.
void checkBarcode(const BarcodeObject& object, const QString& value, int record) {
    // An empty message means the value can be encoded.
    const QString error = barcode::encodingError(object.symbology, value);
    if (!error.isEmpty()) {
        throw plat::Exception(
            QStringLiteral("第%1条记录的条码[%2]无法按%3编码(报表对象[%4]): %5")
                .arg(record + 1)
                .arg(valueForMessage(value),
                     QLatin1String(barcode::symbologyInfo(object.symbology).title), object.name,
                     error));
    }
}

// Raises the message of a barcode object whose box cannot hold a symbol.
void checkBarcodeBox(const BarcodeObject& object) {
    const QString error = barcode::boxError(object.geometry.size());
    if (!error.isEmpty()) {
        throw plat::Exception(QStringLiteral("报表对象[%1]: %2(%3 mm), 画不出条码")
                                  .arg(object.name, error, sizeForMessage(object.geometry.size())));
    }
}

} // namespace

// The template's objects resolved against the data sets: one per object, in
// the template's order (without parts for an object without a value).
struct PreparedReport::Binding {
    // Null when the template names no data set.
    const plat::DataSet* master = nullptr;
    std::vector<BoundObject> objects;
};

PreparedReport::PreparedReport(std::shared_ptr<const ReportTemplate> tpl,
                               std::shared_ptr<const Binding> binding, int labels)
    : m_template(std::move(tpl))
    , m_binding(std::move(binding))
    , m_labels(labels)
    , m_perPage(std::max(1, m_template->labelsPerPage())) {}

int PreparedReport::pageCount() const {
    // Ceiling division: 25 labels at 12 per page make 3 pages.
    return (m_labels + m_perPage - 1) / m_perPage;
}

const std::vector<PreparedLabel>& PreparedReport::page(int index) const {
    if (index < 0 || index >= pageCount()) {
        throw std::out_of_range("PreparedReport::page");
    }
    if (index == m_madePage) {
        return m_made;
    }
    // The cache is marked invalid before the build, so a build that throws partway is not taken
    // for page index on a later call.
    m_madePage = -1;
    const ReportTemplate& tpl = *m_template;
    const int first = index * m_perPage;
    const int end = std::min(m_labels, first + m_perPage);
    m_made.resize(static_cast<size_t>(end - first));
    for (int record = first; record < end; ++record) {
        PreparedLabel& label = m_made[static_cast<size_t>(record - first)];
        label.cell = record - first;
        // The label's index is the record number only when there is a master data set.
        label.record = m_binding->master ? record : -1;
        label.values.assign(tpl.objects.size(), QString());
        for (size_t i = 0; i < tpl.objects.size(); ++i) {
            if (tpl.objects[i]->hasValue()) {
                label.values[i] = evaluate(m_binding->objects[i], record);
            }
        }
    }
    m_madePage = index;
    return m_made;
}

PreparedReport prepareReport(const ReportTemplate& tpl, const QList<ReportDataSet*>& dataSets) {
    // 0 means the page cannot hold a single label of the grid.
    if (tpl.labelsPerPage() == 0) {
        throw plat::Exception(fitNote(tpl.page, tpl.labels));
    }
    // The copy keeps the prepared report unaffected by later edits of the template.
    auto snapshot = std::make_shared<const ReportTemplate>(tpl);
    auto binding = std::make_shared<PreparedReport::Binding>();
    if (!tpl.dataSet.isEmpty()) {
        const ReportDataSet* ds = findDataSet(dataSets, tpl.dataSet);
        if (!ds) {
            throw plat::Exception(
                QStringLiteral("报表模板的标签数据集[%1]不存在: 没有传入这个名称的数据集")
                    .arg(tpl.dataSet));
        }
        binding->master = ds->dataSet();
    }

    binding->objects.resize(tpl.objects.size());
    for (size_t i = 0; i < tpl.objects.size(); ++i) {
        const ReportObject& object = *tpl.objects[i];
        if (!object.hasValue()) {
            continue;
        }
        if (object.kind() == ObjectKind::Barcode) {
            // The box is checked before the binding, so a box without width or height is reported
            // even when the value would also fail.
            checkBarcodeBox(static_cast<const BarcodeObject&>(object));
        }
        try {
            binding->objects[i] = bind(object, tpl.dataSet, dataSets);
        } catch (const plat::Exception& e) {
            // The message is raised again with the object's name in front.
            throw plat::Exception(QStringLiteral("报表对象[%1]: %2").arg(object.name, e.message()));
        }
    }

    // Only a barcode's value can fail; each is checked and dropped at once.
    const int records = binding->master ? binding->master->recordCount() : 1;
    // Every record is evaluated and checked here, so that no job starts that would fail partway.
    for (int record = 0; record < records; ++record) {
        for (size_t i = 0; i < tpl.objects.size(); ++i) {
            const ReportObject& object = *tpl.objects[i];
            if (object.hasValue() && object.kind() == ObjectKind::Barcode) {
                checkBarcode(static_cast<const BarcodeObject&>(object),
                             evaluate(binding->objects[i], record), record);
            }
        }
    }
    return PreparedReport(std::move(snapshot), std::move(binding), records);
}

void checkBarcodeDots(const PreparedReport& prepared, int dpi, const QString& printer) {
    const ReportTemplate& tpl = prepared.reportTemplate();
    // A shop prints many labels of one item: each object's values are
    // encoded once, however many labels carry them.
    std::vector<QSet<QString>> fitting(tpl.objects.size());
    // Labels come in record order, so counting them from 1 across the pages gives the record
    // number that the message shows.
    int record = 0;
    for (int page = 0; page < prepared.pageCount(); ++page) {
        for (const PreparedLabel& label : prepared.page(page)) {
            ++record;
            for (size_t i = 0; i < tpl.objects.size(); ++i) {
                if (tpl.objects[i]->kind() != ObjectKind::Barcode ||
                    fitting[i].contains(label.values[i])) {
                    continue;
                }
                const auto& object = static_cast<const BarcodeObject&>(*tpl.objects[i]);
                QSizeF least;
                // dpi / 25.4 is dots per millimetre, e.g. 203 dpi gives about 7.99; on failure,
                // least receives the smallest box that would print.
                if (object.modulesTakeDots(label.values[i], dpi / 25.4, &least)) {
                    // Only values that fit are remembered; the first one that does not fit raises
                    // at once.
                    fitting[i].insert(label.values[i]);
                    continue;
                }
                throw plat::Exception(
                    QStringLiteral("第%1条记录的条码[%2]在打印机[%3]上无法打印清晰(报表对象[%4]): "
                                   "打印机分辨率为%5 dpi, 条码的线条窄于一个打印点, "
                                   "条码区域至少需要%6 mm(现为%7 mm)")
                        .arg(QString::number(record), valueForMessage(label.values[i]), printer,
                             object.name, QString::number(dpi), sizeForMessage(least),
                             sizeForMessage(object.geometry.size())));
            }
        }
    }
}

std::vector<QString> sampleValues(const ReportTemplate& tpl,
                                  const QList<ReportDataSet*>& dataSets) {
    std::vector<QString> values(tpl.objects.size());
    const ReportDataSet* master = findDataSet(dataSets, tpl.dataSet);
    // When a data set is named but missing or empty, every object shows its expression; when none
    // is named, record 0 is evaluated, and only literals and parts of other data sets give text.
    const bool noRecord = !tpl.dataSet.isEmpty() && (!master || master->dataSet()->isEmpty());
    for (size_t i = 0; i < tpl.objects.size(); ++i) {
        const ReportObject& object = *tpl.objects[i];
        if (!object.hasValue()) {
            continue;
        }
        if (noRecord) {
            values[i] = object.expression();
            continue;
        }
        try {
            // Each object is bound on its own, so one that fails to resolve shows its expression
            // while the others still show values.
            values[i] = evaluate(bind(object, tpl.dataSet, dataSets), 0);
        } catch (const plat::Exception&) {
            values[i] = object.expression();
        }
    }
    return values;
}

} // namespace report
