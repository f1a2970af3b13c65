#pragma once
// Searches in JPK documents and their indented text form.

#include "common/Exception.h"
#include "common/Json.h"
#include "common/UnitText.h"

#include <QString>
#include <span>

ORM_DECLARE_EXCEPTION(ECanNotParseJSONObject, Exception);

extern TUnitText rstrCanNotParseJSONObject;

// First object stored under `key` below `obj` (through chains of objects only),
// depth first in document order; null when there is none.
const TJSONValue* FindJSONObject(const TJSONValue& obj, const QString& key);
// First array stored under `key` below `obj`, also inside array elements.
const TJSONValue* FindJSONArray(const TJSONValue& obj, const QString& key);
const TJSONValue* FindJSONArrayInArray(const TJSONValue& arr, const QString& key);
// For each of `keys` (UTF-8) the array FindJSONArray finds, all in one pass:
// found[k] for keys[k], null when there is none. `found` is as long as `keys`.
void FindJSONArrays(const TJSONValue& obj, std::span<const QByteArray> keys, std::span<const TJSONValue*> found);

// Indented text, two blanks a level, CR LF after every line. `level` is the
// level of the enclosing element and is the same again on return.
QString JSONObjectToText(const TJSONValue& obj, int& level);
QString JSONArrayToText(const TJSONValue& arr, int& level);

// Parses a JSON object and returns its indented text; raises
// ECanNotParseJSONObject for text that is not a JSON object.
QString FormatJSONText(const QString& text);
