#pragma once
// The one check every name from outside (device answers, "Device.Info",
// card files, zip entries, JPK fields, file names) passes before it becomes a
// single component of a path: not empty, no "/", "\", NUL or control
// characters, not "." or "..", at most 255 bytes in UTF-8.

#include <QString>

bool IsSafePathComponent(const QString& name);
