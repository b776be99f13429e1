// The test server, the proxy and child processes for the downloader's cases.
#include "network_case.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quibex::downloader_test {

// Starts the program at once, with exactly this environment and folder; standard error goes to the
// same stream as standard output, so one file holds both.
Child::Child(std::vector<std::string> arguments, const fs::path& folder,
             const std::map<std::string, std::string>& environment, const fs::path& output)
    : process_(ChildStart{.command = std::move(arguments),
                          .environment = environment,
                          .folder = folder,
                          .output = Stream::file(output),
                          .errors = Stream::sameAsOutput()}) {}

TestServer::TestServer(const fs::path& folder, const std::vector<std::string>& mode,
                       const std::string& list, const std::string& certificate,
                       const std::optional<std::string>& signature)
    : folder_(folder) {
  fs::create_directories(folder_);
  // Written in binary so the list's "\r\n" line ends reach the server byte for byte.
  std::ofstream(folder_ / "served.csv", std::ios::binary) << list;
  const fs::path ca = QUIBEX_TEST_CA_DIR;
  std::vector<std::string> arguments = {
      QUIBEX_HTTPS_TEST_SERVER, "--cert", (ca / (certificate + ".crt")).string(),
      "--key", (ca / (certificate + ".key")).string(), "--ready", (folder_ / "ready").string(),
      "--log", (folder_ / "requests").string(), "--file", (folder_ / "served.csv").string()};
  // With a signature, it goes to served.sig and is handed over by --signature; without one, no
  // such argument is given.
  if (signature) {
    std::ofstream(folder_ / "served.sig", std::ios::binary) << *signature;
    arguments.insert(arguments.end(), {"--signature", (folder_ / "served.sig").string()});
  }
  // The mode's arguments come after every fixed one.
  arguments.insert(arguments.end(), mode.begin(), mode.end());
  process_.emplace(arguments, folder_, std::map<std::string, std::string>{},
                   folder_ / "server-output");
  // The wait ends when the ready file appears or the process exits. running() is asked again
  // afterwards, so a server that exited, or that did not become ready within the bound, throws
  // with its captured output in the message.
  if (!waitUntil([&] { return fs::exists(folder_ / "ready") || !process_->running(); }) ||
      !process_->running()) {
    throw std::runtime_error("the test server did not start: " +
                             readFile(folder_ / "server-output").value_or(""));
  }
}

std::vector<std::string> TestServer::requests() const {
  std::vector<std::string> lines;
  // A missing log reads as empty, which gives no lines rather than a failure.
  std::istringstream log(readFile(folder_ / "requests").value_or(""));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

TestProxy::TestProxy(const fs::path& folder) : folder_(folder) {
  fs::create_directories(folder_);
  std::ofstream(folder_ / "tinyproxy.conf")
      << "Port 3128\nListen 127.0.0.1\nAllow 127.0.0.1\nConnectPort 8443\nTimeout 30\n"
      << "MaxClients 8\nLogLevel Connect\nLogFile \"" << (folder_ / "tinyproxy.log").string()
      << "\"\n";
  process_.emplace(std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c",
                                            (folder_ / "tinyproxy.conf").string()},
                   folder_, std::map<std::string, std::string>{}, folder_ / "tinyproxy-output");
  // It is ready once its log says that it has read its settings.
  if (!waitUntil([&] {
        // A proxy that has exited also ends the wait; the running() check after the wait then
        // turns that into the exception.
        return log().find("Reloading config file finished") != std::string::npos ||
               !process_->running();
      }) ||
      !process_->running()) {
    throw std::runtime_error("tinyproxy did not start: " +
                             readFile(folder_ / "tinyproxy-output").value_or(""));
  }
}

// Empty until the log file exists, so the wait can poll it before the proxy has written anything.
std::string TestProxy::log() const { return readFile(folder_ / "tinyproxy.log").value_or(""); }

std::string signatureFor(const std::string& list, const fs::path& folder, const fs::path& keys,
                         const std::string& key, const std::string& expires) {
  fs::create_directories(folder);
  std::ofstream(folder / "to-sign.csv", std::ios::binary) << list;
  const std::string pair = (keys / key).string();
  // One shell run in folder. It builds a three-line header: the format line, the hex SHA-256 of
  // the public key's DER form, and the expiry. It signs that header followed by the list with the
  // private key, then writes the header again with a last line of "signature " and the base64
  // signature. Each step is chained with &&.
  const std::string command =
      "cd '" + folder.string() + "' && { printf 'quibex-list-signature 1\\nkey sha256:'; " +
      "openssl pkey -pubin -in '" + pair + ".pub.pem' -outform DER | sha256sum | cut -d' ' -f1; " +
      "printf 'expires " + expires + "\\n'; } > header && cat header to-sign.csv > signed && " +
      "openssl dgst -sha256 -sign '" + pair + ".pem' -out signature.der signed && " +
      "{ cat header; printf 'signature '; base64 -w0 signature.der; echo; } > list.sig";
  // Any failing step makes the whole command fail, and the exception then carries the full
  // command.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot sign: " + command);
  return readFile(folder / "list.sig").value_or("");
}

void forgetTestHostName() {
  const char* hosts = std::getenv("QUIBEX_PRIVATE_HOSTS");
  const char* inside = std::getenv("QUIBEX_PRIVATE_NETWORK");
  // Both variables must be set and QUIBEX_PRIVATE_NETWORK must be exactly "1"; otherwise it throws
  // before any file is opened for writing.
  if (!hosts || !inside || std::string(inside) != "1") {
    throw std::runtime_error("not in a private network");
  }
  // Rewritten in place: /etc/hosts is this file, mounted over the machine's.
  std::ofstream(hosts, std::ios::trunc) << "127.0.0.1\tlocalhost\n::1\tlocalhost\n";
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  // The error_code form makes a missing or unreadable folder give an empty list instead of
  // throwing.
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted so results compare with fixed name lists whatever order the directory yields.
  std::sort(names.begin(), names.end());
  return names;
}

// The condition is tested first, so one that already holds returns at once without sleeping.
// Otherwise it polls every 20 ms and returns false only once the clock has passed the deadline
// with the condition still false.
bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

}  // namespace quibex::downloader_test
