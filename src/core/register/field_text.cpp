/*
 * Reads one field of the table's current row as text, looking the field up by name with letter
 * case ignored.
 */
#include "core/register/field_text.h"

#include "core/register/mem_table.h"

namespace korekta::reg {

QString FieldText(const reg::TMemTable& table, const QString& name) {
    return table.FieldByName(name).AsString();
}

} // namespace korekta::reg
