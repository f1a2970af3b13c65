#pragma once
// A protected-memory viewer as the document checks see it, over a real store
// in a folder of the test's: the list switches go through the store's filter
// and marks, every other request is recorded. Header-only: it needs the
// viewers library, which only the viewers' and higher tests link.

#include "protected_memory/PM.h"
#include "protected_memory/PMFilter.h"
#include "protected_memory/PMViewerParameters.h"
#include "viewers/PMCheckHost.h"

#include <QString>
#include <vector>

class TPMCheckHostStub : public IPMCheckHost {
public:
    TPMCheckHostStub(TPMStorageType Type, const QString& Folder) : PM(Type, Folder), Folder(Folder + u'/')
    {
        if (Type == TPMStorageType::IndexAndData)
            PM.LoadIndex();
    }

    // Stores a document (DocumentType: the type bit) and lists every document.
    void Add(int64_t JPKId, TDateTime When, int32_t DocumentType, const QByteArray& JPK, const QByteArray& JWS = {},
             const QByteArray& PRN = {}, const QByteArray& MTD = {})
    {
        PM.Append(JPKId, When, DocumentType, JPK, JWS, PRN, MTD, false);
        TPMFilter::Filter(PM, TProtectedMemoryViewerParameters());
    }

    TPM& Store() override { return PM; }
    QString StorageFolder() const override { return Folder; }
    QString CertificatesFolder() const override { return Certificates; }
    TDeviceInfo* DeviceInfo() override { return Info; }
    int LineCharCount() const override { return Lines; }

    void ShowAllDocuments() override
    {
        ++ShowAllCalls;
        TPMFilter::Filter(PM, TProtectedMemoryViewerParameters());
        Selected = PM.GetFilteredIndexCount() > 0 ? 0 : -1;
    }
    void SetAllChecked(bool Value) override
    {
        if (Value)
            TPMFilter::CheckAll(PM);
        else
            TPMFilter::UncheckAll(PM);
    }
    bool GetDocumentChecked(int64_t DocumentIndex) override { return TPMFilter::GetChecked(PM, DocumentIndex); }
    void SetDocumentChecked(int64_t DocumentIndex, bool Value) override
    {
        TPMFilter::SetChecked(PM, DocumentIndex, Value);
    }
    void ShowCheckedDocumentsOnly() override
    {
        ++ShowCheckedOnlyCalls;
        for (int64_t i = PM.GetFilteredIndexCount() - 1; i >= 0; --i)
            if (!TPMFilter::GetChecked(PM, i))
                TPMFilter::DeleteFilteredItem(PM, i);
        Selected = PM.GetFilteredIndexCount() > 0 ? 0 : -1;
    }
    int64_t SelectedDocument() const override { return Selected; }
    void SelectDocument(int64_t DocumentIndex) override
    {
        Selected = DocumentIndex;
        Selections.push_back(DocumentIndex);
    }
    void FocusDocumentList() override { ++Focused; }
    void Repaint() override { ++Repaints; }
    void SetOtherWindowsEnabled(bool Enabled) override { OtherWindowsEnabled.push_back(Enabled); }

    // JPK ids of the listed documents, in list order.
    std::vector<int64_t> ListedIds() const
    {
        std::vector<int64_t> ids;
        for (int64_t i = 0; i < PM.GetFilteredIndexCount(); ++i)
            ids.push_back(PM.GetJPKId(i));
        return ids;
    }
    // JPK ids of the marked listed documents.
    std::vector<int64_t> MarkedIds() const
    {
        std::vector<int64_t> ids;
        for (int64_t i = 0; i < PM.GetFilteredIndexCount(); ++i)
            if (TPMFilter::GetChecked(PM, i))
                ids.push_back(PM.GetJPKId(i));
        return ids;
    }

    TPM PM;
    QString Folder;
    QString Certificates;
    TDeviceInfo* Info = nullptr;
    int Lines = 54;
    int64_t Selected = -1;
    std::vector<int64_t> Selections;
    int ShowAllCalls = 0;
    int ShowCheckedOnlyCalls = 0;
    int Focused = 0;
    int Repaints = 0;
    std::vector<bool> OtherWindowsEnabled;
};
