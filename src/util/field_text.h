#pragma once

#include <QString>

namespace korekta::reg {
class TMemTable;
}

namespace korekta::util {

// The current row's value of the named field as text.
QString FieldText(const reg::TMemTable& table, const QString& name);

} // namespace korekta::util
