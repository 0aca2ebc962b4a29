// The interfaces the kernel gave the adapters, as a record names them: read
// from sysfs for every function before the run, since unbinding a driver for
// the run takes its interface away.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "linux/kernel_run.h"
#include "platform/linux/network_interfaces.h"

namespace vornax::test {
namespace {

TEST(NetworkInterfaces, EachFunctionWithOneByItsSysfsName) {
  KernelRun kernel(sample_bench());
  kernel.sys.bind(kFirstAdapter, "nicdrv", "enp0s3");
  kernel.sys.bind(PciAddress{0, 0, 4, 0}, "nicdrv", "");                     // bound, no interface
  kernel.sys.directories[PciAddress{0, 0, 5, 0}.path("net")] = {"eth9", "eth1"};  // two: the first by name
  EXPECT_EQ(network_interfaces(kernel.sys),
            (std::map<std::string, std::string>{{"0000:00:03.0", "enp0s3"}, {"0000:00:05.0", "eth1"}}));
  EXPECT_EQ(kernel.sys.node_name(), "station-7");
}

TEST(NetworkInterfaces, NoneWhereSysfsListsNoFunction) {
  KernelRun kernel(sample_bench());
  kernel.sys.directories.erase(kSysfsPciDevices);
  EXPECT_TRUE(network_interfaces(kernel.sys).empty());
}

}  // namespace
}  // namespace vornax::test
