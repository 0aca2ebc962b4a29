// RunOptions: what the command line asked for, filled once by the parser, and
// the directory its file names are resolved in.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "files/board_record.h"
#include "files/image_parse.h"
#include "files/work_dir.h"
#include "pci/adapter_ids.h"

namespace vornax {

inline constexpr int kAdapterSlots = 8;

struct RunOptions {
  // File names and the MAC text are kept whole, whatever their length.
  std::string image_path;
  std::string address_arg;
  WorkDir directory;  // RunSettings::directory
  BoardRecorder* recorder = nullptr;     // RunSettings::recorder
  std::string verify_path;               // RunSettings::verify_image
  const EepromImage* verify = nullptr;   // its words, once read
  uint16_t mac_given = 0;
  std::array<uint16_t, kAdapterSlots> selected{};
  // Slots named with "-NIC=" (not only by "-ALL"): one the run cannot work on is reported.
  std::array<uint8_t, kAdapterSlots> named{};
  uint32_t selected_device_id = kDefaultDeviceId;
  uint32_t override_id = 0;
  // The word number of "-RW", "-WW", "-CB" and "-SB": never negative (the
  // command line refuses that), and checked against the EEPROM size of every
  // adapter worked on before any is; beyond 32 bits it reads 0xFFFFFFFF.
  uint32_t word_offset = 0;
  std::string word_option;   // the option that gave it ("-RW"), for messages
  std::string word_operand;  // and its operand as typed
  uint16_t word_value = 0;
  uint16_t bit_mask = 0;

  uint8_t image_and_address = 0;
  uint8_t read_word = 0;
  uint8_t write_word = 0;
  uint8_t clear_bits = 0;
  uint8_t set_bits = 0;
  uint8_t dump = 0;
  uint8_t boot_disable = 0;
  uint8_t boot_enable = 0;
  uint8_t wol_disable = 0;
  uint8_t wol_enable = 0;
  uint8_t address_only = 0;
  uint8_t image_only = 0;
  uint8_t no_checksum = 0;
};

}  // namespace vornax
