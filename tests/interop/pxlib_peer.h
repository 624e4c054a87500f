#pragma once
// pxlib as a second, independent reader and writer of Paradox files: a common value form to
// compare both sides in, and a way to run pxlib's reader in a child process with a time limit
// (it loops forever on some damaged files and aborts on others).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <paradox.h>
}

#include "engine/paradox/field_types.h"
#include "engine/paradox/value.h"

namespace interop {

using engine::paradox::FieldDef;
using engine::paradox::FieldType;
using engine::paradox::Value;

inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// A decimal text in one spelling: no leading or trailing zeros, no trailing point, "-" only
// for values other than zero.
inline std::string NormalDecimal(std::string text) {
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) text.erase(0, 1);
  std::string intPart = text.substr(0, text.find('.'));
  std::string frac = text.find('.') == std::string::npos ? "" : text.substr(text.find('.') + 1);
  while (!intPart.empty() && intPart[0] == '0') intPart.erase(0, 1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (intPart.empty()) intPart = "0";
  std::string out = intPart + (frac.empty() ? "" : "." + frac);
  if (negative && out != "0") out = "-" + out;
  return out;
}

// One value in the common form.
inline std::string Show(const FieldDef& f, const Value& v) {
  if (v.is_null()) return "null";
  switch (v.kind()) {
    case Value::Kind::Int: return std::to_string(v.as_int());
    case Value::Kind::Double: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", v.as_double());
      return buf;
    }
    case Value::Kind::Bool: return v.as_bool() ? "true" : "false";
    case Value::Kind::Bytes:
      return f.type == FieldType::Bcd ? NormalDecimal(v.as_bytes()) : Hex(v.as_bytes());
    default: return "?";
  }
}

inline std::string ShowRecord(const std::vector<FieldDef>& fields, const std::vector<Value>& r) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += '|';
    line += IsBlobType(fields[i].type) ? "blob" : Show(fields[i], r[i]);
  }
  return line;
}

// One field of a pxlib record in the common form. pxlib's reading functions report a blank
// long, date, time or autoincrement as the lowest 32-bit number.
inline std::string ShowPxlibField(pxdoc_t* doc, const FieldDef& f, char* data) {
  const int len = f.size;
  switch (f.type) {
    case FieldType::Alpha: {
      char* s = nullptr;
      if (PX_get_data_alpha(doc, data, len, &s) <= 0 || s == nullptr) return "null";
      std::string out = Hex(s);
      doc->free(doc, s);
      return out;
    }
    case FieldType::Bytes: {
      char* s = nullptr;
      if (PX_get_data_bytes(doc, data, len, &s) <= 0 || s == nullptr) return "null";
      std::string out = Hex(std::string(s, len));
      doc->free(doc, s);
      return out;
    }
    case FieldType::Date:
    case FieldType::Long:
    case FieldType::Time:
    case FieldType::AutoInc: {
      long v = 0;
      if (PX_get_data_long(doc, data, 4, &v) <= 0 || v == -2147483648L) return "null";
      return std::to_string(v);
    }
    case FieldType::Short: {
      short v = 0;
      if (PX_get_data_short(doc, data, 2, &v) <= 0) return "null";
      return std::to_string(v);
    }
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::Timestamp: {
      double v = 0;
      if (PX_get_data_double(doc, data, 8, &v) <= 0) return "null";
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", v);
      return buf;
    }
    case FieldType::Logical: {
      char v = 0;
      if (PX_get_data_byte(doc, data, 1, &v) <= 0) return "null";
      return v ? "true" : "false";
    }
    case FieldType::Bcd: {
      char* s = nullptr;
      if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(data), len, &s) <= 0 ||
          s == nullptr) {
        return "null";
      }
      std::string out = NormalDecimal(s);
      doc->free(doc, s);
      return out;
    }
    default:
      return "blob";
  }
}

// Runs `work` in a child process that is killed after `seconds`; its exit status, or -1 when
// it did not end normally.
inline int RunInChild(const std::function<int()>& work, unsigned seconds) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(seconds);
    _exit(work());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// pxlib reads the table (opened read-only here) in a child and writes one line per record
// in the common form to `dumpPath`; a first line gives the record count, field count and
// the fields' types and sizes as pxlib sees them.
inline int DumpWithPxlib(const std::string& dbPath, const std::vector<FieldDef>& fields,
                         const std::string& dumpPath) {
  return RunInChild([&] {
    FILE* fp = std::fopen(dbPath.c_str(), "rb");
    if (!fp) return 2;
    pxdoc_t* doc = PX_new();
    if (PX_open_fp(doc, fp) < 0) return 3;
    std::ofstream out(dumpPath);
    const int n = PX_get_num_records(doc);
    out << n << ' ' << PX_get_num_fields(doc);
    pxfield_t* pf = PX_get_fields(doc);
    for (int i = 0; i < PX_get_num_fields(doc); ++i) {
      out << ' ' << int(pf[i].px_ftype) << ':' << pf[i].px_flen << ':' << pf[i].px_fname;
    }
    out << '\n';
    std::vector<char> rec(PX_get_recordsize(doc));
    for (int r = 0; r < n; ++r) {
      if (PX_get_record(doc, r, rec.data()) == nullptr) return 4;
      char* at = rec.data();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out << '|';
        out << ShowPxlibField(doc, fields[i], at);
        at += engine::paradox::FieldWidth(fields[i].type, fields[i].size);
      }
      out << '\n';
    }
    out.close();
    PX_close(doc);
    PX_delete(doc);
    std::fclose(fp);
    return 0;
  }, 20);
}

inline std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace interop
