/*
 * Keeps a macro program as a list of steps and turns steps into readable text and file records. A
 * step is a short head and a row of 4-byte values, the first of which is normally its code; that
 * code selects the TCodeFormats list by which GetText shows each value. The file stores no value
 * types, so the order in which values are added and the format list have to agree. Reading a
 * program gathers all steps before it receives any of them.
 */
#include "geometry/document/program.h"

#include <cmath>
#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "geometry/base/solid.h"
#include "platform/strings/strings.h"

namespace {

std::string Number(int n) {
  std::string text;
  return IntToText(n, text);
}

// The unsigned cast keeps sign bits out of the shift. For 0x0103, byte 0 is 3 and byte 1 is 1.
unsigned Byte(TCode v, int i) {
  return (static_cast<uint32_t>(v.GetValue()) >> (8 * i)) & 0xFFu;
}

// Fixed notation with 3 decimals while the number has at most 10 digits
// before the point, else the exponent form.
std::string FloatText(float f) {
  if (std::isnan(f)) return "NAN";
  if (std::isinf(f)) return f < 0 ? "-INF" : "INF";
  char buf[64];
  if (std::fabs(static_cast<double>(f)) >= 1e10)
    std::snprintf(buf, sizeof buf, "%.9E", static_cast<double>(f));
  else
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(f));
  return buf;
}

void WriteI32(std::ostream& os, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  // Low byte first on any machine: 258 is written as 02 01 00 00.
  const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF),
                     char((u >> 24) & 0xFF)};
  os.write(b, 4);
}

bool ReadI32(std::istream& is, int32_t& v) {
  unsigned char b[4];
  if (!is.read(reinterpret_cast<char*>(b), 4)) return false;
  v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                           (static_cast<uint32_t>(b[2]) << 16) |
                           (static_cast<uint32_t>(b[3]) << 24));
  return true;
}

// Record sizes: the step header, and each value.
constexpr long long StepHeadBytes = 10;
constexpr long long ValueBytes = 4;

}  // namespace

// ---- value texts ------------------------------------------------------------

std::string ParamToText(TCode value, tagCodeFormat kind) {
  switch (kind) {
    case cfNone:
      return "?";
    case cfCommand: {
      const short w = value[0];
      return LoadStr(w > 0 ? 9640 + w : 9640);
    }
    case cfMethod:
      // The second byte picks the run of strings and the low byte the entry in it: 3 loads 9583,
      // 0x0103 loads 9623.
      return LoadStr((Byte(value, 1) ? 9620 : 9580) + static_cast<int>(Byte(value, 0)));
    case cfSolid:
      return LoadStr((Byte(value, 1) ? 9620 : 9550) + static_cast<int>(Byte(value, 0)));
    case cfFloat:
      return FloatText(static_cast<float>(value));
    case cfInt:
    case cfLong:
      return Number(value.GetValue());
    case cfPair:
      return "(" + Number(value[0]) + ":" + Number(value[1]) + ")";
    case cfVH:
      return Byte(value, 0) ? "[V]" : "[H]";
    case cfObjMsg:
      return "[Obj " + Number(value[0]) + "] [Msg " + Number(value[1]) + "]";
    case cfMsgCode:
      return "[Obj " + Number(value[1]) + "] [Msg " + Number(value[0]) + "]";
    case cfPart:
      return value.GetValue() != 0 ? "..." : ";";
  }
  return "";
}

// Entry i describes value i of a step, the code itself being entry 0; pcSetWorld, for example,
// gets 1 + 4 + 2 = 7 entries. A code without a case has only entry 0, and GetText shows its other
// values as "?". A new code needs its list in the order its values are added.
TCodeFormats::TCodeFormats(int code) : TMapArr<tagCodeFormat>(10, 0, 10, false) {
  Add(cfCommand);
  auto add = [this](std::initializer_list<tagCodeFormat> kinds) {
    for (tagCodeFormat k : kinds) Add(k);
  };
  const std::initializer_list<tagCodeFormat> fourFloats = {cfFloat, cfFloat, cfFloat, cfFloat};
  switch (code) {
    case pcWaitPoint:
    case pcPastRead:
    case pcPoint:
      add({cfInt, cfInt});
      break;
    case pcDeleteSelect:
      add({cfInt});
      break;
    case pcInputData:
      add({cfSolid, cfVH});
      break;
    case pcInputMethod:
      add({cfMethod});
      break;
    case pcLeastNo:
      add({cfInt, cfSolid});
      break;
    case pcMouseDown:
    case pcMouseMove:
    case pcMouseUp:
    case pcImagePoint:
    case pcIImageCircle:
    case pcIImageBSpline:
      add({cfFloat, cfFloat});
      break;
    case pcVideoRect:
      add({cfSolid, cfMethod, cfInt, cfInt, cfInt, cfInt, cfPart});
      break;
    case pcImgRun:
      add({cfSolid, cfMethod, cfPart});
      break;
    case pcIRectangle:
    case pcICircle:
    case pcIRectangle1:
    case pcICircle1:
    case pcIBSpline:
    case pcILeastLine:
    case pcIArc:
    case pcILinePoint:
    case pcILeastLineLeft:
    case pcILeastLineRight:
    case pcIBSplinePart:
    case pcSetView:
      add(fourFloats);
      break;
    case pcVideoXY:
      add({cfSolid, cfMethod, cfInt, cfInt, cfPart});
      break;
    case pcSetWorld:
      add(fourFloats);
      add({cfInt, cfInt});
      break;
    case pcMachinePos:
      add({cfInt, cfInt, cfFloat, cfFloat, cfFloat});
      break;
    default:
      break;
  }
}

// ---- one step -----------------------------------------------------------------

void TPrgCode::SetHead(int code) {
  // The head keeps only the low 16 bits, so 70000 becomes 4464; the full code stands in value 0,
  // which the texts use.
  Head[0] = static_cast<short>(static_cast<uint16_t>(static_cast<uint32_t>(code) & 0xFFFF));
  Head[1] = 0;
  Head[2] = 4;
  Head[3] = 10;
}

// Gives a step with a head but no values, not even its code, which is one reason why GetName and
// GetText test for an empty step.
TPrgCode::TPrgCode(short code, TEmpty) : TMapArr<TCode>(6, 0, 6, false) { SetHead(code); }

TPrgCode::TPrgCode(int code) : TMapArr<TCode>(6, 0, 6, false) {
  SetHead(code);
  Add(TCode(code));
}

TPrgCode::TPrgCode(int code, int a) : TPrgCode(code) { Add(TCode(a)); }

TPrgCode::TPrgCode(int code, int a, int b) : TPrgCode(code) {
  Add(TCode(a));
  Add(TCode(b));
}

TPrgCode::TPrgCode(int code, float a, float b) : TPrgCode(code) {
  Add(TCode(a));
  Add(TCode(b));
}

TPrgCode::TPrgCode(int code, short type, int flag) : TPrgCode(code) {
  Add(TCode(static_cast<int>(type)));
  Add(TCode(flag));
}

TPrgCode::TPrgCode(int code, int count, short type) : TPrgCode(code) {
  Add(TCode(count));
  Add(TCode(static_cast<int>(type)));
}

TPrgCode::TPrgCode(int code, float x1, float y1, float x2, float y2) : TPrgCode(code) {
  for (float f : {x1, y1, x2, y2}) Add(TCode(f));
}

TPrgCode::TPrgCode(int code, float x1, float y1, float x2, float y2, int a, int b)
    : TPrgCode(code, x1, y1, x2, y2) {
  Add(TCode(a));
  Add(TCode(b));
}

TPrgCode::TPrgCode(int code, int a, int b, float x, float y, float z) : TPrgCode(code, a, b) {
  for (float f : {x, y, z}) Add(TCode(f));
}

TPrgCode::TPrgCode(int code, short type, char method, int part) : TPrgCode(code) {
  Add(TCode(static_cast<int>(type)));
  // Through signed char, so that a negative method is stored as negative even where plain char is
  // unsigned.
  Add(TCode(static_cast<int>(static_cast<signed char>(method))));
  Add(TCode(part));
}

TPrgCode::TPrgCode(int code, short type, char method, int x, int y, int part) : TPrgCode(code) {
  Add(TCode(static_cast<int>(type)));
  Add(TCode(static_cast<int>(static_cast<signed char>(method))));
  for (int v : {x, y, part}) Add(TCode(v));
}

TPrgCode::TPrgCode(int code, short type, char method, int a, int b, int c, int d, int part)
    : TPrgCode(code) {
  Add(TCode(static_cast<int>(type)));
  Add(TCode(static_cast<int>(static_cast<signed char>(method))));
  for (int v : {a, b, c, d, part}) Add(TCode(v));
}

std::string TPrgCode::GetName() {
  if (GetCount() == 0) return "";
  return ParamToText(At(0), cfCommand);
}

// Each value is followed by a blank, the last one included: a pcPoint step with 12 and 7 gives its
// name and then "12 7 ".
std::string TPrgCode::GetText() {
  if (GetCount() == 0) return "";
  TCodeFormats kinds(At(0).GetValue());
  std::string text;
  for (int i = 0; i < GetCount(); ++i) {
    const tagCodeFormat kind = i < kinds.GetCount() ? kinds.At(i) : cfNone;
    text += ParamToText(At(i), kind);
    text += ' ';
  }
  return text;
}

short TPrgCode::GetWord0(int i) { return At(i)[0]; }
void TPrgCode::SetWord0(int i, short v) { At(i)[0] = v; }
short TPrgCode::GetWord1(int i) { return At(i)[1]; }
void TPrgCode::SetWord1(int i, short v) { At(i)[1] = v; }
int TPrgCode::GetValue(int i) { return At(i).GetValue(); }
void TPrgCode::SetValue(int i, TCode v) { At(i) = v; }

TPrgCode* TPrgCode::Clone() { return new TPrgCode(*this); }

// Four head words, a 16-bit count and the values: a step of a code and two numbers takes 8 + 2 +
// 12 = 22 bytes. A failed stream stays failed, so one test at the end covers all the writes.
int TPrgCode::Write(std::ostream& os) {
  for (short w : Head) RecWriteI16(os, w);
  RecWriteI16(os, GetCount());
  for (int i = 0; i < GetCount(); ++i) WriteI32(os, FItems[i].GetValue());
  return os ? 1 : 0;
}

// The old values go first, so a failed read leaves the step empty or partly filled. TProgram::Read
// therefore reads into a new step and drops it on failure.
int TPrgCode::Read(std::istream& is) {
  Clear();
  int16_t head[4];
  int16_t n = 0;
  for (int16_t& w : head)
    if (!RecReadI16(is, w)) return 0;
  if (!RecReadI16(is, n)) return 0;
  // The count comes from the file and is tested before any value is read, with 4 bytes to a value
  // and the largest 16-bit count as the limit.
  if (!RecCountFits(is, n, ValueBytes, 0x7FFF)) return 0;
  for (int k = 0; k < 4; ++k) Head[k] = head[k];
  for (int k = 0; k < n; ++k) {
    int32_t v = 0;
    if (!ReadI32(is, v)) return 0;
    if (Add(TCode(static_cast<int>(v))) == 0) return 0;
  }
  return 1;
}

// ---- the program ------------------------------------------------------------

TProgram* TProgram::Clone() { return new TProgram(*this); }

// A failure in the middle leaves part of the program in the stream; TMyFile::SaveWith collects the
// output in memory first, so the file on disk is not touched then.
int TProgram::Write(std::ostream& os) {
  WriteI32(os, GetCount());
  for (int i = 0; i < FCount; ++i) {
    if (!FItems[i]) return 0;  // a hole would break the count
    if (FItems[i]->Write(os) != 1) return 0;
  }
  return os ? 1 : 0;
}

int TProgram::Read(std::istream& is) {
  int32_t count = 0;
  if (!ReadI32(is, count)) return 0;
  // A step takes at least 10 bytes, its four head words and its count. The test has to come before
  // reserve, which allocates for as many steps as the file claims.
  if (!RecCountFits(is, count, StepHeadBytes, MaxProgramSteps)) return 0;
  std::vector<std::unique_ptr<TPrgCode>> fresh;
  fresh.reserve(static_cast<std::size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    auto step = std::make_unique<TPrgCode>();
    if (step->Read(is) != 1) return 0;
    fresh.push_back(std::move(step));
  }
  const int before = GetCount();
  for (auto& step : fresh) {
    // Ownership passes one step at a time: release follows a successful Add, so a refused step is
    // still freed by its unique_ptr. With 4 steps held and the third new one refused, the count is
    // 6 and two Deletes bring it back to 4.
    if (Add(step.get()) == 0) {
      // No storage: take back what was appended so the program is as it was.
      while (GetCount() > before) Delete(GetBase() + GetCount() - 1);
      return 0;
    }
    step.release();
  }
  return 1;
}
