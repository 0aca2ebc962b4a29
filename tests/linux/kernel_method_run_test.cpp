// The utility through the kernel PCI method, end to end, on the simulated PC's
// functions behind a fake kernel: the screen, the exit code, the files and the
// EEPROMs equal a direct run on the same machine; command registers are left
// as found; a bound driver is refused, or unbound and bound again; a BAR
// without an address is refused before any access; an adapter on a sparse bus
// number is listed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/sim_run.h"
#include "linux/kernel_run.h"

namespace vornax::test {
namespace {

// Produces 256 four-digit hex words, 2000 to 20FF, eight to a line. As no two words are alike, a
// word stored at the wrong EEPROM address shows up in the comparison.
std::string image_text() {
  std::string text = "; batch image\r\n";
  // The longest piece is four digits, CR, LF and the terminating zero, 7 bytes in all.
  char word[8];
  for (int k = 0; k < 256; ++k) {
    // The line ends after k = 7, 15 and so on up to 255, so the last word also closes its line.
    std::snprintf(word, sizeof word, "%04X%s", 0x2000 + k, k % 8 == 7 ? "\r\n" : " ");
    text += word;
  }
  return text;
}

// Both directories get the same files even when a case does not use them, because the test later
// compares the complete directory contents.
void put_inputs(const ScratchDir& dir) {
  dir.write("image.txt", image_text());
  dir.write("addresses.txt", "02AABBCCDD01\n02AABBCCDD02\n");
}

// Expected results are not part of a row: they are taken from the direct run, so a new command
// needs only a name and its arguments.
struct SameRunCase {
  const char* name;
  std::vector<std::string> args;
};

class KernelMethodRun : public ::testing::TestWithParam<SameRunCase> {};

TEST_P(KernelMethodRun, MatchesTheDirectRunAndLeavesCommandRegistersAsFound) {
  const sim::MachineConfig bench = sample_bench();
  // Each run has its own directory. In a shared one, files written by the direct run would be
  // input to the second run, and the comparison of the two would say nothing.
  ScratchDir direct_dir;
  put_inputs(direct_dir);
  SimRun direct(direct_dir, bench);
  const int direct_code = direct.run(GetParam().args);
  ScratchDir dir;
  put_inputs(dir);
  KernelRun kernel(bench, dir.work_dir());
  // A refused kernel run returns a code without printing its reason on the simulated screen, so
  // the refusal text is added to the failure message.
  EXPECT_EQ(kernel.run(GetParam().args), direct_code) << kernel.refusal_text;
  EXPECT_EQ(kernel.output(), direct.output());
  EXPECT_EQ(dir.files(), direct_dir.files());
  // The loop takes in adapters the command did not select, so a write that reached a neighbour's
  // EEPROM is noticed too. The command register is held against the configured value, not against
  // what the direct run left.
  for (size_t i = 0; i < bench.adapters.size(); ++i) {
    EXPECT_EQ(kernel.t.machine.adapter(i).eeprom->words(), direct.eeprom(i).words()) << "adapter " << i + 1;
    EXPECT_EQ(kernel.command(i), bench.adapters[i].pci.command) << "adapter " << i + 1;
  }
  // Equal results alone would not show which way the registers were reached. Accesses through the
  // resource files together with no ioperm request prove that the kernel method did the work, for
  // the plain listing as well.
  EXPECT_GT(kernel.sys.resource_accesses, 0u);
  EXPECT_TRUE(kernel.sys.ioperm_calls.empty());
  // The counts are unsigned, so a sum of zero means that neither an I/O nor a memory access went
  // to an address no device answers.
  EXPECT_EQ(kernel.t.machine.bus().undecoded_io() + kernel.t.machine.bus().undecoded_mem(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, KernelMethodRun,
    ::testing::Values(SameRunCase{"Listing", {}}, SameRunCase{"ReadWord", {"-nic=1", "-rw", "0x0A"}},
                      SameRunCase{"WriteWord", {"-nic=1", "-ww", "0x20", "0xBEEF"}},
                      SameRunCase{"ClearAndSetBits", {"-nic=2", "-cb", "0x0A", "0x0020", "-sb", "10", "0x0800"}},
                      SameRunCase{"FamilyBWord", {"-device=2F21", "-nic=3", "-ww", "5", "0x1234"}},
                      SameRunCase{"ImageAndAddress", {"image.txt", "addresses.txt", "-nic=1"}},
                      SameRunCase{"MacOption", {"-nic=2", "-mac=020000C0FFEE"}},
                      SameRunCase{"DumpAll", {"-all", "-dump"}},
                      SameRunCase{"DumpFamilyB", {"-device=2F21", "-nic=3", "-dump"}},
                      SameRunCase{"BootRomOff", {"-all", "-bd"}}),
    [](const ::testing::TestParamInfo<SameRunCase>& info) { return std::string(info.param.name); });

TEST(KernelMethodDriver, BoundAdapterIsRefusedBeforeAnyAccess) {
  KernelRun kernel(sample_bench());
  kernel.sys.bind(kFirstAdapter, "nicdrv", "eth0");

  EXPECT_EQ(kernel.run({"-nic=1", "-ww", "0x20", "0xBEEF"}), 12);
  EXPECT_EQ(kernel.refusal_text,
            "ERROR: Access to adapter 0000:00:03.0 refused (driver: nicdrv is bound, network interface eth0). The "
            "driver owns the adapter: it would drive the EEPROM register along with this tool, and would go on using "
            "the old MAC address. Unbind it (echo 0000:00:03.0 > /sys/bus/pci/drivers/nicdrv/unbind), or run vornax "
            "with --unbind, which unbinds it for the run and binds it again afterwards.\n");
  // The refusal has to come before the first register access and before the command register is
  // changed. The last two checks add that no driver file was written and the driver kept its
  // adapter.
  EXPECT_EQ(kernel.sys.resource_accesses, 0u);
  EXPECT_EQ(kernel.command(0), kernel.config.adapters[0].pci.command);
  EXPECT_TRUE(kernel.sys.written.empty());
  EXPECT_TRUE(kernel.sys.bound(kFirstAdapter));
}

TEST(KernelMethodDriver, UnbindRunsAndBindsTheDriverAgain) {
  KernelRun kernel(sample_bench());
  kernel.sys.bind(kFirstAdapter, "nicdrv", "eth0");

  EXPECT_EQ(kernel.run({"-nic=1", "-ww", "0x20", "0xBEEF"}, /*unbind=*/true), 0) << kernel.refusal_text;
  // The new word proves that the utility really ran between the unbinding and the binding.
  EXPECT_EQ(kernel.t.machine.adapter(0).eeprom->words()[0x20], 0xBEEF);
  using Write = std::pair<std::string, std::string>;
  // The list is compared whole and in order: one unbind, then one bind, for the same function.
  // Writes of the record do not appear here but in events.
  EXPECT_EQ(kernel.sys.written, (std::vector<Write>{{"/sys/bus/pci/drivers/nicdrv/unbind", "0000:00:03.0"},
                                                    {"/sys/bus/pci/drivers/nicdrv/bind", "0000:00:03.0"}}));
  EXPECT_TRUE(kernel.sys.bound(kFirstAdapter));
  EXPECT_EQ(kernel.sys.stderr_text,
            "vornax: 0000:00:03.0: unbound driver nicdrv (network interface eth0) for this run\n"
            "vornax: 0000:00:03.0: driver nicdrv bound again\n");
  EXPECT_EQ(kernel.output().find("nicdrv"), std::string::npos);  // notes never reach standard output
  // The record in /run names the function before the unbinding, gains the
  // command register and the EEPROM register before they are used, and goes
  // once the driver is bound again, with the part deselected and the command
  // register as the run found it.
  const std::string record = "/run/vornax/unbound-4242-777000";
  // Record writes and driver changes share this one list, which is what makes their relative order
  // testable. The first write must stand before the unbind: a run killed between the two would
  // otherwise leave a driver unbound with nothing to say so.
  EXPECT_EQ(kernel.sys.events,
            (std::vector<std::string>{"write " + record, "unbind 0000:00:03.0 nicdrv", "write " + record,
                                      "write " + record,
                                      "bind 0000:00:03.0 nicdrv select=0 clock=0 data-in=0 command=0x0000",
                                      "remove " + record}));
}

TEST(KernelMethodDriver, NoRecordNoUnbinding) {
  KernelRun kernel(sample_bench());
  kernel.sys.bind(kFirstAdapter, "nicdrv", "eth0");
  // Only the writing of the record fails, with a negative errno value whose system text appears in
  // the message.
  kernel.sys.replace_result = -EROFS;

  EXPECT_EQ(kernel.run({"-nic=1", "-rw", "3"}, /*unbind=*/true), 12);
  EXPECT_EQ(kernel.refusal_text,
            "ERROR: Unbinding nicdrv from 0000:00:03.0 refused (write /run/vornax/unbound-4242-777000: Read-only file "
            "system). vornax keeps a record of the drivers it unbinds in /run/vornax, so that the next run binds "
            "them again should this one be killed. Make /run a writable tmpfs (mount -t tmpfs tmpfs /run), as the "
            "system's start-up normally does, and run again.\n");
  // Since the record comes first, its failure ends the run while the driver is still bound, and no
  // unbind is even attempted.
  EXPECT_TRUE(kernel.sys.written.empty());
  EXPECT_TRUE(kernel.sys.bound(kFirstAdapter));
  EXPECT_EQ(kernel.sys.resource_accesses, 0u);
}

TEST(KernelMethodDriver, UnbindRefusedByTheKernelStopsTheRun) {
  KernelRun kernel(sample_bench());
  kernel.sys.bind(kFirstAdapter, "nicdrv", "");
  // This result applies to writes to the driver files. The record has its own, replace_result,
  // which is left alone, so the run gets as far as the unbind and fails there.
  kernel.sys.write_result = -EBUSY;

  EXPECT_EQ(kernel.run({}, /*unbind=*/true), 12);
  // rfind with position 0 can match only at the very start, so this tests a prefix. The advice
  // that follows the cause is left open.
  EXPECT_EQ(kernel.refusal_text.rfind("ERROR: Unbinding nicdrv from 0000:00:03.0 refused (write "
                                      "/sys/bus/pci/drivers/nicdrv/unbind: Device or resource busy). ",
                                      0),
            0u)
      << kernel.refusal_text;
  EXPECT_EQ(kernel.sys.resource_accesses, 0u);
}

TEST(KernelMethodRegions, UnassignedIoBarIsRefusedWithoutTouchingPortE) {
  sim::MachineConfig c = sample_bench();
  // Bit 0 only marks the BAR as I/O; the address bits are all zero. Base 0 plus register offset
  // 0xE would give port 0xE, which belongs to something else on a PC.
  c.adapters[0].pci.bars[1] = 0x00000001;  // an I/O BAR the firmware gave no address
  KernelRun kernel(c);

  EXPECT_EQ(kernel.run({}), 12);
  EXPECT_EQ(kernel.refusal_text,
            "ERROR: Register access to port 0xE refused (0000:00:03.0 BAR1: no I/O address assigned). The firmware "
            "left the adapter's window without an address, so its EEPROM register has none. Boot with pci=realloc so "
            "that the kernel assigns one, then run again.\n");
  EXPECT_EQ(kernel.sys.resource_accesses, 0u);
  // Both counters are needed: the first sees accesses through the fake kernel's resource files,
  // the second sees port accesses that reach the simulated bus in whatever way.
  EXPECT_EQ(kernel.t.machine.bus().io_accesses(), 0u);
}

TEST(KernelMethodRegions, RefusedResourceFileNamesTheFileAndTheCause) {
  KernelRun kernel(sample_bench());
  kernel.sys.resource_open_error = -EPERM;
  // The text does not stop the run by itself, as the expected message is that of the failed open.
  // It supplies the explanation given after the error.
  kernel.sys.files[kLockdownPath].text = "none [integrity] confidentiality\n";

  EXPECT_EQ(kernel.run({}), 12);
  EXPECT_EQ(kernel.refusal_text,
            "ERROR: Register access to 0000:00:03.0 BAR1 refused (open "
            "/sys/bus/pci/devices/0000:00:03.0/resource1: Operation not permitted). The kernel is in lockdown "
            "(integrity). Boot with lockdown off (e.g. Secure Boot disabled) to use this tool.\n");
  EXPECT_EQ(kernel.command(0), kernel.config.adapters[0].pci.command);  // the refusal left it as found
}

TEST(KernelMethodScan, ListsAnAdapterOnASparseBusNumber) {
  sim::MachineConfig c = sample_bench();
  c.adapters[1].pci.bus = 0x80;  // a server's sparse numbering: no bridge on the scanned buses leads there
  KernelRun kernel(c);

  EXPECT_EQ(kernel.run({"-nic=3", "-rw", "0x0A"}), 0) << kernel.refusal_text;
  // The leading newline ties the match to the start of a listing line, so a 3 in another column
  // cannot satisfy it. The moved adapter is expected as number 3, hence -nic=3 above.
  EXPECT_NE(kernel.output().find("\n 3   80   04   5A3C-2F11"), std::string::npos) << kernel.output();
}

TEST(KernelMethodScan, NoListedFunctionIsNoAdapter) {
  sim::MachineConfig c = sample_bench();
  KernelRun kernel(c);
  // The directory still exists but is empty, which means a working sysfs without PCI functions.
  // That is the ordinary "not found" with code 10, not a refusal.
  kernel.sys.directories[kSysfsPciDevices].clear();

  EXPECT_EQ(kernel.run({}), 10);
  EXPECT_NE(kernel.output().find("ERROR: No NIC Found in System."), std::string::npos);
}

TEST(KernelMethodScan, MissingSysfsIsRefused) {
  KernelRun kernel(sample_bench());
  // Here the directory itself is gone, so listing it fails with an error and the run ends with 12.
  // Nothing can be said about adapters in that case.
  kernel.sys.directories.clear();

  EXPECT_EQ(kernel.run({}), 12);
  EXPECT_EQ(kernel.refusal_text,
            "ERROR: PCI access through the kernel refused (list /sys/bus/pci/devices: No such file or directory). "
            "sysfs is not mounted. Mount it (mount -t sysfs sysfs /sys) and run again.\n");
}

}  // namespace
}  // namespace vornax::test
