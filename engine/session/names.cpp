#include "engine/session/names.h"

#include <cstring>
#include <vector>

namespace engine {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Splits text into its characters: a lead byte with the continuation bytes after it. Bytes that
// are not valid UTF-8 still make one character each, so every byte belongs to one character.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> chars;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i + 1;
    while (end < text.size() && IsContinuationByte(text[end])) ++end;
    chars.push_back(text.substr(i, end - i));
    i = end;
  }
  return chars;
}

}  // namespace

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = LowerAscii(c);
  return folded;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool MatchesPattern(std::string_view text, std::string_view pattern) {
  const std::vector<std::string_view> t = Characters(text);
  const std::vector<std::string_view> p = Characters(pattern);
  // Greedy matching with one backtrack point, the last "*" seen: linear in practice and never
  // worse than |text| x |pattern| steps.
  std::size_t ti = 0, pi = 0;
  std::size_t starPi = std::string_view::npos, starTi = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == "*") {
      starPi = pi++;
      starTi = ti;
    } else if (pi < p.size() && (p[pi] == "?" || SameText(p[pi], t[ti]))) {
      ++pi;
      ++ti;
    } else if (starPi != std::string_view::npos) {
      pi = starPi + 1;
      ti = ++starTi;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == "*") ++pi;
  return pi == p.size();
}

void CopyToField(char* field, std::size_t width, std::string_view text) {
  if (width == 0) return;
  std::memset(field, 0, width);
  std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
  if (n < text.size()) {
    while (n > 0 && IsContinuationByte(text[n])) --n;
  }
  std::memcpy(field, text.data(), n);
}

}  // namespace engine
