#pragma once
// Sending the data behind a viewer as one zip attached to an e-mail: all data
// of its device, or only the records or documents checked in it. The zip is
// named after the device folder (the unique number) and holds "Device.Info",
// "FMData/…" and "PMData/…" under their paths relative to the device folder,
// compressed with Deflate; the opening of received data reads it back.

#include "app/ViewerHost.h"
#include "common/Exception.h"

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

class TFormStorage;

// The folder chosen for the zip is the device folder or lies inside it.
ORM_DECLARE_EXCEPTION(EAttachmentsFolderInsideDeviceFolder, Exception);

// The viewer's device folder (the parent of its storage folder) with a final
// "/"; empty without a viewer.
QString GetDeviceFolderOfViewer(const IViewerWindow* viewer);
// The checked items of the viewer; 0 without one.
int64_t GetCheckedItemCount(const IViewerWindow* viewer);

// The name a file below the device folder has in the zip: its path with the
// device folder removed from its front.
QString ZipEntryName(const QString& deviceFolder, const QString& fileName);

// Writes the zip of the selected data: "Device.Info", then the viewer's files.
void CreateDataZip(IViewerWindow& viewer, const QString& zipFileName);

// The whole command for a viewer (nothing without one): the folder for the
// zip is asked for (proposed from "EMailAttachmentsFolder", else the shared
// "Attachments" folder), the zip written and the mail prepared.
void SendViewerDataByEMail(IViewerWindow* viewer, bool selectedOnly, TFormStorage& storage);

// "Send all data": every viewer's storage files are released while the device
// folder is zipped and reopened afterwards, also after a failure.
void SendAllData(IViewerHost& host, TFormStorage& storage);
// "Send selected data": the storage files stay open.
void SendSelectedData(IViewerHost& host, TFormStorage& storage);
