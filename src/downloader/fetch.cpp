// The one fetch: the list, its signature, then the commit, in one session.
#include "downloader/fetch.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "downloader/fetch_rules.h"
#include "downloader/list_sink.h"
#include "downloader/signed_list.h"

namespace quibex::downloader {

namespace {

// The list being written, and a copy of its bytes where its signature is to be checked.
class ListWithCopy : public TemporaryList {
 public:
  ListWithCopy(TemporaryList& list, bool copied) : list_(list), copied_(copied) {}

  void write(std::span<const char> bytes) override {
    if (copied_) copy_.append(bytes.begin(), bytes.end());
    list_.write(bytes);
  }
  void commit() override { list_.commit(); }
  const std::string& copy() const { return copy_; }

 private:
  TemporaryList& list_;
  const bool copied_;
  std::string copy_;
};

}  // namespace

std::optional<HeldSignature> fetchList(DownloaderSystem& system, const FetchSettings& settings,
                                       TemporaryList& list, DownloadProgress& progress) {
  const std::vector<PublicKey> keys = listPublicKeys(settings);
  ListWithCopy written(list, !keys.empty());
  ListSink sink(written, settings.maxBytes, progress);
  const std::unique_ptr<HttpSession> session = system.openSession(settings);
  fetchBody(*session, settings.url, sink);
  std::optional<HeldSignature> held;
  if (!keys.empty()) {
    held = checkListSignature(*session, system.signatureCheck(), settings, keys, written.copy());
  }
  written.commit();
  return held;
}

}  // namespace quibex::downloader
