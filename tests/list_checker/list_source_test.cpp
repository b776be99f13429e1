// A list read once and kept: every later reading meets the same bytes and the same failure as the
// one reading of the file did, and one check opens the file once.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "list_checker/list_check.h"
#include "list_checker/list_source.h"
#include "text_util/utf8.h"

namespace quibex {
namespace {

enum class Step { Opening, Reading, Closing };

// The failure that each step raises when it is told to fail, in the order of Step.
PlatformFailure failureOf(Step step) {
  static const PlatformFailure kFailures[] = {
      {FailureNumber::PermissionDenied, "opening the list", 32},
      {FailureNumber::DeviceIoError, "reading the list", 23},
      {FailureNumber::DeviceIoError, "closing the list", 5},
  };
  return kFailures[static_cast<int>(step)];
}

// A file that gives its bytes two at a time and fails at the step it is told to.
class ScriptedFile : public InputFile {
 public:
  ScriptedFile(std::string bytes, std::optional<Step> failAt)
      : bytes_(std::move(bytes)), failAt_(failAt) {}

  std::size_t read(std::span<char> buffer) override {
    if (next_ == bytes_.size() && failAt_ == Step::Reading) throw failureOf(Step::Reading);
    const std::size_t count = std::min({buffer.size(), bytes_.size() - next_, std::size_t{2}});
    std::copy_n(bytes_.data() + next_, count, buffer.data());
    next_ += count;
    return count;
  }

  void close() override {
    if (failAt_ == Step::Closing) throw failureOf(Step::Closing);
  }

 private:
  std::string bytes_;
  std::optional<Step> failAt_;
  std::size_t next_ = 0;
};

// What a reading from the start met: the bytes, and the failure that ended it with its step.
struct Met {
  std::string bytes;
  std::optional<Step> failedAt;
  int number = 0;
  std::string operation;
  long systemCode = 0;
  bool operator==(const Met&) const = default;
};

Met readThrough(const ListSource& source) {
  Met met;
  Step step = Step::Opening;
  try {
    const std::unique_ptr<InputFile> file = source.open();
    step = Step::Reading;
    char block[3];
    while (const std::size_t got = file->read(block)) met.bytes.append(block, got);
    step = Step::Closing;
    file->close();
  } catch (const PlatformFailure& failure) {
    met.failedAt = step;
    met.number = failure.number();
    met.operation = failure.operation();
    met.systemCode = failure.systemCode();
  }
  return met;
}

struct ReplayCase {
  const char* name;
  std::optional<Step> failAt;
  Met met;
};

const std::string kBytes = "a,1\r\nb,2";

const ReplayCase kReplayCases[] = {
    {"Whole", std::nullopt, {kBytes, std::nullopt, 0, "", 0}},
    {"OpeningFails", Step::Opening, {"", Step::Opening, 70, "opening the list", 32}},
    {"ReadingFailsAfterTheBytes",
     Step::Reading,
     {kBytes, Step::Reading, 57, "reading the list", 23}},
    {"ClosingFails", Step::Closing, {kBytes, Step::Closing, 57, "closing the list", 5}},
};

class ReadOnce : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(ReadOnce, EveryReadingMeetsWhatTheOneReadingOfTheFileMet) {
  int opened = 0;
  const std::optional<Step> failAt = GetParam().failAt;
  const ListSource file{u"kez.csv", [&]() -> std::unique_ptr<InputFile> {
                          ++opened;
                          if (failAt == Step::Opening) throw failureOf(Step::Opening);
                          return std::make_unique<ScriptedFile>(kBytes, failAt);
                        }};
  ASSERT_EQ(readThrough(file), GetParam().met) << "the scripted file itself";
  opened = 0;

  const ListSource kept = readOnce(file);
  EXPECT_EQ(kept.name, u"kez.csv");
  for (int reading = 0; reading < 3; ++reading) {
    EXPECT_EQ(readThrough(kept), GetParam().met) << "reading " << reading;
  }
  EXPECT_EQ(opened, 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, ReadOnce, ::testing::ValuesIn(kReplayCases),
                         [](const auto& info) { return std::string(info.param.name); });

CodePage latin1() {
  return {u"Latin-1",
          [](std::string_view bytes) {
            std::u16string text;
            for (const char c : bytes) text.push_back(static_cast<unsigned char>(c));
            return text;
          },
          [](std::u16string_view) { return std::string(); }};
}

TEST(CheckList, OpensTheFileOnceForAllOfItsReadings) {
  // A UTF-8 mark and UTF-8 text read in another code page: the check reads the records, the
  // encoding's evidence, the list without its mark, the list in UTF-8, and runs quibex's check.
  int opened = 0;
  const ListSource file{u"kez.csv", [&] {
                          ++opened;
                          return listSourceOfBytes(u"kez.csv", "\xEF\xBB\xBF\xE8\xA1\xA8,2.0\r\n")
                              .open();
                        }};
  const CodePage utf8{u"UTF-8", [](std::string_view bytes) { return decodeUtf8(bytes); },
                      [](std::u16string_view text) { return encodeUtf8(text); }};
  const CheckedList checked =
      checkList(file, CodePages{latin1(), utf8, latin1(), u"--code-page 932"},
                Application{u"\u8868", u"1.0"});

  std::vector<WarningKind> kinds;
  for (const ListWarning& warning : checked.warnings) kinds.push_back(warning.kind);
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), WarningKind::Utf8ByteOrderMark), kinds.end());
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), WarningKind::Utf8InAnotherCodePage),
            kinds.end());
  ASSERT_TRUE(checked.verdict);
  EXPECT_EQ(checked.list.records.size(), 1u);
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace quibex
