// The private network of the cases that need one: its namespaces and its files.
#include "support/private_network.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace quibex {
namespace {

namespace fs = std::filesystem;

// The mount point of the memory file system that holds the namespace's files; the folder is made
// on this machine's /run, and only the namespace mounts anything on it.
const fs::path kFiles = "/run/quibex-private-network";

void check(bool done, const std::string& step) {
  if (!done) throw std::system_error(errno, std::generic_category(), "private network: " + step);
}

// What `ip link set lo up` does: a new network namespace has its loopback down. In a joined one
// it is up already, and setting it again changes nothing.
void bringLoopbackUp() {
  const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  check(socket >= 0, "a socket to bring loopback up");
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(socket, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  up = up && ioctl(socket, SIOCSIFFLAGS, &request) == 0;
  const int error = errno;
  close(socket);
  errno = error;
  check(up, "bring loopback up");
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  check(static_cast<bool>(out.flush()), "write " + path.string());
}

void bindOnto(const fs::path& file, const fs::path& target) {
  check(mount(file.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0,
        "mount " + file.string() + " on " + target.string());
}

}  // namespace

void enterPrivateNetwork(const fs::path& authority, const fs::path& network,
                         const std::vector<std::string>& extraHosts) {
  if (network.empty()) {
    check(unshare(CLONE_NEWNET) == 0, "a network namespace of its own");
  } else {
    const int kept = open(network.c_str(), O_RDONLY | O_CLOEXEC);
    check(kept >= 0, "no network namespace to join in " + network.string());
    const bool joined = setns(kept, CLONE_NEWNET) == 0;
    const int error = errno;
    close(kept);
    errno = error;
    check(joined, "join the network namespace of " + network.string());
  }
  check(unshare(CLONE_NEWNS) == 0, "a mount namespace of its own");
  // Nothing mounted here may reach the machine's own mount table.
  check(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "make / private");
  bringLoopbackUp();

  fs::create_directories(kFiles);
  check(mount("quibex-private-network", kFiles.c_str(), "tmpfs", 0, "size=4m,mode=0755") == 0,
        "a memory file system on " + kFiles.string());
  std::string loopbackNames = "localhost quibex.test";
  for (const std::string& host : extraHosts) loopbackNames += " " + host;
  writeFile(kFiles / "hosts", "127.0.0.1\t" + loopbackNames + "\n::1\tlocalhost\n");
  writeFile(kFiles / "resolv.conf", "nameserver 127.0.0.1\n");
  fs::copy_file(authority, kFiles / "ca-certificates.crt");
  bindOnto(kFiles / "hosts", "/etc/hosts");
  bindOnto(kFiles / "resolv.conf", "/etc/resolv.conf");
  bindOnto(kFiles / "ca-certificates.crt", fs::canonical("/etc/ssl/certs/ca-certificates.crt"));
  setenv("QUIBEX_PRIVATE_NETWORK", "1", 1);
  setenv("QUIBEX_PRIVATE_HOSTS", (kFiles / "hosts").c_str(), 1);
}

}  // namespace quibex
