// The fake's session, temporary list and turn, and its records.
#include "fake_downloader_system.h"

#include <new>

namespace quibex::downloader {

namespace {

// The scripted answers: the signature's to an address that ends in ".sig", the list's to any
// other.
class ScriptedSession : public HttpSession {
 public:
  explicit ScriptedSession(FakeDownloaderSystem& system) : system_(system) {}
  ~ScriptedSession() override { system_.recordFetch("session closed"); }

  BodyEnd get(const std::string& url, AddressSource /*source*/, AnswerReader& reader) override {
    system_.recordFetch("get " + url);
    const FakeDownloaderSystem::Script& script = system_.script;
    if (script.fetchRunsOutOfMemory) throw std::bad_alloc();
    AnswerHead head;
    if (url.ends_with(".sig")) {
      if (script.signatureFailure) throw *script.signatureFailure;
      if (!script.signature) {
        head.status = 404;
        reader.head(head);
        return BodyEnd::Marked;
      }
      head.status = 200;
      head.contentLength = script.signature->size();
      if (reader.head(head)) reader.body(*script.signature);
      return BodyEnd::Marked;
    }
    head.status = 200;
    head.contentLength = script.announcedLength;
    if (reader.head(head)) {
      for (const std::string& chunk : script.chunks) reader.body(chunk);
    }
    if (script.fetchFailure) throw *script.fetchFailure;
    return BodyEnd::Marked;
  }

 private:
  FakeDownloaderSystem& system_;
};

class FakeTurn : public Turn {
 public:
  explicit FakeTurn(FakeDownloaderSystem& system) : system_(system) {}
  ~FakeTurn() override { system_.everyCall.push_back("end of turn"); }

 private:
  FakeDownloaderSystem& system_;
};

class FakeTemporaryList : public TemporaryList {
 public:
  explicit FakeTemporaryList(FakeDownloaderSystem& system) : system_(system) {}
  ~FakeTemporaryList() override {
    if (!committed_) system_.record("discard");
  }
  void write(std::span<const char> bytes) override {
    system_.record("write " + std::string(bytes.begin(), bytes.end()));
  }
  void commit() override {
    system_.record("commit");
    system_.recordFetch("commit");
    if (system_.script.commitFailure) throw *system_.script.commitFailure;
    committed_ = true;
  }

 private:
  FakeDownloaderSystem& system_;
  bool committed_ = false;
};

std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

}  // namespace

void FakeDownloaderSystem::record(const std::string& call) {
  calls.push_back(call);
  everyCall.push_back(call);
}

std::unique_ptr<HttpSession> FakeDownloaderSystem::openSession(const FetchSettings& settings) {
  recordFetch("session " + std::to_string(settings.deadline.count()) + "ms");
  return std::make_unique<ScriptedSession>(*this);
}

std::unique_ptr<TemporaryList> FakeDownloaderSystem::createTemporaryList(
    const std::u16string& listName) {
  record("create " + narrow(listName));
  if (script.createFailure) throw *script.createFailure;
  return std::make_unique<FakeTemporaryList>(*this);
}

std::unique_ptr<TemporaryList> FakeDownloaderSystem::createReplacement(
    const std::u16string& fileName) {
  if (script.replacementRefusal) throw *script.replacementRefusal;
  return createTemporaryList(fileName);
}

void FakeDownloaderSystem::holdListAsUnreachable(const std::u16string& listName,
                                                 std::chrono::milliseconds hold) {
  record("hold " + narrow(listName) + " " + std::to_string(hold.count()) + "ms");
  if (script.holdFailure) throw *script.holdFailure;
}

void FakeDownloaderSystem::removeLeftoverList(const std::u16string& listName) {
  record("remove " + narrow(listName));
  if (script.removeFailure) throw *script.removeFailure;
}

bool FakeDownloaderSystem::waitUntilListTaken(const std::u16string& listName,
                                              std::chrono::milliseconds bound) {
  everyCall.push_back("wait taken " + narrow(listName) + " " + std::to_string(bound.count()) +
                      "ms");
  return !script.listIsThereWithoutTurn;
}

TurnAnswer FakeDownloaderSystem::takeTurn(std::chrono::milliseconds bound) {
  if (script.turnOutcome != TurnOutcome::Taken) {
    everyCall.push_back("no turn " + std::to_string(bound.count()) + "ms");
    return {script.turnOutcome, 11, {}};
  }
  everyCall.push_back("turn " + std::to_string(bound.count()) + "ms");
  return {TurnOutcome::Taken, 0, std::make_unique<FakeTurn>(*this)};
}

}  // namespace quibex::downloader
