// The encodings around a list's signature against known values: base64, the DER signature and
// its r and s, the dates of the signature file.
#include <gtest/gtest.h>

#include <string>

#include "downloader/list_signature.h"
#include "downloader/signature_encoding.h"

namespace quibex::downloader {
namespace {

TEST(Base64, RoundTripsAndRefusesWhatIsNotBase64) {
  const std::pair<std::string, std::string> known[] = {
      {"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {std::string("\0\xff", 2), "AP8="}};
  for (const auto& [bytes, text] : known) {
    EXPECT_EQ(encodeBase64(bytes), text);
    EXPECT_EQ(decodeBase64(text), bytes) << text;
  }
  // TR== and TWG= carry bits past the bytes that TQ== and TWE= hold.
  for (const char* bad :
       {"TQ=", "T===", "TQ==TQ==", "TW Fu", "TWF\n", "TQ=a", "****", "TR==", "TWG=", "AP/="}) {
    EXPECT_EQ(decodeBase64(bad), std::nullopt) << bad;
  }
}

RawSignature rawOf(unsigned char rFirst, unsigned char sFirst) {
  RawSignature raw{};
  raw.fill(0x11);
  raw[0] = rFirst;
  raw[32] = sFirst;
  return raw;
}

TEST(DerSignature, RoundTripsWithSignBytesAndLeadingZeros) {
  for (const RawSignature& raw : {rawOf(0x7f, 0x01), rawOf(0x80, 0xff), rawOf(0x00, 0x00)}) {
    const std::string der = derFromRawSignature(raw);
    EXPECT_EQ(rawSignatureFromDer(der), raw);
  }
  // A high bit takes a zero byte in front; a zero byte in front goes.
  EXPECT_EQ(derFromRawSignature(rawOf(0x80, 0x7f)).size(), 2u + 2u + 33u + 2u + 32u);
  EXPECT_EQ(derFromRawSignature(rawOf(0x00, 0x7f)).size(), 2u + 2u + 31u + 2u + 32u);
}

TEST(DerSignature, RefusesAnythingElse) {
  const std::string good = derFromRawSignature(rawOf(0x12, 0x34));
  EXPECT_EQ(rawSignatureFromDer(good + "x"), std::nullopt);               // trailing byte
  EXPECT_EQ(rawSignatureFromDer(good.substr(0, good.size() - 1)), std::nullopt);  // cut
  std::string negative = good;
  negative[4] = static_cast<char>(0x92);  // r's first byte with its sign bit
  EXPECT_EQ(rawSignatureFromDer(negative), std::nullopt);
  EXPECT_EQ(rawSignatureFromDer(""), std::nullopt);
  EXPECT_EQ(rawSignatureFromDer("\x30\x00"), std::nullopt);
}

TEST(SignatureDate, TakesOnlyCalendarDays) {
  EXPECT_EQ(formatDate(*parseDate("2028-02-29")), "2028-02-29");
  EXPECT_EQ(formatDate(*parseDate("2027-12-31") + std::chrono::days(1)), "2028-01-01");
  for (const char* bad : {"2027-02-29", "2027-13-01", "2027-1-01", "27-01-01", "2027/01/01",
                          "2027-01-01 ", "２０２７-01-01", ""}) {
    EXPECT_EQ(parseDate(bad), std::nullopt) << bad;
  }
}

TEST(PublicKeyPem, TakesOnlyAnUncompressedP256Key) {
  // openssl ec -pubout of a P-256 key.
  const std::string pem =
      "-----BEGIN PUBLIC KEY-----\n"
      "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEXg07woH9aXaiPoQCsdoCbre1FsbI\n"
      "dcLuE2E2GPo9XQ3xNtmti5kUKB08wBA98GFtjqpkEQ3irlhAdBqYlGIPwQ==\n"
      "-----END PUBLIC KEY-----\n";
  const std::optional<PublicKey> key = publicKeyFromPem(pem);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->point.size(), 65u);
  EXPECT_EQ(key->point[0], '\x04');
  EXPECT_EQ(subjectPublicKeyInfo(key->point), key->subjectPublicKeyInfo);
  // The same key on one line, as the build carries it.
  EXPECT_TRUE(publicKeyFromPem(
      "-----BEGIN PUBLIC KEY-----MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEXg07woH9aXaiPoQCsdoCbre1FsbI"
      "dcLuE2E2GPo9XQ3xNtmti5kUKB08wBA98GFtjqpkEQ3irlhAdBqYlGIPwQ==-----END PUBLIC KEY-----"));
  // A P-384 key (openssl ec -pubout of a secp384r1 key) is none.
  EXPECT_FALSE(publicKeyFromPem(
      "-----BEGIN PUBLIC KEY-----\n"
      "MHYwEAYHKoZIzj0CAQYFK4EEACIDYgAE1yw9y/xphCj8Bs8niZYNQH5yoC371/2l\n"
      "IIewmpSa56sg9NGTHt8cd/qpoEWyQOwpzlYpymMXLeRfnJUKpROfkA39hStQG7MN\n"
      "DohMHN/DBaHB8aCTXRJF3NCiKjapx0Q8\n"
      "-----END PUBLIC KEY-----\n"));
  EXPECT_FALSE(publicKeyFromPem("no key"));
}

// The configure step checks a publisher's key by the base64 of its DER (downloader_settings.cmake),
// before any of this code runs: the two must agree on what every P-256 key begins with.
TEST(PublicKeyPem, BeginsAsTheConfigureStepExpects) {
  for (const char fill : {'\x00', '\x5A', '\xFF'}) {
    const std::string base64 = encodeBase64(subjectPublicKeyInfo('\x04' + std::string(64, fill)));
    EXPECT_EQ(base64.size(), std::size_t{QUIBEX_P256_PUBLIC_KEY_BASE64_LENGTH});
    EXPECT_TRUE(base64.starts_with(QUIBEX_P256_PUBLIC_KEY_BASE64_START)) << base64;
  }
}

}  // namespace
}  // namespace quibex::downloader
