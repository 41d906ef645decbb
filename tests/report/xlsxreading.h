#pragma once

// Reads the cells of the first sheet of an .xlsx file (unzip + the sheet's
// XML), as a spreadsheet program would show their texts: shared or inline.
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace reporttesting {

inline QByteArray unzipMember(const QString& xlsx, const QString& member) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, member});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput();
}

// Cell texts by reference ("A1" -> "名称").
inline QMap<QString, QString> xlsxCells(const QString& xlsx) {
    QStringList shared;
    QXmlStreamReader strings(unzipMember(xlsx, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd()) {
        if (strings.readNext() == QXmlStreamReader::StartElement &&
            strings.name() == QLatin1String("t")) {
            shared << strings.readElementText();
        }
    }
    QMap<QString, QString> cells;
    QXmlStreamReader sheet(unzipMember(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    QString type;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement()) {
            continue;
        }
        if (sheet.name() == QLatin1String("c")) {
            ref = sheet.attributes().value(QStringLiteral("r")).toString();
            type = sheet.attributes().value(QStringLiteral("t")).toString();
        } else if (sheet.name() == QLatin1String("v")) {
            const QString v = sheet.readElementText();
            cells[ref] = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
        } else if (sheet.name() == QLatin1String("t") && type == QLatin1String("inlineStr")) {
            cells[ref] = sheet.readElementText();
        }
    }
    return cells;
}

} // namespace reporttesting
