#pragma once

#include "core/register/datastore.h"
#include "core/register/xml_storage.h"
#include "core/text/errors.h"

#include <QString>
#include <gtest/gtest.h>

namespace korekta::test {

// A register document of one table "T" with the given column elements,
// row elements and table attributes, in format `version`.
inline QByteArray registerDocument(const QString& columns, const QString& rows, const QString& tableAttributes = {},
                                   int version = 15, const QString& managerAttributes = {}) {
    const QString rowList = version <= 9 ? QStringLiteral("TableRowList") : QStringLiteral("RowList");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<FDBS Version=\"%1\"><Manager %6><TableList>"
                          "<Table Name=\"T\" %2><ColumnList>%3</ColumnList><ConstraintList/><ViewList/>"
                          "<%5>%4</%5></Table></TableList><RelationList/></Manager></FDBS>")
        .arg(QString::number(version), tableAttributes, columns, rows, rowList, managerAttributes)
        .toUtf8();
}

inline QString column(const QString& name, const QString& type, int size = 0, const QString& extra = {}) {
    return QStringLiteral("<Column Name=\"%1\" DataType=\"%2\" Size=\"%3\" %4/>")
        .arg(name, type, QString::number(size), extra);
}

inline reg::TDatSManager loadDocument(const QByteArray& document) {
    reg::TDatSManager store;
    reg::TXMLStorage::LoadFromBytes(document, QStringLiteral("test.xml"), store);
    return store;
}

// The message of the error that loading `document` raises; empty when it loads.
inline QString loadError(const QByteArray& document) {
    try {
        loadDocument(document);
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}

// The visible value of column `col` in row `row` of the first table.
inline reg::Value visibleValue(const reg::TDatSManager& store, std::size_t row, std::size_t col) {
    const reg::RowVersion* v = store.tables.at(0)->rows.at(row).visibleVersion();
    return v == nullptr ? reg::Value{} : v->at(col);
}

} // namespace korekta::test
