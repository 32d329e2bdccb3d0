/*
 * Builds the data store's error objects. Each factory in dserr pairs a layer and a numeric code
 * with a message and passes them to the EDataStoreException constructor, which assembles the final
 * text and hands the code on to Error. The conversion error factories below carry only a message.
 * Callers throw the returned objects themselves.
 */
#include "core/register/datastore_error.h"

namespace korekta::reg {
namespace {

// Maps a layer to its bracketed tag. Eval leaves the switch and reaches the final return, so it
// gets the combined tag.
QString layerName(ErrorLayer layer) {
    switch (layer) {
    case ErrorLayer::Stan:
        return QStringLiteral("[Stan]");
    case ErrorLayer::DatS:
        return QStringLiteral("[DatS]");
    case ErrorLayer::Eval:
        break;
    }
    // Expression errors come from the expression evaluator below the reader.
    return QStringLiteral("[Stan][Eval]");
}

} // namespace

// Example: layer Stan, code 712 and message "Cannot read [X] object" give "[DataStore][Stan]-712.
// Cannot read [X] object". The same code is also passed to Error as its second argument.
EDataStoreException::EDataStoreException(ErrorLayer layer, int code, const QString& message)
    : Error(QStringLiteral("[DataStore]%1-%2. %3").arg(layerName(layer), QString::number(code), message), code) {}

namespace dserr {

EDataStoreException cannotReadObject(const QString& name) {
    return {ErrorLayer::Stan, 712, QStringLiteral("Cannot read [%1] object").arg(name)};
}
EDataStoreException cannotReadRawData(const QString& name) {
    return {ErrorLayer::Stan, 713, QStringLiteral("Cannot read RAW data of [%1] object").arg(name)};
}
EDataStoreException classNotRegistered(const QString& name) {
    return {ErrorLayer::Stan, 715, QStringLiteral("Class [%1] is not registered").arg(name)};
}
EDataStoreException invalidInterval(const QString& text) {
    return {ErrorLayer::Stan, 718, QStringLiteral("Invalid date interval format [%1]").arg(text)};
}
EDataStoreException nameDuplicated(const QString& name) {
    return {ErrorLayer::DatS, 1, QStringLiteral("Name [%1] is duplicated in the list").arg(name)};
}
EDataStoreException columnTypeUnknown(const QString& name) {
    return {ErrorLayer::DatS, 3, QStringLiteral("Column [%1] type is unknown or undefined").arg(name)};
}
// Both lengths are written as decimal numbers. For name "ip", length 12 and maximum 10, the
// message ends "Value length - [12], column maximum length - [10]".
EDataStoreException columnOverflow(const QString& name, qsizetype length, qsizetype maximum) {
    return {ErrorLayer::DatS, 32,
            QStringLiteral("Variable length column [%1] overflow. Value length - [%2], column maximum length - [%3]")
                .arg(name, QString::number(length), QString::number(maximum))};
}
// Raised from the Eval layer, so the text begins "[DataStore][Stan][Eval]-100." rather than
// "[DataStore][Stan]-100.".
EDataStoreException columnNotFound(const QString& name) {
    return {ErrorLayer::Eval, 100, QStringLiteral("Column or function [%1] is not found").arg(name)};
}

} // namespace dserr

ConvertError notAnInteger(const QString& text) {
    return ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}
ConvertError notAFloat(const QString& text) {
    return ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}
ConvertError notAGuid(const QString& text) {
    return ConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(text));
}
ConvertError invalidDateEncode() {
    return ConvertError(QStringLiteral("Invalid argument to date encode"));
}
ConvertError invalidTimeEncode() {
    return ConvertError(QStringLiteral("Invalid argument to time encode"));
}

} // namespace korekta::reg
