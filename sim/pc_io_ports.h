// The PC's fixed I/O ports that the system drives directly: channel 0 of the
// programmable interval timer and the keyboard controller (for the A20 gate).
#pragma once

#include <cstdint>

namespace vornax::sim {

// Programmable interval timer (8253/8254 family).
inline constexpr uint16_t kPitChannel0Port = 0x40;   // channel 0 data: count low byte, then high byte
inline constexpr uint16_t kPitCommandPort = 0x43;    // mode and command register
inline constexpr uint8_t kPitLatchChannel0 = 0x00;   // channel bits 00, access bits 00: counter latch

// Keyboard controller (8042 family).
inline constexpr uint16_t kKbcDataPort = 0x60;          // data to the controller / its output port
inline constexpr uint16_t kKbcStatusPort = 0x64;        // status on read, command on write
inline constexpr uint8_t kKbcStatusInputFull = 0x02;    // input buffer full: not ready for a byte
inline constexpr uint8_t kKbcCmdWriteOutputPort = 0xD1; // the next data byte goes to the output port
inline constexpr uint8_t kKbcOutputPortA20On = 0xDF;    // output port with A20 gate (bit 1) and reset line high

}  // namespace vornax::sim
