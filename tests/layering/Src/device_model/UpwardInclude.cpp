// Planted for the layering check: the fiscal-memory model reaching up into
// the protected-memory model.
#include "device_model/FMRecordStore.h"
#include "protected_memory/PM.h"
