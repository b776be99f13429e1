// Building the reports' JSON values, and writing them out.
#include "list_checker/json_document.h"

#include "text_util/ascii_text.h"

namespace quibex {

namespace {

// How many bytes at the start of `bytes` (which begins with a byte of 0x80 or more) belong to
// one character: its whole length when they are a valid UTF-8 sequence (whole is then true),
// otherwise the longest start of one that they hold, at least 1. Each such start is shown as one
// U+FFFD, as Unicode recommends for a decoder that replaces, so a cut sequence costs one
// replacement character and the byte after it is read on its own.
std::size_t firstCharacterLength(std::string_view bytes, bool& whole) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  unsigned char lowest = 0x80;  // the range of the second byte, which excludes overlong forms,
  unsigned char highest = 0xBF;  // surrogates and anything past U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) lowest = 0xA0;
    if (lead == 0xED) highest = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) lowest = 0x90;
    if (lead == 0xF4) highest = 0x8F;
  } else {
    whole = false;
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    if (byte < lowest || byte > highest) {
      whole = false;
      return i;
    }
    lowest = 0x80, highest = 0xBF;
  }
  whole = true;
  return length;
}

void writeString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      bool whole = false;
      const std::size_t length = firstCharacterLength(text.substr(i), whole);
      out += whole ? text.substr(i, length) : "\xEF\xBF\xBD";
      i += length;
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u" + paddedDigits(static_cast<unsigned char>(c), Digits::LowerHex, 4);
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

JsonDocument JsonDocument::array() {
  JsonDocument array;
  array.kind_ = Kind::Array;
  return array;
}

void JsonDocument::push_back(JsonDocument element) {
  children_.emplace_back(std::string(), std::move(element));
}

JsonDocument& JsonDocument::operator[](std::string_view name) {
  if (kind_ == Kind::Null) kind_ = Kind::Object;
  for (Member& member : children_) {
    if (member.first == name) return member.second;
  }
  return children_.emplace_back(std::string(name), JsonDocument()).second;
}

const std::vector<JsonDocument::Member>& JsonDocument::items() const {
  static const std::vector<Member> none;
  return kind_ == Kind::Object ? children_ : none;
}

std::string JsonDocument::dump() const {
  std::string out;
  write(out, 0);
  return out;
}

void JsonDocument::write(std::string& out, std::size_t depth) const {
  switch (kind_) {
    case Kind::Null: out += "null"; return;
    case Kind::Literal: out += text_; return;
    case Kind::String: writeString(out, text_); return;
    case Kind::Array:
    case Kind::Object: break;
  }
  const bool object = kind_ == Kind::Object;
  if (children_.empty()) {
    out += object ? "{}" : "[]";
    return;
  }
  out += object ? "{\n" : "[\n";
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (i != 0) out += ",\n";
    out.append(2 * (depth + 1), ' ');
    if (object) {
      writeString(out, children_[i].first);
      out += ": ";
    }
    children_[i].second.write(out, depth + 1);
  }
  out += '\n';
  out.append(2 * depth, ' ');
  out += object ? '}' : ']';
}

}  // namespace quibex
