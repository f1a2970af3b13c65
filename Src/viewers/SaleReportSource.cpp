/*
 * Passes each call of the report source straight to the same-named method of the referenced
 * document store, with the same position in its filtered list; nothing is kept here, so every call
 * reaches the store.
 */
#include "viewers/SaleReportSource.h"

#include "common/Json.h"
#include "protected_memory/PM.h"

int64_t TPMSaleReportSource::GetFilteredIndexCount() const { return FPM.GetFilteredIndexCount(); }
TPMDocumentType TPMSaleReportSource::GetDocumentType(int64_t i) const { return FPM.GetDocumentType(i); }
std::unique_ptr<TJSONValue> TPMSaleReportSource::LoadJPKObject(int64_t i) const { return FPM.LoadJPKObject(i); }
bool TPMSaleReportSource::JWSExists(int64_t i) const { return FPM.JWSExists(i); }
bool TPMSaleReportSource::MTDExists(int64_t i) const { return FPM.MTDExists(i); }
void TPMSaleReportSource::LoadMTD(int64_t i, QStringList& Strings) const { FPM.LoadMTD(i, Strings); }
bool TPMSaleReportSource::PRNExists(int64_t i) const { return FPM.PRNExists(i); }
void TPMSaleReportSource::LoadPRN(int64_t i, QByteArray& Bytes) const { FPM.LoadPRN(i, Bytes); }
