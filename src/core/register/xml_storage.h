#pragma once

// TXMLStorage: reads a dataset XML file into a data store.

#include "core/register/datastore.h"

#include <QString>

namespace korekta::reg {

// What a load reads; the register table reads all three.
struct StoreItems {
    bool metaData = true;
    bool data = true;
    bool delta = true;
};

class TXMLStorage {
public:
    // Reads the file at `path` (a Windows path, used as it stands apart from
    // the platform's path mapping) into `store`, which is emptied first. On
    // failure raises the format's error; `store` then holds what was read.
    static void LoadFromFile(const QString& path, TDatSManager& store, StoreItems items = {});

    // The same from a document in memory; `sourceName` names it in errors.
    static void LoadFromBytes(QByteArrayView document, const QString& sourceName, TDatSManager& store,
                              StoreItems items = {});
};

} // namespace korekta::reg
