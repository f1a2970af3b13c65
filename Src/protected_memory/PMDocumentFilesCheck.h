#pragma once
// The check and repair of the documents a protected-memory folder keeps one
// file per document (PMStoreCheck.h): "00000123 2023-05-04 12·30·00,000.PR",
// as TPMInfo::MakePMDocFileName names it, with its ".JWS", ".PRINTOUT" and
// ".METADATA" beside it. A document is whole when its own file is there and
// every part present is a regular file of more than 0 bytes (the store writes
// no empty file), and a text part (its own file, ".JWS", ".METADATA") whose
// status changed since the scope's time does not end with a NUL byte. A link
// named like a document is none; a link as a part makes the document not
// whole. Files not named so are left alone.

#include "protected_memory/PMFolderEntries.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

class TPMDocumentFilesCheck {
public:
    // Looks at Entries of the open Folder: their status, and the last byte of
    // a text part changed at or after ChangedSinceNs (-1: any). 0, or the
    // system's error number.
    int Check(int Folder, const std::vector<TPMFolderEntry>& Entries, int64_t ChangedSinceNs);
    // The JPK ids of the documents held whole, and of those whose own file is
    // there with a part not whole.
    void Ids(QSet<int64_t>& Whole, QSet<int64_t>& NotWhole) const;
    // Removes the own file of each document not whole and every part of it
    // that is empty or cut (whole parts and links stay); the documents it
    // took files of. A removal that fails is passed over, its reason kept in
    // Failure (the first one). The folder is not synced.
    int64_t Repair(int Folder, QString& Failure) const;

private:
    enum TPart { Own, JWS, PRN, MTD, PartCount };
    struct TDocument {
        int64_t Id = 0;
        const TPMFolderEntry* Parts[PartCount] = {};
        bool Cut[PartCount] = {}; // empty, cut, or no regular file
        bool Whole() const;
    };
    // By the own file's name.
    std::map<QString, TDocument> FDocuments;
};
