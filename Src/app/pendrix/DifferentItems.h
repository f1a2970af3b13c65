#pragma once
// "uniqueItems": whether the items of an array are all different, by the
// equality of ValueEquality.h, in time in proportion to their size.
//
// Memory: at most 14 bytes for each different item seen (a table of five
// bytes a slot, at most three quarters and at least three eighths full);
// an array of one item repeated takes nothing, whatever its length.

#include "JsonDocument.h"
#include "ValueEquality.h"

bool AllDifferent(const TJsonElement& Array, TValueEquality& Equality);
