// The JSON values that the checker's reports are made of, and their text.
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quibex {

// A JSON value: null, true or false, an integer, a UTF-8 string, an array, or an object whose
// members keep the order they are written in (the order of the text report). An object is
// written as a list of members, {{"name", value}, ...}; an array starts as JsonDocument::array()
// or is made from a std::vector. The checker writes its reports with this rather than with a
// general JSON library, which would bring into quibex-list.exe floating-point formatting and
// exception classes that the reports never need.
class JsonDocument {
 public:
  using Member = std::pair<std::string, JsonDocument>;

  JsonDocument() = default;  // null
  JsonDocument(std::nullptr_t) {}
  // Only a bool itself, so that a pointer or a floating-point number, which would convert to
  // one, is refused where it is written.
  template <std::same_as<bool> Boolean>
  JsonDocument(Boolean value) : kind_(Kind::Literal), text_(value ? "true" : "false") {}
  template <std::integral Number>
    requires(!std::same_as<Number, bool>)
  JsonDocument(Number number) : kind_(Kind::Literal), text_(std::to_string(number)) {}
  JsonDocument(std::string_view text) : kind_(Kind::String), text_(text) {}
  JsonDocument(const char* text) : JsonDocument(std::string_view(text)) {}
  JsonDocument(const std::string& text) : JsonDocument(std::string_view(text)) {}
  JsonDocument(std::initializer_list<Member> members)
      : kind_(Kind::Object), children_(members) {}
  // An array of the elements, in their order.
  template <typename Element>
  JsonDocument(const std::vector<Element>& elements) : kind_(Kind::Array) {
    for (const Element& element : elements) push_back(element);
  }

  static JsonDocument array();

  // Adds an element at the end of an array.
  void push_back(JsonDocument element);
  // The member of an object that is named so, added at its end (as null) when there is none; a
  // null value becomes an empty object first.
  JsonDocument& operator[](std::string_view name);
  // The members of an object, in their order; none for any other value.
  const std::vector<Member>& items() const;

  // The value's text, as the checker prints it: members and elements one to a line, indented
  // by two spaces a level, an empty object or array as {} or []. Strings are written as UTF-8,
  // escaping only what JSON requires; bytes that are no valid UTF-8 become U+FFFD.
  std::string dump() const;

 private:
  enum class Kind { Null, Literal, String, Array, Object };

  void write(std::string& out, std::size_t depth) const;

  Kind kind_ = Kind::Null;
  std::string text_;  // a literal's text (a number, true or false), or a string's bytes
  std::vector<Member> children_;  // an object's members; an array's elements, without names
};

}  // namespace quibex
