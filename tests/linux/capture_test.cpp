// vornax --capture over the fake kernel and through every PCI access method:
// the machine file it writes, loaded by vornax-sim's reader, gives the same
// listing, the same words read and the same words written as the PC it was
// captured from; what cannot be captured ends with the documented codes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <cctype>
#include <ostream>
#include <tuple>
#include <vector>

#include "e2e/sim_run.h"
#include "tests/support/sample_machines.h"
#include "linux/kernel_run.h"
#include "programs/vornax-sim/machine_file/machine_file.h"
#include "platform/linux/network_interfaces.h"
#include "programs/vornax/capture_file.h"

namespace vornax::test {
namespace {

// A function of another ID, admitted with -OVERRIDE=.
constexpr uint16_t kOtherDevice = 0x7E01;
constexpr const char* kOverride = "-OVERRIDE=7E015A3C";

// Runs --capture=path on the PC behind `run`'s fake kernel, as vornax's main does.
int capture(MethodRun& run, const std::string& path, uint32_t override_id = 0, bool unbind = false,
            const InterfaceOf& interface_of = {}) {
  try {
    PciMethodHost host{run.sys, run.cpu, run.t.console, unbind};
    std::unique_ptr<PciRoute> route = run.method.make(host);
    Platform platform = route->platform(run.t.platform().timer, run.t.console, run.t.calendar);
    return capture_to_file(platform, override_id, path, interface_of);
  } catch (const HardwareAccessRefused& refusal) {
    run.refusal_text = refusal.message();
    return refusal.code();
  }
}

auto fields(const sim::PciFunctionConfig& f) {
  return std::tie(f.bus, f.device, f.function, f.vendor_id, f.device_id, f.class_code, f.revision, f.header_type,
                  f.command, f.status, f.bars, f.secondary_bus, f.subordinate_bus);
}

// The sample bench, a bridge with an adapter behind it, and commands set as
// a BIOS would leave them.
sim::MachineConfig bench_behind_bridge() {
  sim::MachineConfig c = sample_bench();
  c.functions.push_back(pci_bridge(0, 7, 1, 1));
  sim::AdapterConfig behind = sample_adapter(2, 0x2F12, 64, 4);
  behind.pci.bus = 1;
  behind.pci.command = 0x0007;
  behind.pci.revision = 0x03;
  c.adapters.push_back(behind);
  c.adapters[0].pci.command = 0x0001;
  return c;
}

// Parts that answer as no part does: data-out held low, no part at all; and
// an adapter of another ID.
sim::MachineConfig bench_of_odd_parts() {
  sim::MachineConfig c = sample_bench();
  c.adapters[0].eeprom.faults.data_out_stuck_low = true;
  c.adapters[1].eeprom.faults.absent = true;
  sim::AdapterConfig other = sample_adapter(6, kOtherDevice, 256, 5);
  other.family = sim::AdapterFamily::A;
  c.adapters.push_back(other);
  return c;
}

// The same bench where the host bridge makes configuration mechanism 2 cycles.
sim::MachineConfig bench_on_mechanism2() {
  sim::MachineConfig c = bench_behind_bridge();
  c.mechanism = sim::PciMechanism::kTwo;
  return c;
}

struct CaptureCase {
  const char* name;
  sim::MachineConfig (*bench)();
  std::vector<std::string> commands;  // the utility's arguments, after any -OVERRIDE=
};

// One case through one PCI access method.
struct MethodCase {
  const PciMethod* method;
  CaptureCase that;
};

void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.method->name << " " << c.that.name; }

class Capture : public ::testing::TestWithParam<MethodCase> {
 protected:
  const PciMethod& method() const { return *GetParam().method; }
  const CaptureCase& that() const { return GetParam().that; }
  bool odd() const { return that().bench == bench_of_odd_parts; }
  ScratchDir dir;
};

TEST_P(Capture, GivesVornaxSimTheSameAdaptersAndWords) {
  const sim::MachineConfig bench = that().bench();
  MethodRun captured_from(method(), bench);
  captured_from.check_violations = !odd();
  ASSERT_EQ(capture(captured_from, dir.at("pc.json"), odd() ? 0x7E015A3C : 0), 0) << captured_from.t.console.notes;
  EXPECT_EQ(captured_from.t.console.output, "");  // the utility's output is not a capture's
  for (size_t i = 0; i < bench.adapters.size(); ++i) {  // it only reads
    EXPECT_EQ(captured_from.t.machine.adapter(i).eeprom->cycles_started(), 0u) << "adapter " << i;
    EXPECT_EQ(captured_from.command(i), bench.adapters[i].pci.command) << "adapter " << i;
  }
  const sim::MachineConfig machine = sim::load_machine_file(dir.at("pc.json"));
  EXPECT_EQ(sim::machine_to_json_text(machine), dir.read("pc.json"));  // written in the canonical form

  // The direct method makes the cycles of the mechanism it finds; the kernel's are mechanism 1's.
  const bool direct = std::string_view(method().name) == "direct";
  EXPECT_EQ(machine.mechanism, direct ? bench.mechanism : sim::PciMechanism::kOne);
  ASSERT_EQ(machine.adapters.size(), bench.adapters.size());
  for (size_t i = 0; i < bench.adapters.size(); ++i) {
    const sim::AdapterConfig& was = bench.adapters[i];
    const sim::AdapterConfig& got = machine.adapters[i];
    EXPECT_EQ(fields(got.pci), fields(was.pci)) << "adapter " << i;  // the command register as found
    EXPECT_EQ(got.family, was.family);
    EXPECT_EQ(got.eeprom.faults.data_out_stuck_low, was.eeprom.faults.data_out_stuck_low);
    EXPECT_EQ(got.eeprom.faults.absent, was.eeprom.faults.absent);
  }
  ASSERT_EQ(machine.functions.size(), bench.functions.size());
  for (size_t i = 0; i < bench.functions.size(); ++i) EXPECT_EQ(fields(machine.functions[i]), fields(bench.functions[i]));

  std::vector<std::string> args = that().commands;
  if (odd()) args.insert(args.begin(), kOverride);
  MethodRun real(method(), bench);
  real.check_violations = !odd();
  SimRun simulated(machine);
  simulated.parts_are_sound = !odd();
  EXPECT_EQ(simulated.run(args), real.run(args)) << real.refusal_text;
  EXPECT_EQ(simulated.output(), real.output());
  for (size_t i = 0; i < bench.adapters.size(); ++i) {
    const sim::EepromFaults& f = bench.adapters[i].eeprom.faults;
    if (f.absent || f.data_out_stuck_low) continue;  // such a part's words are never seen
    EXPECT_EQ(simulated.eeprom(i).words(), real.t.machine.adapter(i).eeprom->words()) << "adapter " << i;
  }
}

const CaptureCase kCases[] = {
    {"Listing", bench_behind_bridge, {}},
    {"ReadWord", bench_behind_bridge, {"-nic=4", "-rw", "0x0A"}},
    {"WriteWordEverywhere", bench_behind_bridge, {"-all", "-ww", "0x0B", "0x1234"}},
    {"Mechanism2Listing", bench_on_mechanism2, {}},
    {"OddPartsListing", bench_of_odd_parts, {}},
    {"OddPartsWriteWord", bench_of_odd_parts, {"-nic=1", "-ww", "0x0B", "0x1234"}},
};

std::vector<MethodCase> every_method_and_case() {
  std::vector<MethodCase> all;
  for (const PciMethod& m : pci_methods())
    for (const CaptureCase& c : kCases) all.push_back({&m, c});
  return all;
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, Capture, ::testing::ValuesIn(every_method_and_case()),
                         [](const ::testing::TestParamInfo<MethodCase>& info) {
                           std::string method(info.param.method->name);
                           method[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(method[0])));
                           return method + info.param.that.name;
                         });

TEST(CaptureRefusal, AnExistingFileIsNeverReplaced) {
  ScratchDir dir;
  dir.write("pc.json", "kept\n");
  KernelRun kernel(sample_bench());
  EXPECT_EQ(capture(kernel, dir.at("pc.json")), 74);
  EXPECT_EQ(dir.read("pc.json"), "kept\n");
  EXPECT_EQ(kernel.t.console.notes,
            "vornax: cannot create the machine file " + dir.at("pc.json") +
                ": File exists (a capture is written to a new file: name another, or remove the old one).\n");
}

TEST(CaptureRefusal, NoAdapterEndsWith10AndWritesNothing) {
  ScratchDir dir;
  sim::MachineConfig empty = sample_bench();
  empty.adapters.clear();
  KernelRun kernel(empty);
  EXPECT_EQ(capture(kernel, dir.at("pc.json")), 10);
  EXPECT_FALSE(dir.exists("pc.json"));
  EXPECT_EQ(kernel.t.console.notes.rfind("vornax: nothing captured: no supported adapter was found.\n", 0), 0u)
      << kernel.t.console.notes;
}

// A bound driver is refused as in any run, and --unbind reads the adapter and binds it again.
TEST(CaptureRefusal, BoundDriverNeedsUnbind) {
  ScratchDir dir;
  KernelRun kernel(sample_bench());
  kernel.sys.bind(kFirstAdapter, "nicdrv", "eth0");
  EXPECT_EQ(capture(kernel, dir.at("refused.json")), 12);
  EXPECT_NE(kernel.refusal_text.find("run vornax with --unbind"), std::string::npos) << kernel.refusal_text;
  EXPECT_FALSE(dir.exists("refused.json"));

  // The interface is read before the unbind takes it along, and named in the file.
  EXPECT_EQ(capture(kernel, dir.at("pc.json"), 0, /*unbind=*/true, network_interface_of(kernel.sys)), 0)
      << kernel.refusal_text;
  EXPECT_TRUE(kernel.sys.bound(kFirstAdapter));
  const sim::MachineConfig captured = sim::load_machine_file(dir.at("pc.json"));
  EXPECT_EQ(captured.adapters[0].eeprom.words, sample_bench().adapters[0].eeprom.words);
  EXPECT_EQ(captured.adapters[0].interface, "eth0");
  EXPECT_EQ(captured.adapters[1].interface, "");
}

}  // namespace
}  // namespace vornax::test
