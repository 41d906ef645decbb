#include "reporttemplate.h"

#include <array>

namespace report {
namespace {

struct NamedPaper {
    const char* name;
    QPageSize::PageSizeId id;
};

constexpr std::array kPapers{
    NamedPaper{"A4", QPageSize::A4},         NamedPaper{"A5", QPageSize::A5},
    NamedPaper{"A6", QPageSize::A6},         NamedPaper{"B5", QPageSize::B5},
    NamedPaper{"Letter", QPageSize::Letter}, NamedPaper{"Legal", QPageSize::Legal},
};

} // namespace

QSizeF PageSettings::pageSize() const {
    return orientation == QPageLayout::Landscape ? QSizeF(paperHeight, paperWidth)
                                                 : QSizeF(paperWidth, paperHeight);
}

QPageSize PageSettings::qPageSize() const {
    for (const NamedPaper& p : kPapers) {
        if (paper == QLatin1String(p.name)) {
            return QPageSize(p.id);
        }
    }
    return QPageSize(QSizeF(paperWidth, paperHeight), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
}

bool PageSettings::applyPaperName(const QString& name) {
    for (const NamedPaper& p : kPapers) {
        if (name == QLatin1String(p.name)) {
            const QSizeF size = QPageSize(p.id).size(QPageSize::Millimeter);
            paper = name;
            paperWidth = size.width();
            paperHeight = size.height();
            return true;
        }
    }
    if (name == QLatin1String("Custom")) {
        paper = name;
        return true;
    }
    return false;
}

QStringList PageSettings::paperNames() {
    QStringList names;
    for (const NamedPaper& p : kPapers) {
        names << QLatin1String(p.name);
    }
    names << QStringLiteral("Custom");
    return names;
}

ReportTemplate::ReportTemplate(const ReportTemplate& other)
    : page(other.page)
    , labels(other.labels)
    , dataSet(other.dataSet) {
    objects.reserve(other.objects.size());
    for (const auto& object : other.objects) {
        objects.push_back(object->clone());
    }
}

ReportTemplate& ReportTemplate::operator=(const ReportTemplate& other) {
    if (this != &other) {
        ReportTemplate copy(other);
        *this = std::move(copy);
    }
    return *this;
}

QRectF ReportTemplate::labelRect(int cell) const {
    const int column = cell % labels.across;
    const int row = cell / labels.across;
    return QRectF(page.marginLeft + column * (labels.labelWidth + labels.gapX),
                  page.marginTop + row * (labels.labelHeight + labels.gapY), labels.labelWidth,
                  labels.labelHeight);
}

int ReportTemplate::indexOf(const QString& objectName) const {
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->name.compare(objectName, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString ReportTemplate::uniqueObjectName(const QString& prefix) const {
    return ObjectNamer(*this).take(prefix);
}

ObjectNamer::ObjectNamer(const ReportTemplate& tpl) {
    m_taken.reserve(static_cast<qsizetype>(tpl.objects.size()));
    for (const auto& object : tpl.objects) {
        if (!object->name.isEmpty()) {
            m_taken.insert(object->name.toCaseFolded());
        }
    }
}

QString ObjectNamer::take(const QString& prefix) {
    int& counter = m_counters[prefix];
    for (;;) {
        const QString name = prefix + QString::number(++counter);
        const QString key = name.toCaseFolded();
        if (!m_taken.contains(key)) {
            m_taken.insert(key);
            return name;
        }
    }
}

} // namespace report
