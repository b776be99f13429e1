// The fakes of fetchList, the saving protocol's file operations and the folder's turn.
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

std::vector<std::string>& everyCall() {
  static std::vector<std::string> made;
  return made;
}

void reset() {
  script() = Script{};
  calls().clear();
  everyCall().clear();
}

}  // namespace fake

namespace {

// A call of the saving protocol, in both records.
void record(const std::string& call) {
  fake::calls().push_back(call);
  fake::everyCall().push_back(call);
}

class FakeTurn : public Turn {
 public:
  ~FakeTurn() override { fake::everyCall().push_back("end of turn"); }
};

class FakeTemporaryList : public TemporaryList {
 public:
  ~FakeTemporaryList() override {
    if (!committed_) record("discard");
  }
  void write(std::span<const char> bytes) override {
    record("write " + std::string(bytes.begin(), bytes.end()));
  }
  void commit() override {
    record("commit");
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
  record("create " + narrow(listName));
  if (fake::script().createFailure) throw *fake::script().createFailure;
  return std::make_unique<FakeTemporaryList>();
}

void holdListAsUnreachable(const std::u16string& listName, std::chrono::milliseconds hold) {
  record("hold " + narrow(listName) + " " + std::to_string(hold.count()) + "ms");
  if (fake::script().holdFailure) throw *fake::script().holdFailure;
}

void removeLeftoverList(const std::u16string& listName) {
  record("remove " + narrow(listName));
  if (fake::script().removeFailure) throw *fake::script().removeFailure;
}

bool waitUntilListTaken(const std::u16string& listName, std::chrono::milliseconds bound) {
  fake::everyCall().push_back("wait taken " + narrow(listName) + " " +
                              std::to_string(bound.count()) + "ms");
  return true;
}

std::unique_ptr<Turn> takeTurn(std::chrono::milliseconds bound) {
  if (fake::script().turnFailure) throw *fake::script().turnFailure;
  fake::everyCall().push_back("turn " + std::to_string(bound.count()) + "ms");
  return std::make_unique<FakeTurn>();
}

}  // namespace quibex::downloader
