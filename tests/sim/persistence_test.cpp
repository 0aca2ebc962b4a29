// EEPROM contents that persist: a durable replace never leaves a temporary
// file behind, and every completed programming cycle is in the machine file
// (with its journal) as soon as it completes, with the rest of the file as
// loaded.
#include <gtest/gtest.h>

#include <filesystem>

#include "eeprom/microwire.h"
#include "eeprom/part_pacing.h"
#include "hw/wait_scheduler.h"
#include "pci/conf1_access.h"
#include "sim/default_machine.h"
#include "programs/vornax-sim/machine_file/durable_write.h"
#include "programs/vornax-sim/machine_file/eeprom_persistence.h"
#include "programs/vornax-sim/machine_file/machine_file.h"
#include "sim/sim_cli_process.h"
#include "tests/support/test_machine.h"

namespace vornax::sim {
namespace {

using test::TestMachine;

using test::ScratchDir;

constexpr uint32_t kCommandIoMemoryMaster = 0x00000007;

TEST(DurableWrite, ReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
  ScratchDir dir;
  const std::string file = dir / "m.json";
  write_file_durably(file, "first, and longer than the second\n");
  write_file_durably(file, "second\n");
  EXPECT_EQ(test::read_file(file), "second\n");
  EXPECT_FALSE(std::filesystem::exists(temporary_name(file)));
  EXPECT_THROW(write_file_durably(dir / "no-such-directory/m.json", "x"), SaveError);
}

// A machine whose second adapter's file lists only three words: the part
// holds 64, the rest erased.
MachineConfig short_listing() {
  MachineConfig m = default_machine();
  m.adapters[1].eeprom.words = {0x5A02, 0x003C, 0x0200};
  return m;
}

TEST(EepromPersistence, EachCompletedCycleIsInTheFileAtOnce) {
  ScratchDir dir;
  const std::string file = dir / "m.json";
  const MachineConfig loaded = short_listing();
  write_file_durably(file, machine_to_json_text(loaded));

  TestMachine t(loaded);
  EepromPersistence persistence(file, load_machine(file));
  persistence.attach(t.machine);
  EepromModel& part = *t.machine.adapter(1).eeprom;
  int cycles_seen = 0;
  // Watch the file from inside the part's own notification, after the save:
  // the cycle that just completed must already be there.
  part.set_on_cycle_complete([&](uint16_t address, uint16_t value) {
    persistence.on_cycle_complete(1, address, value);
    ++cycles_seen;
    const MachineConfig on_disk = load_machine_file(file);
    EXPECT_EQ(on_disk.adapters[1].eeprom.words.at(address), value) << "cycle " << cycles_seen;
  });

  Platform& p = t.platform();
  Conf1Access(p.ports, p.memory).write(0, 5, 0, 0x04, kCommandIoMemoryMaster);
  const uint32_t reg = t.machine.adapter(1).register_address;
  WaitScheduler scheduler(p.timer);
  PartPacing pacing(scheduler);
  const EepromDevice device{p, reg, 64, kFamilyAAccess, pacing};
  EXPECT_EQ(scheduler.run_alone(eeprom_write_word(device, 0x20, 0x1234)).status, EepromWriteStatus::kWritten);
  EXPECT_EQ(cycles_seen, 2);  // erase, then write
  EXPECT_EQ(persistence.cycles_saved(), 2u);

  // The end of the run folds the cycles into the file's own text.
  persistence.finish();
  MachineConfig expected = loaded;
  expected.adapters[1].eeprom.words.resize(64, 0xFFFF);
  expected.adapters[1].eeprom.words[0x20] = 0x1234;
  EXPECT_EQ(test::read_file(file), machine_to_json_text(expected));
  EXPECT_FALSE(std::filesystem::exists(journal_name(file)));
  EXPECT_EQ(t.machine.violations(), 0u);
}

}  // namespace
}  // namespace vornax::sim
