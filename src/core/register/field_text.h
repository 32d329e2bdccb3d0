#pragma once

#include <QString>

namespace korekta::reg {

class TMemTable;

// The current row's value of the named field as text.
QString FieldText(const TMemTable& table, const QString& name);

} // namespace korekta::reg
