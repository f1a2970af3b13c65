// Kept apart from every file that includes <termios.h>: the kernel's termios2
// definitions clash with the C library's.
#include "device_link/SerialBaudRate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool SetSerialBaudRate(int Descriptor, int Baud)
{
    struct termios2 tio{};
    if (ioctl(Descriptor, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(Baud);
    tio.c_ospeed = static_cast<speed_t>(Baud);
    return ioctl(Descriptor, TCSETS2, &tio) == 0;
}

int GetSerialBaudRate(int Descriptor)
{
    struct termios2 tio{};
    if (ioctl(Descriptor, TCGETS2, &tio) != 0)
        return -1;
    return static_cast<int>(tio.c_ospeed);
}
