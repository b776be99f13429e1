// What a case of the real downloader needs around it, inside the private network it runs in
// (private_network_main.cpp): the test server, the proxy, the name lookup, child processes, and
// a look at the folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_file.h"

namespace quibex::downloader_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous, for a busy machine: every wait ends as soon as its condition holds.
constexpr std::chrono::seconds kBound = 90s;

// A list that offers demo-app 2.0.
inline const std::string kList = "other-app,5.1\r\ndemo-app,2.0\r\n";

// A program run with exactly this environment, in a folder, its standard output and error into
// one file; killed if it still runs when destroyed.
class Child {
 public:
  Child(std::vector<std::string> arguments, const fs::path& folder,
        const std::map<std::string, std::string>& environment, const fs::path& output);

  bool running() { return process_.running(); }
  // False when it still runs after the bound.
  bool waitForExit(std::chrono::seconds bound = kBound) { return process_.waitForExit(bound); }
  int exitStatus() const { return process_.exitStatus().value_or(-1); }

 private:
  ChildProcess process_;
};

// The test server on 127.0.0.1:8443 with one of make_test_ca.sh's certificates ("good",
// "other-host", "expired", "untrusted"), answering /kez.csv as mode says (https_test_server.cpp),
// /kez.csv.sig with signature (404 without one) and other paths with list. Its files go in
// folder.
class TestServer {
 public:
  TestServer(const fs::path& folder, const std::vector<std::string>& mode,
             const std::string& list = kList, const std::string& certificate = "good",
             const std::optional<std::string>& signature = std::nullopt);
  // "<method> <target> <User-Agent>" per request.
  std::vector<std::string> requests() const;

 private:
  fs::path folder_;
  std::optional<Child> process_;
};

// tinyproxy on 127.0.0.1:3128, tunnelling to port 8443 only.
class TestProxy {
 public:
  explicit TestProxy(const fs::path& folder);
  std::string log() const;
  static constexpr const char* kAddress = "http://127.0.0.1:3128";

 private:
  fs::path folder_;
  std::optional<Child> process_;
};

// The signature file of list by one of the test keys in keys ("publisher", built into the
// signing variants, or "other"; support/test_list_keys.cmake), good through the day expires,
// made in folder with openssl alone as the publishers' guide describes it.
std::string signatureFor(const std::string& list, const fs::path& folder, const fs::path& keys,
                         const std::string& key, const std::string& expires);

// Takes quibex.test out of this private network's /etc/hosts, so that looking it up fails.
void forgetTestHostName();

using quibex::readFile;
// The names in a folder, sorted.
std::vector<std::string> entries(const fs::path& folder);
bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds bound = kBound);

}  // namespace quibex::downloader_test
