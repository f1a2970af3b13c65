#pragma once
// The readout protocol of a fiscal memory: collects its data from the
// device's records and opens the protocol form, where the technician
// completes, stores and prints it.
//
// Called by the fiscal-memory viewer's readout-protocol command (after it
// has reset its filter, so the store's filtered list holds every record) and
// by the main window's empty-protocol command with neither device nor store.

class TDeviceInfo;
class TFM;

// The serviceman's values of "Serwisant.ini" are the protocol's starting
// values; the ones the protocol holds when the form closes (or when the walk
// fails) are written back. A record that cannot be read raises, and the form
// is not shown.
void GenerateProducerReport(const TDeviceInfo* deviceInfo, const TFM* fm);
