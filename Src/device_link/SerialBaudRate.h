#pragma once
// Line rates of a serial port as a number of baud, also the rates the plain
// terminal interface has no constant for (set through the kernel's "other
// rate" form).

// Sets the input and output rate of an open terminal; false with errno set
// when the driver refuses it.
bool SetSerialBaudRate(int Descriptor, int Baud);
// The output rate of an open terminal in baud; -1 when it cannot be read.
int GetSerialBaudRate(int Descriptor);
