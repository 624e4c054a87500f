#pragma once
// One field value as the reader gives it and the writer takes it: blank (null) or a value.
//
//   S, I, +        Int     the integer
//   D              Int     day number, 0001-01-01 = 1
//   T              Int     milliseconds since midnight
//   N, $           Double
//   @              Double  milliseconds since 0000-12-31 00:00 (day number * 86400000 + ms)
//   L              Bool
//   A              Bytes   code-page bytes up to the first NUL (an empty text is blank)
//   Y              Bytes   the field's bytes, its whole width
//   #              Bytes   the decimal text, e.g. "-1.23" (the field's decimals after the point)
//   M, B, F, O, G  Bytes   the blob's contents (G without its 8-byte .MB prefix)
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace engine::paradox {

class Value {
 public:
  enum class Kind : std::uint8_t { Null, Int, Double, Bool, Bytes };

  Value() = default;
  static Value Null() { return Value(); }
  static Value Int(std::int64_t v) { return Value(Storage(v)); }
  static Value Double(double v) { return Value(Storage(v)); }
  static Value Bool(bool v) { return Value(Storage(v)); }
  static Value Bytes(std::string v) { return Value(Storage(std::move(v))); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  // Each accessor requires the matching kind.
  std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
  double as_double() const { return std::get<double>(v_); }
  bool as_bool() const { return std::get<bool>(v_); }
  const std::string& as_bytes() const { return std::get<std::string>(v_); }

  bool operator==(const Value&) const = default;

  // Replace the value in place; text kept in a value that already holds bytes reuses its
  // storage. For decoding many records into the same values.
  void SetNull() { v_.emplace<std::monostate>(); }
  void SetInt(std::int64_t v) { Set(v); }
  void SetDouble(double v) { Set(v); }
  void SetBool(bool v) { Set(v); }
  void SetBytes(const char* data, std::size_t n) {
    if (auto* s = std::get_if<std::string>(&v_)) {
      s->assign(data, n);
    } else {
      v_.emplace<std::string>(data, n);
    }
  }

 private:
  using Storage = std::variant<std::monostate, std::int64_t, double, bool, std::string>;
  explicit Value(Storage v) : v_(std::move(v)) {}
  // Overwrites a value of the same kind in place, as record after record mostly holds.
  template <typename T>
  void Set(T v) {
    if (T* same = std::get_if<T>(&v_)) {
      *same = v;
    } else {
      v_.template emplace<T>(v);
    }
  }
  Storage v_;
};

}  // namespace engine::paradox
