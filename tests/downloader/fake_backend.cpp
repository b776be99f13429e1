// The fakes of fetchList and the saving protocol's file operations.
#include "fake_backend.h"

#include <new>

#include "downloader/fetch.h"
#include "downloader/saved_list.h"

namespace quibex::downloader {

namespace fake {

Script& script() {
  static Script current;
  return current;
}

std::vector<std::string>& calls() {
  static std::vector<std::string> made;
  return made;
}

void reset() {
  script() = Script{};
  calls().clear();
}

}  // namespace fake

namespace {

class FakeTemporaryList : public TemporaryList {
 public:
  ~FakeTemporaryList() override {
    if (!committed_) fake::calls().push_back("discard");
  }
  void write(std::span<const char> bytes) override {
    fake::calls().push_back("write " + std::string(bytes.begin(), bytes.end()));
  }
  void commit() override {
    fake::calls().push_back("commit");
    if (fake::script().commitFailure) throw *fake::script().commitFailure;
    committed_ = true;
  }

 private:
  bool committed_ = false;
};

std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

}  // namespace

void fetchList(const FetchSettings&, BodySink& sink) {
  const fake::Script& script = fake::script();
  if (script.fetchRunsOutOfMemory) throw std::bad_alloc();
  if (script.announcedLength) sink.lengthKnown(*script.announcedLength);
  for (const std::string& chunk : script.chunks) sink.received(chunk);
  if (script.fetchFailure) throw *script.fetchFailure;
}

std::unique_ptr<TemporaryList> createTemporaryList(const std::u16string& listName) {
  fake::calls().push_back("create " + narrow(listName));
  if (fake::script().createFailure) throw *fake::script().createFailure;
  return std::make_unique<FakeTemporaryList>();
}

void holdListAsUnreachable(const std::u16string& listName, std::chrono::milliseconds hold) {
  fake::calls().push_back("hold " + narrow(listName) + " " + std::to_string(hold.count()) + "ms");
  if (fake::script().holdFailure) throw *fake::script().holdFailure;
}

void removeLeftoverList(const std::u16string& listName) {
  fake::calls().push_back("remove " + narrow(listName));
}

}  // namespace quibex::downloader
