// Puts the calling process where its traffic cannot leave this machine and where only it trusts
// the test authority: the entry point of the cases that need a network calls it before the first
// case (tests/downloader/private_network_main.cpp), and in_private_network runs a command there
// for the demo and the benchmark. Both need root.
//
// The process gets a network namespace of its own, with loopback alone and up, or joins the one
// kept in a file (unshare --net=FILE), and a private mount namespace in which
//   /etc/hosts                          maps localhost, quibex.test and the extra hosts to
//                                       loopback
//   /etc/resolv.conf                    names 127.0.0.1, where nothing answers, so every other
//                                       name fails to resolve without a query leaving the machine
//   /etc/ssl/certs/ca-certificates.crt  is the authority, the system's store as libcurl and Wine
//                                       read it
// These are copies on a memory file system that only the namespace sees, and vanish with it.
// The process and its children get QUIBEX_PRIVATE_NETWORK=1, and QUIBEX_PRIVATE_HOSTS, the file
// behind /etc/hosts, which a test may rewrite in place (to take quibex.test out, say). Each call
// in a fresh process makes fresh namespaces, so port 8443 is free in every one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quibex {

// Enters the namespaces and fills them, in this process: no program is started again. The
// process must still be single-threaded, as the kernel asks of a process that changes its
// namespaces. An empty network makes a new one. Throws std::system_error (or
// std::filesystem::filesystem_error) naming the step that failed.
void enterPrivateNetwork(const std::filesystem::path& authority,
                         const std::filesystem::path& network = {},
                         const std::vector<std::string>& extraHosts = {});

}  // namespace quibex
