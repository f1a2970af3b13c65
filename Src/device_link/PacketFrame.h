#pragma once
// The bytes of the printer protocol's framing: a packet starts with ESC "P"
// and ends with ESC "\"; the status queries are single DLE and ENQ bytes.

#include <QByteArray>

namespace PacketFrame {
inline const QByteArray Start("\x1bP", 2);
inline const QByteArray End("\x1b\\", 2);
constexpr char DLE = 16;
constexpr char ENQ = 5;
} // namespace PacketFrame
