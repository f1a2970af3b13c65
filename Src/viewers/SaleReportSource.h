#pragma once
// What the sale reports read from the viewer that runs them: the documents of
// its filtered list, addressed by their position in that list. The viewer
// hands over its document store (TPMSaleReportSource); tests and benchmarks
// may give the documents from memory.

#include "protected_memory/PMInfo.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <memory>

class TJSONValue;
class TPM;

class ISaleReportSource {
public:
    virtual ~ISaleReportSource() = default;
    virtual int64_t GetFilteredIndexCount() const = 0;
    virtual TPMDocumentType GetDocumentType(int64_t IndexOfItem) const = 0;
    // The first line of the JPK as a JSON object; raises ECanNotParseJSONObject.
    virtual std::unique_ptr<TJSONValue> LoadJPKObject(int64_t IndexOfItem) const = 0;
    // The document is an e-receipt: its JPK is the payload of its JWS.
    virtual bool JWSExists(int64_t IndexOfItem) const = 0;
    virtual bool MTDExists(int64_t IndexOfItem) const = 0;
    virtual void LoadMTD(int64_t IndexOfItem, QStringList& Strings) const = 0;
    virtual bool PRNExists(int64_t IndexOfItem) const = 0;
    // The printout records as they are stored.
    virtual void LoadPRN(int64_t IndexOfItem, QByteArray& Bytes) const = 0;
};

// The filtered list of a document store.
class TPMSaleReportSource : public ISaleReportSource {
public:
    explicit TPMSaleReportSource(const TPM& PM) : FPM(PM) {}
    int64_t GetFilteredIndexCount() const override;
    TPMDocumentType GetDocumentType(int64_t IndexOfItem) const override;
    std::unique_ptr<TJSONValue> LoadJPKObject(int64_t IndexOfItem) const override;
    bool JWSExists(int64_t IndexOfItem) const override;
    bool MTDExists(int64_t IndexOfItem) const override;
    void LoadMTD(int64_t IndexOfItem, QStringList& Strings) const override;
    bool PRNExists(int64_t IndexOfItem) const override;
    void LoadPRN(int64_t IndexOfItem, QByteArray& Bytes) const override;

private:
    const TPM& FPM;
};
