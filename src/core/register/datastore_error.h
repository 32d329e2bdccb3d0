#pragma once

#include "core/text/errors.h"

namespace korekta::reg {

// The layers that raise data store errors.
enum class ErrorLayer { Stan, DatS, Eval };

// A data store failure: "[DataStore][<layer>]-<code>. <message>".
class EDataStoreException : public Error {
public:
    EDataStoreException(ErrorLayer layer, int code, const QString& message);
};

// The reader's and the store's errors with their texts filled in.
namespace dserr {
EDataStoreException cannotReadObject(const QString& name);                                    // 712
EDataStoreException cannotReadRawData(const QString& name);                                   // 713
EDataStoreException classNotRegistered(const QString& name);                                  // 715
EDataStoreException invalidInterval(const QString& text);                                     // 718
EDataStoreException nameDuplicated(const QString& name);                                      // 1
EDataStoreException columnTypeUnknown(const QString& name);                                   // 3
EDataStoreException columnOverflow(const QString& name, qsizetype length, qsizetype maximum); // 32
EDataStoreException columnNotFound(const QString& name);                                      // 100
} // namespace dserr

// The system's ordinary conversion errors.
ConvertError notAnInteger(const QString& text);
ConvertError notAFloat(const QString& text);
ConvertError notAGuid(const QString& text);
ConvertError invalidDateEncode();
ConvertError invalidTimeEncode();

} // namespace korekta::reg
