#pragma once
// Installs the main window's empty readout-protocol command: the protocol
// form with neither device nor records, to be filled in by hand.

void InstallProducerReport();
