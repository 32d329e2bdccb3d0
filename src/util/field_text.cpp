/*
 * Reads the named field of a table's current row as a string.
 */
#include "util/field_text.h"

#include "register/mem_table.h"

namespace korekta::util {

QString FieldText(const reg::TMemTable& table, const QString& name) {
    return table.FieldByName(name).AsString();
}

} // namespace korekta::util
