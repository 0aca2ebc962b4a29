// What no signal handler sees (SIGKILL, the OOM killer): a run killed after
// its unbinding leaves its record in /run, and the next run binds the driver
// again before anything else, with the EEPROM lines at rest and the command
// register as recorded; a record whose process still runs is left alone.
// "Killed" here: at the chosen instant the fake kernel stops carrying out
// anything the run asks (SimKernel::process_gone), so the run's own release
// has no effect, as in a process that is gone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "linux/kernel_run.h"
#include "platform/linux/real_linux_system.h"
#include "platform/linux/unbind_record.h"
#include "tests/support/case_name.h"

namespace vornax::test {
namespace {

const std::string kRecord = "/run/vornax/unbound-4242-777000";
const std::string kNextRecord = "/run/vornax/unbound-4343-888000";
constexpr int kSelectedWriteToStopAt = 40;

struct KillInstant {
  const char* name;
  std::function<void(KernelRun&)> arrange;  // ends the process at the instant
  const char* record_line;                  // the function's line in the record left behind
};

void PrintTo(const KillInstant& c, std::ostream* out) { *out << c.name; }

void kill_now(KernelRun& kernel) {
  kernel.sys.event("killed with " + kernel.sys.adapter_state(kFirstAdapter));
  kernel.sys.process_gone = true;
}

const KillInstant kKillInstants[] = {
    {"RightAfterTheUnbinding",
     [](KernelRun& kernel) { kernel.sys.after_unbind = [&kernel](const PciAddress&) { kill_now(kernel); }; },
     "function 0000:00:03.0 nicdrv - - - -"},
    {"WithTheEepromSelected",
     [](KernelRun& kernel) {
       kernel.sys.after_register_write = [&kernel, writes = 0](const PciAddress& f, uint32_t value) mutable {
         if (f == kFirstAdapter && (value & sim::EepromControlRegister::kSelect) && ++writes == kSelectedWriteToStopAt)
           kill_now(kernel);
       };
     },
     "function 0000:00:03.0 nicdrv 0x0000 kernel-io 0xE04E 1"},
};

// Adapter 1 bound to nicdrv; a run with --unbind killed at the instant. The
// fake kernel then serves the next process, 4343.
void kill_a_run(KernelRun& kernel, const KillInstant& instant) {
  kernel.check_violations = false;  // a command cut short counts as one
  kernel.sys.bind(kFirstAdapter, "nicdrv", "eth0");
  instant.arrange(kernel);
  kernel.run({"-nic=1", "-rw", "3"}, /*unbind=*/true);
  kernel.sys.after_unbind = nullptr;
  kernel.sys.after_register_write = nullptr;
  kernel.sys.process_gone = false;
  kernel.sys.events.clear();
  kernel.sys.stderr_text.clear();
  kernel.sys.be_process(4343, 888000);
}

class KilledUnbindRun : public ::testing::TestWithParam<KillInstant> {};

TEST_P(KilledUnbindRun, LeavesItsRecordAndTheNextRunBindsTheDriverAgainFirst) {
  KernelRun kernel(sample_bench());
  kill_a_run(kernel, GetParam());
  kernel.sys.end_process(kFakePid);
  ASSERT_FALSE(kernel.sys.bound(kFirstAdapter));
  EXPECT_EQ(kernel.sys.files[kRecord].text,
            std::string("vornax-unbind-record 1\nprocess 4242 777000\n") + GetParam().record_line + "\n");

  EXPECT_EQ(kernel.run({"-nic=1", "-rw", "3"}, /*unbind=*/true), 0) << kernel.refusal_text;
  // First the killed run's driver, with the part deselected and the command
  // register as that run found it; then this run's own unbinding and binding.
  ASSERT_GE(kernel.sys.events.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(kernel.sys.events.begin(), kernel.sys.events.begin() + 3),
            (std::vector<std::string>{"bind 0000:00:03.0 nicdrv select=0 clock=0 data-in=0 command=0x0000",
                                      "remove " + kRecord, "write " + kNextRecord}));
  EXPECT_EQ(kernel.sys.events.back(), "remove " + kNextRecord);
  EXPECT_EQ(kernel.sys.stderr_text.rfind("vornax: 0000:00:03.0: driver nicdrv bound again; vornax process 4242 "
                                         "unbound it and ended without binding it again\n",
                                         0),
            0u)
      << kernel.sys.stderr_text;
  EXPECT_TRUE(kernel.sys.bound(kFirstAdapter));
  EXPECT_FALSE(kernel.sys.files.count(kRecord));
}

INSTANTIATE_TEST_SUITE_P(Instants, KilledUnbindRun, ::testing::ValuesIn(kKillInstants),
                         CaseName{});

// What vornax --rebind does with the record of a run killed with the EEPROM
// selected, as the world around it has become.
struct RecordCase {
  const char* name;
  std::function<void(KernelRun&)> arrange;
  std::vector<std::string> events;  // what the fake kernel sees
  std::string told;                 // standard error
  bool record_stays;
  bool part_untouched;  // no access to its register
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

const std::string kLeftBound = "bind 0000:00:03.0 nicdrv select=0 clock=0 data-in=0 command=0x0000";

const RecordCase kRecordCases[] = {
    {"ProcessGone", [](KernelRun& k) { k.sys.end_process(kFakePid); }, {kLeftBound, "remove " + kRecord},
     "vornax: 0000:00:03.0: driver nicdrv bound again; vornax process 4242 unbound it and ended without binding it "
     "again\n",
     false, false},
    {"PidReusedByAnotherProcess", [](KernelRun& k) { k.sys.be_process(kFakePid, 999000); },
     {kLeftBound, "remove " + kRecord},
     "vornax: 0000:00:03.0: driver nicdrv bound again; vornax process 4242 unbound it and ended without binding it "
     "again\n",
     false, false},
    {"ProcessStillRuns", [](KernelRun&) {}, {},
     "vornax: 0000:00:03.0: left unbound: vornax process 4242, which unbound driver nicdrv, still runs\n", true, true},
    {"DriverBoundMeanwhile",
     [](KernelRun& k) {
       k.sys.end_process(kFakePid);
       k.sys.bind(kFirstAdapter, "otherdrv", "");
     },
     {"remove " + kRecord}, "vornax: 0000:00:03.0: driver otherdrv is bound already; left as it is\n", false, true},
    {"KernelRefusesTheBind",
     [](KernelRun& k) {
       k.sys.end_process(kFakePid);
       k.sys.write_result = -ENODEV;
     },
     {"remove " + kRecord},
     "vornax: 0000:00:03.0: vornax process 4242 unbound driver nicdrv and ended without binding it again, and the "
     "kernel did not bind it now; bind it by hand: echo 0000:00:03.0 > /sys/bus/pci/drivers/nicdrv/bind\n",
     false, false},
    {"NotARecord",
     [](KernelRun& k) {
       k.sys.end_process(kFakePid);
       k.sys.files[kRecord].text = "vornax-unbind-record 1\nprocess 4242\n";
     },
     {}, "vornax: " + kRecord + " is not a record vornax can read; left as it is\n", true, true},
};

class RebindOption : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RebindOption, BindsAgainOnlyWhatAGoneRunLeft) {
  KernelRun kernel(sample_bench());
  kill_a_run(kernel, kKillInstants[1]);
  GetParam().arrange(kernel);
  const uint64_t accesses = kernel.sys.resource_accesses;

  rebind_left_drivers(kernel.sys, kernel.cpu, /*tell_all=*/true);
  EXPECT_EQ(kernel.sys.events, GetParam().events);
  EXPECT_EQ(kernel.sys.stderr_text, GetParam().told);
  EXPECT_EQ(kernel.sys.files.count(kRecord) != 0, GetParam().record_stays);
  if (GetParam().part_untouched) {
    EXPECT_EQ(kernel.sys.resource_accesses, accesses);
  }
}

INSTANTIATE_TEST_SUITE_P(Records, RebindOption, ::testing::ValuesIn(kRecordCases),
                         CaseName{});

TEST(RebindOption, SaysSoWhenNothingIsLeft) {
  KernelRun kernel(sample_bench());
  EXPECT_EQ(rebind_left_drivers(kernel.sys, kernel.cpu, /*tell_all=*/true).bound_again, 0);
  EXPECT_EQ(kernel.sys.stderr_text, "vornax: no driver was left unbound by an earlier run\n");
  EXPECT_TRUE(kernel.sys.written.empty());
}

// Each route a run may have reached its register by, as its record names it:
// the part left selected (clock and data-in high), the command register
// changed; the driver comes back with the lines at rest and the command
// register as recorded.
struct RouteCase {
  const char* name;
  size_t adapter;
  const char* function;
  const char* route;  // method-space address width
  std::function<void(sim::SimBus&)> select;
};

void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

const RouteCase kRouteCases[] = {
    {"KernelIo", 0, "0000:00:03.0", "kernel-io 0xE04E 1", [](sim::SimBus& bus) { bus.io_write(0xE04E, 0x07, 1); }},
    {"KernelMemory", 2, "0000:00:05.0", "kernel-memory 0xFEB03010 4",
     [](sim::SimBus& bus) { bus.mem_write(0xFEB03010, 0x07, 4); }},
    {"DirectIo", 1, "0000:00:04.0", "direct-io 0xE08E 1", [](sim::SimBus& bus) { bus.io_write(0xE08E, 0x07, 1); }},
};

class RecordedRoute : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RecordedRoute, PutsTheLinesAtRestBeforeTheBind) {
  const RouteCase& c = GetParam();
  KernelRun kernel(sample_bench());
  kernel.t.machine.adapter(c.adapter).function->write(0x04, 0x0007, 2);  // decoding on, as the run left it
  c.select(kernel.t.machine.bus());
  ASSERT_EQ(kernel.sys.adapter_state(*parse_pci_address(c.function)), "select=1 clock=1 data-in=1 command=0x0007");
  const std::string record = "/run/vornax/unbound-5151-123";
  kernel.sys.directories["/run/vornax"] = {"unbound-5151-123"};
  kernel.sys.files[record] = {true,
                              std::string("vornax-unbind-record 1\nprocess 5151 123\nfunction ") + c.function +
                                  " nicdrv 0x0100 " + c.route + "\n",
                              0};

  EXPECT_EQ(rebind_left_drivers(kernel.sys, kernel.cpu, /*tell_all=*/false).bound_again, 1);
  EXPECT_EQ(kernel.sys.events, (std::vector<std::string>{std::string("bind ") + c.function +
                                                             " nicdrv select=0 clock=0 data-in=0 command=0x0100",
                                                         "remove " + record}));
}

INSTANTIATE_TEST_SUITE_P(Routes, RecordedRoute, ::testing::ValuesIn(kRouteCases),
                         CaseName{});

// The record file on the real system: this process as /proc shows it, the
// file put in place whole (mode 0600) and never written through a link at its
// temporary name, and removed.
TEST(UnbindRecordFile, OnTheRealSystem) {
  ScratchDir dir;
  RealLinuxSystem sys;
  std::optional<ProcessIdentity> self = own_process(sys);
  ASSERT_TRUE(self);
  EXPECT_EQ(self->pid, static_cast<long>(::getpid()));
  EXPECT_TRUE(still_runs(sys, *self));
  EXPECT_FALSE(still_runs(sys, {self->pid, self->start + 1}));  // its pid, another process's start

  const std::string records = (dir.path() / "records").string();
  const std::string path = records + "/" + record_file_name(*self);
  std::filesystem::create_directory(records);
  std::filesystem::create_symlink(dir.path() / "elsewhere", path + ".tmp");
  UnbindRecordFile file(sys, records);
  UnbindRecord record{{}, {{kFirstAdapter, "nicdrv", 0x0107, RegisterPlace{}}}};
  std::string failure;
  EXPECT_FALSE(file.write(record, failure));
  EXPECT_EQ(failure, "write " + path + ": Too many levels of symbolic links");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere"));

  std::filesystem::remove(path + ".tmp");
  ASSERT_TRUE(file.write(record, failure)) << failure;
  EXPECT_EQ(parse_record(read_file(path)), record);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  file.remove();
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace vornax::test
