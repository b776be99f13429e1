// Reading a reference against its base address, the signature's address, and showing an
// address.
#include "downloader/address.h"

#include "downloader/shown_text.h"

namespace quibex::downloader {

namespace {

// An address cut into its five parts as RFC 3986 appendix B does; a part that is not there is
// none, which differs from an empty one ("?" is an empty query, recomposed as such).
struct Parts {
  std::optional<std::string> scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
};

bool isSchemeStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isSchemeCharacter(char c) {
  return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The fragment is dropped here: it belongs to the client alone and is never resolved or sent.
Parts split(std::string_view text) {
  text = text.substr(0, text.find('#'));
  Parts parts;
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos && colon > 0 && colon < text.find_first_of("/?") &&
      isSchemeStart(text[0])) {
    bool valid = true;
    for (const char c : text.substr(0, colon)) valid = valid && isSchemeCharacter(c);
    if (valid) {
      parts.scheme = std::string(text.substr(0, colon));
      text.remove_prefix(colon + 1);
    }
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const std::size_t end = text.find_first_of("/?");
    parts.authority = std::string(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  const std::size_t question = text.find('?');
  parts.path = std::string(text.substr(0, question));
  if (question != std::string_view::npos) parts.query = std::string(text.substr(question + 1));
  return parts;
}

// RFC 3986 section 5.2.4: "." and ".." segments taken out of a path, a ".." with the segment
// before it.
std::string removeDotSegments(std::string_view input) {
  std::string output;
  const auto dropLastSegment = [&output] {
    const std::size_t slash = output.rfind('/');
    output.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      dropLastSegment();
    } else if (input == "/..") {
      input = "/";
      dropLastSegment();
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      const std::size_t end = input.find('/', 1);
      const std::size_t length = end == std::string_view::npos ? input.size() : end;
      output.append(input.substr(0, length));
      input.remove_prefix(length);
    }
  }
  return output;
}

// RFC 3986 section 5.2.3: a relative path read in the base's folder.
std::string merge(const Parts& base, const std::string& path) {
  if (base.authority && base.path.empty()) return "/" + path;
  const std::size_t slash = base.path.rfind('/');
  return (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + path;
}

// RFC 3986 section 5.3.
std::string recompose(const Parts& parts) {
  std::string text = *parts.scheme + ":";
  if (parts.authority) text += "//" + *parts.authority;
  text += parts.path;
  if (parts.query) text += "?" + *parts.query;
  return text;
}

}  // namespace

std::optional<std::string> resolveReference(std::string_view base, std::string_view reference) {
  const Parts from = split(base);
  if (!from.scheme || reference.empty()) return std::nullopt;
  const Parts relative = split(reference);
  Parts target;
  // Section 5.2.2, strictly: a reference with a scheme is taken as it is, whatever its scheme.
  if (relative.scheme) {
    target = relative;
    target.path = removeDotSegments(relative.path);
  } else {
    target.scheme = from.scheme;
    if (relative.authority) {
      target.authority = relative.authority;
      target.path = removeDotSegments(relative.path);
      target.query = relative.query;
    } else {
      target.authority = from.authority;
      if (relative.path.empty()) {
        target.path = from.path;
        target.query = relative.query ? relative.query : from.query;
      } else {
        target.path = removeDotSegments(
            relative.path.starts_with('/') ? relative.path : merge(from, relative.path));
        target.query = relative.query;
      }
    }
  }
  return recompose(target);
}

std::string signatureAddress(std::string_view listAddress) {
  const std::string_view sent = listAddress.substr(0, listAddress.find('#'));
  const std::size_t query = sent.find('?');
  if (query == std::string_view::npos) return std::string(sent) + ".sig";
  return std::string(sent.substr(0, query)) + ".sig" + std::string(sent.substr(query));
}

std::string schemeOf(std::string_view address) {
  std::optional<std::string> scheme = split(address).scheme;
  if (!scheme) return {};
  for (char& c : *scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return *scheme;
}

std::string shownAddress(std::string_view address) {
  return visibleServerText(address.substr(0, address.find_first_of("?#")));
}

}  // namespace quibex::downloader
