// The fake checker system's files, code pages and streams.
#include "fake_checker_system.h"

#include "text_util/utf8.h"

namespace quibex::checker {

namespace {

// What the fake downloader's temporary list records, and the bytes it puts in place on commit.
class FakeReplacement : public downloader::TemporaryList {
 public:
  // Stands between the checker and the downloader fake's recorded list, sending each call on to
  // it.
  FakeReplacement(std::unique_ptr<downloader::TemporaryList> recorded,
                  std::map<std::u16string, std::string>& files, std::u16string name)
      : recorded_(std::move(recorded)), files_(files), name_(std::move(name)) {}
  void write(std::span<const char> bytes) override {
    recorded_->write(bytes);
    // The bytes only gather here; the files map sees none of them before commit.
    bytes_.append(bytes.begin(), bytes.end());
  }
  void commit() override {
    // The recorded list commits first, so if it throws, as a scripted failure does, the files map
    // is never assigned.
    recorded_->commit();
    files_[name_] = bytes_;
  }

 private:
  std::unique_ptr<downloader::TemporaryList> recorded_;
  // Refers to FakeCheckerSystem's files, which must outlive this object.
  std::map<std::u16string, std::string>& files_;
  std::u16string name_;
  std::string bytes_;
};

CodePage utf8CodePage() {
  return {u"UTF-8", [](std::string_view bytes) { return decodeUtf8(bytes); },
          [](std::u16string_view text) { return encodeUtf8(text); }};
}

CodePage latin1CodePage() {
  return {u"Latin-1",
          [](std::string_view bytes) {
            // Each byte becomes the code unit of the same value. The unsigned char cast keeps
            // bytes from 0x80 up from sign-extending, so E9 gives U+00E9 and not U+FFE9.
            std::u16string text;
            for (const char c : bytes) text.push_back(static_cast<unsigned char>(c));
            return text;
          },
          [](std::u16string_view text) {
            // Units below 0x100 return to their byte and all others become '?': U+00E9 gives E9,
            // and U+3042 gives '?'.
            std::string bytes;
            for (const char16_t c : text) bytes.push_back(c < 0x100 ? static_cast<char>(c) : '?');
            return bytes;
          }};
}

}  // namespace

std::unique_ptr<downloader::TemporaryList> FakeSavingSystem::createReplacement(
    const std::u16string& fileName) {
  std::unique_ptr<downloader::TemporaryList> recorded =
      FakeDownloaderSystem::createReplacement(fileName);
  // The file changes only with the commit: a failed one leaves what was there.
  return std::make_unique<FakeReplacement>(std::move(recorded), files_, fileName);
}

std::optional<CodePages> FakeCheckerSystem::codePages(const std::optional<std::u16string>& given) {
  // Any name other than UTF-8 or Latin-1 gives nothing, and no name means UTF-8. Comparing an
  // empty optional with u"Latin-1" yields false.
  if (given && *given != u"UTF-8" && *given != u"Latin-1") return std::nullopt;
  CodePage chosen = given == u"Latin-1" ? latin1CodePage() : utf8CodePage();
  // The chosen page, then UTF-8 and Latin-1, and the option text for Latin-1.
  return CodePages{std::move(chosen), utf8CodePage(), latin1CodePage(), u"--code-page Latin-1"};
}

ListSource FakeCheckerSystem::file(const std::u16string& name) {
  // The lookups run when the source is opened, not when file is called, so a test may change files
  // or readFailures in between. The name is captured by value.
  return {name, [this, name]() -> std::unique_ptr<InputFile> {
            // A scripted failure is checked first, so it wins even for a name that files holds.
            if (const auto failure = readFailures.find(name); failure != readFailures.end()) {
              throw failure->second;
            }
            const auto file = files.find(name);
            if (file == files.end()) {
              throw PlatformFailure(FailureNumber::FileNotFound, "opening the version list", 2);
            }
            return listSourceOfBytes(name, file->second).open();
          }};
}

std::optional<std::string> FakeCheckerSystem::environmentVariable(const std::u16string& name) {
  const auto variable = environment.find(name);
  if (variable == environment.end()) return std::nullopt;
  return variable->second;
}

// Each call adds to what is already there, so report holds every line in the order written.
void FakeCheckerSystem::writeReport(const std::u16string& lines) { report += encodeUtf8(lines); }

void FakeCheckerSystem::writeError(const std::u16string& lines) { errors += encodeUtf8(lines); }

}  // namespace quibex::checker
