#pragma once

#include "reporttemplate.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace report {

// The template file: UTF-8 XML with a format version, lengths in mm.
//
//   <LabelTemplate version="1">
//     <Page paper="Custom" width="40" height="30" orientation="portrait"
//           marginLeft="0" marginTop="0" marginRight="0" marginBottom="0"/>
//     <Labels width="40" height="30" across="1" down="1" gapX="0" gapY="0"
//             dataSet="条码打印"/>
//     <Text name="名称" x="1" y="1" width="38" height="7" ...>[条码打印."名称"]</Text>
//     <Barcode name="条码" ... symbology="Code128" showText="true">...</Barcode>
//     <Line .../> <Rect .../>
//   </LabelTemplate>
inline constexpr int kTemplateVersion = 1;

QByteArray templateToXml(const ReportTemplate& tpl);
// Reads a template; anything that is not a template of ours, or is damaged,
// raises plat::Exception naming source (the file) and the place.
ReportTemplate templateFromXml(const QByteArray& xml, const QString& source);

// Objects alone in the same form (what the designer copies and pastes);
// templateFromXml reads them back as a template holding just these objects.
QByteArray objectsToXml(const QList<const ReportObject*>& objects);

ReportTemplate loadTemplate(const QString& path);
// Replaces the file in one step; on failure the old file stays as it was.
void saveTemplate(const ReportTemplate& tpl, const QString& path);

} // namespace report
