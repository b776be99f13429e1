// The fetch's rules over a scripted backend: which answers count, where redirects lead, and
// when a body is whole.
#include "downloader/fetch_rules.h"

#include <gtest/gtest.h>

#include <map>

#include "downloader/download_failure.h"

namespace quibex::downloader {
namespace {

// One scripted answer of the fake backend.
struct Scripted {
  // The status the fake backend reports in the answer's head; 200 leads to the body, and 3xx with
  // a location leads to a redirect.
  long status = 200;
  std::optional<std::string> location;
  std::optional<std::uint64_t> contentLength;
  std::vector<std::string> chunks;
  BodyEnd end = BodyEnd::Unmarked;
  std::optional<DownloaderError> failure;  // raised by the backend once the chunks are delivered
};

// Answers each address as scripted, and writes down every address asked for and where it came
// from.
class ScriptedSession : public HttpSession {
 public:
  // Each test builds its own map of answers, keyed by the exact address, after resolving, that
  // fetchBody is expected to ask for.
  explicit ScriptedSession(std::map<std::string, Scripted> answers)
      : answers_(std::move(answers)) {}

  // Records the address and its source before looking the address up, so an unscripted address
  // still shows in `asked` when the 404 is thrown. The reader decides from the head alone whether
  // it wants the body; a redirect or refused status gets no chunks. A scripted failure is thrown
  // only after the chunks are delivered, so a partial body can precede it.
  BodyEnd get(const std::string& url, AddressSource source, AnswerReader& reader) override {
    asked.push_back(url);
    sources.push_back(source);
    const auto found = answers_.find(url);
    if (found == answers_.end()) {
      // An address that is asked for but not scripted fails as a plain 404, so a case that
      // resolves a redirect wrongly fails on the recorded addresses rather than on a crash.
      throw DownloaderError(DownloadFailure::HttpStatus, 404, "nothing scripted for " + url);
    }
    const Scripted& answer = found->second;
    AnswerHead head;
    head.status = answer.status;
    head.location = answer.location;
    head.contentLength = answer.contentLength;
    const bool wanted = reader.head(head);
    if (wanted) {
      for (const std::string& chunk : answer.chunks) reader.body(chunk);
    }
    if (answer.failure) throw *answer.failure;
    return answer.end;
  }

  std::vector<std::string> asked;
  std::vector<AddressSource> sources;

 private:
  std::map<std::string, Scripted> answers_;
};

class RecordingSink : public BodySink {
 public:
  // Only records the announced length; this sink never refuses, unlike the LimitedSink below.
  void lengthKnown(std::uint64_t total) override { announced = total; }
  void received(std::span<const char> bytes) override { body.append(bytes.begin(), bytes.end()); }
  std::optional<std::uint64_t> announced;
  std::string body;
};

// A port and a path with a folder, so the redirect cases can show which parts of the address a
// relative location keeps.
const std::string kUrl = "https://quibex.test:8443/lists/kez.csv";
// 14 bytes, counting the CR and LF; the length cases below are measured against it.
const std::string kList = "demo-app,2.0\r\n";

struct RuleCase {
  const char* name;
  std::map<std::string, Scripted> answers;
  std::vector<std::string> asked;
  std::optional<DownloadFailure> failure;  // none: the body is whole and delivered
  std::string detail = {};                 // in the failure's line
};

// Builds a Scripted answer in the order of its fields; the backend failure defaults to none.
Scripted answer(long status, std::optional<std::string> location,
                std::optional<std::uint64_t> contentLength, std::vector<std::string> chunks,
                BodyEnd end = BodyEnd::Unmarked, std::optional<DownloaderError> failure = {}) {
  return {status, std::move(location), contentLength, std::move(chunks), end, std::move(failure)};
}

// Each redirect carries the body "moved", so the test can check that a redirect's own body never
// reaches the sink.
Scripted redirectTo(std::string location, long status = 302) {
  return answer(status, std::move(location), std::nullopt, {"moved"});
}

// A 200 whose announced length is the body's exact size; for kList that is 14, delivered in one
// chunk.
Scripted whole(std::string body = kList) {
  const std::uint64_t length = body.size();
  return answer(200, std::nullopt, length, {std::move(body)});
}

// A status with no location and a body of "gone", for the statuses that must be refused outright.
Scripted withStatus(long status) { return answer(status, std::nullopt, std::nullopt, {"gone"}); }

const std::string kAt = "https://quibex.test:8443/lists/";

// Builds two redirect chains over the addresses kUrl, kAt+"1", kAt+"2" and so on up to
// kAt+(kMaxRedirects+1). In `endless`, every address redirects to the next, so fetchBody asks kUrl
// and kMaxRedirects further addresses and then refuses. In `fiveThenList`, the address at index
// kMaxRedirects serves the list instead. For example, with kMaxRedirects at 5, indexes 0 to 4
// redirect and index 5 answers 200. The relative targets "1", "2" and so on resolve against the
// lists/ folder.
std::vector<RuleCase> ruleCases() {
  std::map<std::string, Scripted> endless;
  std::map<std::string, Scripted> fiveThenList;
  std::vector<std::string> endlessAsked;
  std::vector<std::string> fiveAsked;
  // The loop goes one past kMaxRedirects so that `endless` also scripts the address beyond the
  // last followed redirect; that address must never be asked.
  for (int i = 0; i <= kMaxRedirects + 1; ++i) {
    const std::string from = i == 0 ? kUrl : kAt + std::to_string(i);
    endless[from] = redirectTo(std::to_string(i + 1));
    if (i <= kMaxRedirects) endlessAsked.push_back(from);
    fiveThenList[from] = i < kMaxRedirects ? redirectTo(std::to_string(i + 1)) : whole();
    if (i <= kMaxRedirects) fiveAsked.push_back(from);
  }
  return {
      {"LengthMatched", {{kUrl, whole()}}, {kUrl}, std::nullopt},
      {"LengthMatchedInPieces",
       {{kUrl, answer(200, std::nullopt, kList.size(), {"demo-", "app,2.0\r\n"})}},
       {kUrl},
       std::nullopt},
      {"EndedBeforeItsLength",
       {{kUrl, answer(200, std::nullopt, kList.size(), {"demo-app,2."})}},
       {kUrl},
       DownloadFailure::Connection,
       "after 11 of the 14 bytes"},
      {"LongerThanItsLength",
       {{kUrl, answer(200, std::nullopt, 3, {kList})}},
       {kUrl},
       DownloadFailure::Connection,
       "after 14 of the 3 bytes"},
      {"MarkedEndWithoutLength",
       {{kUrl, answer(200, std::nullopt, std::nullopt, {kList}, BodyEnd::Marked)}},
       {kUrl},
       std::nullopt},
      {"UnmarkedEndWithoutLength",
       {{kUrl, answer(200, std::nullopt, std::nullopt, {"Other,1.0\r"})}},
       {kUrl},
       DownloadFailure::Connection,
       "could not be told from a whole one"},
      {"QueryOnlyRedirect",
       {{kUrl, redirectTo("?v=2")}, {kUrl + "?v=2", whole()}},
       {kUrl, kUrl + "?v=2"},
       std::nullopt},
      {"PathRelativeRedirect",
       {{kUrl, redirectTo("../moved.csv", 301)}, {"https://quibex.test:8443/moved.csv", whole()}},
       {kUrl, "https://quibex.test:8443/moved.csv"},
       std::nullopt},
      {"NetworkPathRedirect",
       {{kUrl, redirectTo("//mirror.test/kez.csv", 307)}, {"https://mirror.test/kez.csv", whole()}},
       {kUrl, "https://mirror.test/kez.csv"},
       std::nullopt},
      {"EachRedirectStatus",
       {{kUrl, redirectTo("a", 303)}, {kAt + "a", redirectTo("b", 308)}, {kAt + "b", whole()}},
       {kUrl, kAt + "a", kAt + "b"},
       std::nullopt},
      {"BytesOutsideAsciiSentEncoded",
       {{kUrl, redirectTo("\xE6\x96\xB0 list.csv")}, {kAt + "%E6%96%B0%20list.csv", whole()}},
       {kUrl, kAt + "%E6%96%B0%20list.csv"},
       std::nullopt},
      {"FiveRedirectsAreFollowed", fiveThenList, fiveAsked, std::nullopt},
      {"TheSixthRedirectIsRefused", endless, endlessAsked, DownloadFailure::Redirect,
       "more than 5 redirects"},
      {"RedirectToHttp",
       {{kUrl, redirectTo("http://quibex.test:8443/kez.csv?token=secret")}},
       {kUrl},
       DownloadFailure::Redirect,
       "not https: http://quibex.test:8443/kez.csv"},
      {"RedirectToAnotherScheme",
       {{kUrl, redirectTo("ftp://quibex.test/kez.csv")}},
       {kUrl},
       DownloadFailure::Redirect,
       "not https: ftp://quibex.test/kez.csv"},
      {"RedirectWithControlCharacters",
       {{kUrl, redirectTo("/\x1b[2J\r\nkez.csv?x=\x1b")}},
       {kUrl},
       DownloadFailure::Redirect,
       "control characters: https://quibex.test:8443/<U+001B>[2J<CR><LF>kez.csv"},
      {"RedirectWithoutAddress",
       {{kUrl, answer(302, std::nullopt, std::nullopt, {})}},
       {kUrl},
       DownloadFailure::Redirect,
       "without an address"},
      {"NotFound", {{kUrl, withStatus(404)}}, {kUrl}, DownloadFailure::HttpStatus, "status 404"},
      {"ProxyAuthenticationFromTheServer",
       {{kUrl, withStatus(407)}},
       {kUrl},
       DownloadFailure::HttpStatus,
       "status 407"},
      {"NoContent", {{kUrl, withStatus(204)}}, {kUrl}, DownloadFailure::HttpStatus, "status 204"},
      {"NotModified",
       {{kUrl, redirectTo("/elsewhere", 304)}},
       {kUrl},
       DownloadFailure::HttpStatus,
       "status 304"},
      {"BackendFailurePassesThrough",
       {{kUrl, answer(200, std::nullopt, kList.size(), {"demo"}, BodyEnd::Unmarked,
                      DownloaderError(DownloadFailure::Deadline, 28, "too slow"))}},
       {kUrl},
       DownloadFailure::Deadline,
       "too slow"},
  };
}

// Each RuleCase is one instantiation, named by its `name` field.
class FetchRules : public testing::TestWithParam<RuleCase> {};

// Every case checks the exact list of addresses asked. A success must deliver exactly kList. A
// failure must be of the expected kind and must contain the expected detail. Its line must not
// contain a raw escape byte or a '?', and the sink must never hold a redirect body.
TEST_P(FetchRules, FollowAndCheckAsTheRulesSay) {
  const RuleCase& rule = GetParam();
  ScriptedSession session(rule.answers);
  RecordingSink sink;
  std::optional<DownloaderError> raised;
  try {
    // fetchBody returns nothing the test uses; the outcome is read from the sink and from what is
    // thrown.
    fetchBody(session, kUrl, sink);
  } catch (const DownloaderError& failure) {
    raised = failure;
  }
  EXPECT_EQ(session.asked, rule.asked);
  if (!rule.failure) {
    // On an unexpected failure the message prints what() of the failure that was raised.
    ASSERT_FALSE(raised) << raised->what();
    EXPECT_EQ(sink.body, kList);
    return;
  }
  ASSERT_TRUE(raised) << "no failure";
  EXPECT_EQ(raised->kind(), *rule.failure) << raised->what();
  const std::string line = raised->what();
  // The detail only has to appear somewhere in the line, so the expected text can be a fragment
  // such as "status 404".
  EXPECT_NE(line.find(rule.detail), std::string::npos) << line;
  // Nothing a server chose reaches the line raw, nor any query.
  EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  // The query-carrying redirect cases have their query removed from the detail, so no '?' may
  // reach any failure's line.
  EXPECT_EQ(line.find('?'), std::string::npos) << line;
  // A redirect's own body is never taken for the list's.
  EXPECT_EQ(sink.body.find("moved"), std::string::npos);
}

// The parameter's name becomes the test's suffix, so each name must be a valid and unique test
// name.
INSTANTIATE_TEST_SUITE_P(Cases, FetchRules, testing::ValuesIn(ruleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The 200 answer's announced length reaches the sink before its bytes, so that its limit can
// refuse the list before any is written.
TEST(FetchRulesLength, TheAnnouncedLengthGoesToTheSinkFirst) {
  // The 200 answer announces 9999 bytes but delivers no chunks, so the failure can only come from
  // lengthKnown.
  ScriptedSession session({{kUrl, answer(200, std::nullopt, 9999, {})}});
  // The sink refuses as soon as it learns the length, and reports that length back in the detail.
  struct LimitedSink : RecordingSink {
    void lengthKnown(std::uint64_t total) override {
      throw DownloaderError(DownloadFailure::TooLarge, 0, "limit " + std::to_string(total));
    }
  } sink;
  try {
    // If fetchBody returns instead of passing on the sink's exception, the test fails here.
    fetchBody(session, kUrl, sink);
    ADD_FAILURE() << "no failure";
  } catch (const DownloaderError& failure) {
    EXPECT_EQ(failure.kind(), DownloadFailure::TooLarge);
    // The sink's failure must pass through unchanged; its detail shows that lengthKnown got the
    // announced 9999.
    EXPECT_EQ(failure.detail(), "limit 9999");
  }
}

// The backend lets http through only for the address it was given, never for a redirect's target.
TEST(FetchRulesSource, OnlyTheFirstAddressIsTheSettingsEveryOtherARedirects) {
  // A chain of two redirects, so that both a first and a later redirect target show their source.
  ScriptedSession session(
      {{kUrl, redirectTo("a")}, {kAt + "a", redirectTo("b")}, {kAt + "b", whole()}});
  RecordingSink sink;
  fetchBody(session, kUrl, sink);
  // Only the address fetchBody was called with counts as coming from the settings; each redirect
  // target is marked Redirect.
  EXPECT_EQ(session.sources, (std::vector<AddressSource>{AddressSource::Settings,
                                                          AddressSource::Redirect,
                                                          AddressSource::Redirect}));
}

}  // namespace
}  // namespace quibex::downloader
