// A small HTTPS server for the downloader's tests, the demo, scripts/try.sh and the benchmark,
// listening on loopback only. It answers the list's path (--path, /kez.csv unless told) as its
// mode says and any other path with --file, so that a redirect can lead back to it. Usage:
//   https_test_server --cert C --key K [--port 8443] [--path /kez.csv] [--ready FILE]
//                     [--log FILE] [--file LIST] [--signature SIG] MODE [ARGUMENT]
// MODE:
//   serve                  LIST with status 200
//   status N               status N with a short body
//   redirect URL           302 to URL
//   redirect-loop          302 to /kez.csv again, without end
//   trickle MS             LIST with its length announced, one byte every MS milliseconds
//   close-mid-body         LIST's length announced, half of it sent, then the connection closed
//   large N                N bytes with their length announced
//   large-chunked N        N bytes in chunks, the length not announced
//   chunked-cut            LIST in chunks, the connection closed after half of it, before the
//                          last chunk
//   chunked-stall MS       LIST in chunks, half of it, then nothing for MS milliseconds
//   proxy-auth-status      status 407 with Proxy-Authenticate: Negotiate and NTLM, as a proxy
//                          asks for the user's logon, but from the server itself
// --ready: the file is made once the server listens. --log: a line "<method> <target>
// <User-Agent>" per request, with " credentials" after it when the request carried an
// Authorization or Proxy-Authorization header. --signature: the list's path with .sig after it
// is answered with this file, whatever query follows, as a static file is; without it, with 404. The request target may come in absolute form
// (https://host:port/kez.csv), as some clients send it inside a proxy's tunnel.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_file.h"

namespace {

struct Options {
  // --cert, --key, --port, --path, --ready, --log, --file, --signature
  std::map<std::string, std::string> named;
  std::string mode;
  std::string argument;
};

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "https_test_server: " << problem << "\n";
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options options;
  options.named["--port"] = "8443";
  options.named["--path"] = "/kez.csv";
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.starts_with("--")) {
      if (i + 1 >= argc) usage(word + " needs a value");
      options.named[word] = argv[++i];
    } else {
      rest.push_back(word);
    }
  }
  if (rest.empty() || rest.size() > 2) usage("one mode, with at most one argument");
  options.mode = rest[0];
  if (rest.size() == 2) options.argument = rest[1];
  if (!options.named.count("--cert") || !options.named.count("--key")) usage("--cert and --key");
  return options;
}

std::string readWhole(const std::string& path) {
  std::optional<std::string> bytes = quibex::readFile(path);
  if (!bytes) usage("cannot read " + path);
  return *bytes;
}

// The path of a target in origin form or in absolute form.
std::string pathOf(const std::string& target) {
  const std::size_t scheme = target.find("://");
  if (scheme == std::string::npos) return target;
  const std::size_t path = target.find('/', scheme + 3);
  return path == std::string::npos ? "/" : target.substr(path);
}

void answerList(const Options& options, const std::string& list, httplib::Response& response) {
  const std::string& mode = options.mode;
  if (mode == "serve") {
    response.set_content(list, "text/csv");
  } else if (mode == "status") {
    response.status = std::stoi(options.argument);
    response.set_content("status " + options.argument + "\n", "text/plain");
  } else if (mode == "redirect") {
    response.set_redirect(options.argument);
  } else if (mode == "redirect-loop") {
    response.set_redirect("/kez.csv");
  } else if (mode == "trickle") {
    const auto interval = std::chrono::milliseconds(std::stol(options.argument));
    response.set_content_provider(
        list.size(), "text/csv",
        [list, interval](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          std::this_thread::sleep_for(interval);
          return sink.write(list.data() + offset, 1);
        });
  } else if (mode == "close-mid-body") {
    response.set_content_provider(
        list.size(), "text/csv",
        [list](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset >= list.size() / 2) return false;  // the connection is closed at once
          return sink.write(list.data(), list.size() / 2);
        });
  } else if (mode == "large" || mode == "large-chunked") {
    const std::size_t total = std::stoull(options.argument);
    const std::string block(64 * 1024, 'x');
    auto provide = [total, block](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= total) {
        sink.done();
        return true;
      }
      return sink.write(block.data(), std::min(block.size(), total - offset));
    };
    if (mode == "large") {
      response.set_content_provider(
          total, "text/csv",
          [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            return provide(offset, sink);
          });
    } else {
      response.set_chunked_content_provider("text/csv", provide);
    }
  } else if (mode == "chunked-cut" || mode == "chunked-stall") {
    const auto stall =
        std::chrono::milliseconds(mode == "chunked-stall" ? std::stol(options.argument) : 0);
    const bool cut = mode == "chunked-cut";
    response.set_chunked_content_provider(
        "text/csv", [list, stall, cut](std::size_t offset, httplib::DataSink& sink) {
          if (offset == 0) return sink.write(list.data(), list.size() / 2);
          // Returning false closes the connection without the last chunk.
          if (cut) return false;
          std::this_thread::sleep_for(stall);
          sink.write(list.data() + offset, list.size() - offset);
          sink.done();
          return true;
        });
  } else if (mode == "proxy-auth-status") {
    response.status = 407;
    response.set_header("Proxy-Authenticate", "Negotiate");
    response.set_header("Proxy-Authenticate", "NTLM");
    response.set_content("status 407\n", "text/plain");
  } else {
    usage("unknown mode " + mode);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const std::string list =
      options.named.count("--file") ? readWhole(options.named.at("--file")) : std::string();
  const bool signed_ = options.named.count("--signature") != 0;
  const std::string signature = signed_ ? readWhole(options.named.at("--signature")) : "";
  httplib::SSLServer server(options.named.at("--cert").c_str(), options.named.at("--key").c_str());
  if (!server.is_valid()) usage("cannot load the certificate or the key");

  std::mutex logLock;
  std::ofstream log;
  if (options.named.count("--log")) log.open(options.named.at("--log"), std::ios::app);

  server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    if (log.is_open()) {
      const std::lock_guard lock(logLock);
      log << request.method << " " << request.target << " "
          << request.get_header_value("User-Agent")
          << (request.has_header("Authorization") || request.has_header("Proxy-Authorization")
                  ? " credentials"
                  : "")
          << std::endl;
    }
    const std::string& listPath = options.named.at("--path");
    if (pathOf(request.target) == listPath) {
      answerList(options, list, response);
    } else if (const std::string path = pathOf(request.target);
               path.substr(0, path.find('?')) == listPath + ".sig") {
      if (signed_) {
        response.set_content(signature, "text/plain");
      } else {
        response.status = 404;
        response.set_content("no signature\n", "text/plain");
      }
    } else {
      response.set_content(list, "text/csv");
    }
  });

  if (!server.bind_to_port("127.0.0.1", std::stoi(options.named.at("--port")))) {
    usage("cannot listen on 127.0.0.1:" + options.named.at("--port"));
  }
  if (options.named.count("--ready")) {
    const std::string ready = options.named.at("--ready");
    std::ofstream(ready + ".part") << "listening\n";
    std::rename((ready + ".part").c_str(), ready.c_str());
  }
  return server.listen_after_bind() ? 0 : 1;
}
