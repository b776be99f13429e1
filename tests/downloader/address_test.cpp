// Redirect targets read against their base as RFC 3986 resolves them, and addresses as a
// failure line shows them.
#include "downloader/address.h"

#include <gtest/gtest.h>

#include "downloader/shown_text.h"

namespace quibex::downloader {
namespace {

// A reference and the address it should resolve to; std::nullopt is the result expected when the
// resolver gives no target.
struct ReferenceCase {
  std::string reference;
  std::optional<std::string> target;
};

// The examples of RFC 3986 section 5.4 against its base, the normal ones and the abnormal ones
// (the fragments dropped, since a target is only ever asked for).
TEST(Address, ReferencesResolveAsRfc3986SectionFiveFourShows) {
  // The base of RFC 3986 section 5.4. The expected targets leave out fragments, so "g#s" is
  // expected to resolve as "g" does.
  const std::string base = "http://a/b/c/d;p?q";
  const ReferenceCase cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q"},
      {"g#s", "http://a/b/c/g"},
      {"g?y#s", "http://a/b/c/g?y"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g"},
      {"http:g", "http:g"},  // strict: a scheme makes the reference absolute
      {"", std::nullopt},
  };
  // The reference is streamed with a failed check, so a failure names the case that broke.
  for (const ReferenceCase& testCase : cases) {
    EXPECT_EQ(resolveReference(base, testCase.reference), testCase.target)
        << "reference: " << testCase.reference;
  }
}

// The redirects a list server sends, against the address of the list.
TEST(Address, ListRedirectsKeepTheirHostPortAndPath) {
  // A base with a port and a query. Relative references are expected to keep the host and port,
  // and a fragment-only reference is expected to give back the base with its query.
  const std::string base = "https://quibex.test:8443/lists/kez.csv?old=1";
  const ReferenceCase cases[] = {
      {"?v=2", "https://quibex.test:8443/lists/kez.csv?v=2"},
      {"moved.csv", "https://quibex.test:8443/lists/moved.csv"},
      {"../kez.csv", "https://quibex.test:8443/kez.csv"},
      {"/kez.csv", "https://quibex.test:8443/kez.csv"},
      {"//mirror.test/kez.csv", "https://mirror.test/kez.csv"},
      {"http://quibex.test/kez.csv", "http://quibex.test/kez.csv"},
      {"HTTPS://Other.test/a/./b/../kez.csv", "HTTPS://Other.test/a/kez.csv"},
      {"https://quibex.test", "https://quibex.test"},
      {"#top", "https://quibex.test:8443/lists/kez.csv?old=1"},
  };
  for (const ReferenceCase& testCase : cases) {
    EXPECT_EQ(resolveReference(base, testCase.reference), testCase.target)
        << "reference: " << testCase.reference;
  }
  // A base that has no scheme cannot be resolved against, so even a query-only reference yields
  // std::nullopt.
  EXPECT_EQ(resolveReference("kez.csv", "?v=2"), std::nullopt) << "a base without a scheme";
}

// A scheme must start with a letter, so "1http" gives an empty scheme. A network-path or
// absolute-path reference gives an empty scheme too.
TEST(Address, SchemesAreReadInLowerCase) {
  EXPECT_EQ(schemeOf("HTTPS://quibex.test/"), "https");
  EXPECT_EQ(schemeOf("http://quibex.test/"), "http");
  EXPECT_EQ(schemeOf("//quibex.test/"), "");
  EXPECT_EQ(schemeOf("/kez.csv"), "");
  EXPECT_EQ(schemeOf("1http://x/"), "");
}

// A list address and the signature address expected for it.
struct SignatureCase {
  std::string list;
  std::string signature;
};

// ".sig" goes right after the path, before the query. With the list at ".../lists/", the expected
// signature is ".../lists/.sig". A second '?' inside the query is kept as it stands.
TEST(Address, TheSignatureIsBesideTheListsPathAndKeepsTheQuery) {
  const SignatureCase cases[] = {
      {"https://quibex.test/kez.csv", "https://quibex.test/kez.csv.sig"},
      {"https://quibex.test/kez.csv?v=1", "https://quibex.test/kez.csv.sig?v=1"},
      {"https://quibex.test/kez.csv?v=1&t=a?b", "https://quibex.test/kez.csv.sig?v=1&t=a?b"},
      {"https://quibex.test/kez.csv?", "https://quibex.test/kez.csv.sig?"},
      {"https://quibex.test:8443/lists/", "https://quibex.test:8443/lists/.sig"},
      // A fragment is never sent, so it does not reach the signature's address either.
      {"https://quibex.test/kez.csv#top", "https://quibex.test/kez.csv.sig"},
      {"https://quibex.test/kez.csv?v=1#top?x", "https://quibex.test/kez.csv.sig?v=1"},
  };
  for (const SignatureCase& testCase : cases) {
    EXPECT_EQ(signatureAddress(testCase.list), testCase.signature) << testCase.list;
  }
}

struct ShownCase {
  std::string text;
  std::string shown;
};

// A shown address drops the query and the fragment. CR, LF and TAB are named, and other controls
// are expected as <U+XXXX>, U+007F and U+2028 included. Multi-byte text that is not a control
// passes through unchanged.
TEST(Address, AShownAddressLosesItsQueryAndNamesItsControlCharacters) {
  const ShownCase cases[] = {
      {"https://quibex.test/kez.csv?token=secret", "https://quibex.test/kez.csv"},
      {"https://quibex.test/kez.csv#part?x", "https://quibex.test/kez.csv"},
      {"https://quibex.test/\x1b[2Jkez.csv", "https://quibex.test/<U+001B>[2Jkez.csv"},
      {"https://quibex.test/a\r\nb\tc", "https://quibex.test/a<CR><LF>b<TAB>c"},
      {"http://x/\xE2\x80\xA8y\x7f", "http://x/<U+2028>y<U+007F>"},
      {"https://quibex.test/\xE6\x96\xB0.csv", "https://quibex.test/\xE6\x96\xB0.csv"},
  };
  for (const ShownCase& testCase : cases) {
    EXPECT_EQ(shownAddress(testCase.text), testCase.shown) << testCase.text;
  }
  // The std::string is built with an explicit length of 5 so that the NUL byte stays in it; a
  // plain literal would end at the NUL. Unlike shownAddress, visibleServerText keeps everything
  // from the '?' on.
  EXPECT_EQ(visibleServerText(std::string("a\0b?c", 5)), "a<NUL>b?c");
}

}  // namespace
}  // namespace quibex::downloader
