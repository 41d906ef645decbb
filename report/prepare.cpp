#include "prepare.h"

#include "barcode/barcodepainter.h"
#include "barcode/symbology.h"
#include "expression.h"
#include "reportdataset.h"

#include "platform/exception.h"

namespace report {
namespace {

// A value as a message shows it: a long one is cut, with its length given,
// so that the message stays readable.
QString valueForMessage(const QString& value) {
    constexpr qsizetype kShown = 40;
    if (value.size() <= kShown) {
        return value;
    }
    const qsizetype shown = value.at(kShown - 1).isHighSurrogate() ? kShown - 1 : kShown;
    return QStringLiteral("%1…(共%2个字符)").arg(value.left(shown)).arg(value.size());
}

const ReportDataSet* findDataSet(const QList<ReportDataSet*>& dataSets, const QString& name) {
    for (const ReportDataSet* ds : dataSets) {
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
};

struct BoundObject {
    std::vector<BoundPart> parts;
    DisplayFormat format;
};

BoundObject bind(const ReportObject& object, const QString& masterName,
                 const QList<ReportDataSet*>& dataSets) {
    BoundObject bound;
    if (object.kind() == ObjectKind::Text) {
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
        bound.parts.push_back(
            BoundPart{QString(), ds->dataSet(), field,
                      part.dataSet.compare(masterName, Qt::CaseInsensitive) == 0});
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
        const int row = part.master ? record : part.dataSet->recNo();
        if (row < 0 || row >= part.dataSet->recordCount()) {
            continue;
        }
        text += displayText(part.dataSet->value(row, part.field),
                            part.dataSet->fieldDefs()[part.field].type, bound.format);
    }
    return text;
}

} // namespace

PreparedReport::PreparedReport(std::shared_ptr<const ReportTemplate> tpl,
                               std::vector<std::vector<PreparedLabel>> pages)
    : m_template(std::move(tpl))
    , m_pages(std::move(pages)) {}

int PreparedReport::labelCount() const {
    int count = 0;
    for (const auto& page : m_pages) {
        count += static_cast<int>(page.size());
    }
    return count;
}

PreparedReport prepareReport(const ReportTemplate& tpl, const QList<ReportDataSet*>& dataSets) {
    auto snapshot = std::make_shared<const ReportTemplate>(tpl);
    const plat::DataSet* master = nullptr;
    if (!tpl.dataSet.isEmpty()) {
        const ReportDataSet* ds = findDataSet(dataSets, tpl.dataSet);
        if (!ds) {
            throw plat::Exception(
                QStringLiteral("报表模板的标签数据集[%1]不存在: 没有传入这个名称的数据集")
                    .arg(tpl.dataSet));
        }
        master = ds->dataSet();
    }

    std::vector<BoundObject> bound(tpl.objects.size());
    for (size_t i = 0; i < tpl.objects.size(); ++i) {
        const ReportObject& object = *tpl.objects[i];
        if (!object.hasValue()) {
            continue;
        }
        try {
            bound[i] = bind(object, tpl.dataSet, dataSets);
        } catch (const plat::Exception& e) {
            throw plat::Exception(QStringLiteral("报表对象[%1]: %2").arg(object.name, e.message()));
        }
    }

    const int records = master ? master->recordCount() : 1;
    const int perPage = std::max(1, tpl.labelsPerPage());
    std::vector<std::vector<PreparedLabel>> pages;
    pages.reserve(static_cast<size_t>((records + perPage - 1) / perPage));
    for (int record = 0; record < records; ++record) {
        PreparedLabel label;
        label.cell = record % perPage;
        label.record = master ? record : -1;
        label.values.resize(tpl.objects.size());
        for (size_t i = 0; i < tpl.objects.size(); ++i) {
            const ReportObject& object = *tpl.objects[i];
            if (!object.hasValue()) {
                continue;
            }
            label.values[i] = evaluate(bound[i], record);
            if (object.kind() != ObjectKind::Barcode) {
                continue;
            }
            const auto symbology = static_cast<const BarcodeObject&>(object).symbology;
            const QString error = barcode::encodingError(symbology, label.values[i]);
            if (!error.isEmpty()) {
                throw plat::Exception(
                    QStringLiteral("第%1条记录的条码[%2]无法按%3编码(报表对象[%4]): %5")
                        .arg(record + 1)
                        .arg(valueForMessage(label.values[i]),
                             QLatin1String(barcode::symbologyInfo(symbology).title), object.name,
                             error));
            }
        }
        if (label.cell == 0) {
            pages.emplace_back().reserve(static_cast<size_t>(perPage));
        }
        pages.back().push_back(std::move(label));
    }
    return PreparedReport(std::move(snapshot), std::move(pages));
}

std::vector<QString> sampleValues(const ReportTemplate& tpl,
                                  const QList<ReportDataSet*>& dataSets) {
    std::vector<QString> values(tpl.objects.size());
    const ReportDataSet* master = findDataSet(dataSets, tpl.dataSet);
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
            values[i] = evaluate(bind(object, tpl.dataSet, dataSets), 0);
        } catch (const plat::Exception&) {
            values[i] = object.expression();
        }
    }
    return values;
}

} // namespace report
