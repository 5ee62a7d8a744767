// Feature base, feature memory and the process-wide services of the features.
//
// Failure convention of Calculate (each feature says which case it takes);
// the result is 2 in every case and the document deletes the feature:
// - inputs run out: 2 at once, no message, queue and memory as they are;
// - geometric failure of a line or a construction: ShowCoreError("ERROR",
//   string-table text), then ClearSolidMemory;
// - failed fit (circle, sphere, rectangle): ShowCoreError("錯誤", a fixed
//   two-line text); nothing is emptied.
#include "geometry/base/solid.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <unordered_map>
#include <unordered_set>

#include "core/maths/matrix.h"
#include "geometry/input/pointqueue.h"
#include "platform/strings/strings.h"
#include "platform/text/numbers.h"
#include "platform/ui/dialogs.h"
#include "platform/win32/system.h"

// ---- TSolid -------------------------------------------------------------------

TSolid::TSolid()
    : LengthUnit(DefaultLengthUnit),
      DecimalDegrees(1),
      State(0),
      Upper(0.0f),
      Lower(0.0f),
      Nominal(0.0f) {}

TSolid::~TSolid() = default;

int TSolid::GetType() { return siSOLID; }

std::string TSolid::GetName() {
  const int code = GetType();
  const int hi = (code & 0xFF00) >> 8;
  const int lo = code & 0xFF;
  return LoadStr(hi == 1 ? 9620 + lo : 9550 + lo);
}

int TSolid::Calculate() { return Measure(SessionInputs()); }

int TSolid::Measure(TSolidInputs&) { return 1; }

int TSolid::GetInputCount() { return 0; }

std::string TSolid::GetValuesText() {
  std::string text;
  const int n = GetValueCount();
  for (int i = 0; i < n; ++i) {
    text += GetValueText(i);
    text += ' ';
  }
  return text;
}

std::string TSolid::BaseValueText(int i) {
  if (i < 0 || i >= GetValueCount()) return std::string();
  // The name is joined as text, not put into the format, so that a '%' in a
  // name can never act as a conversion.
  return GetValueName(i) + " " + FormatValue(GetValueFormat(i), static_cast<double>(GetValue(i)));
}

std::string TSolid::GetValueText(int i) { return BaseValueText(i); }

std::string TSolid::GetValueName(int) { return "Test "; }

std::string TSolid::GetValueFormat(int) { return "%7.3f"; }

long double TSolid::GetValue(int) { return 0; }

int TSolid::GetValueCount() { return 1; }

void TSolid::Draw(TWorldCanvas*) {}

void TSolid::DrawMap(TSolidMap*) {}

void TSolid::DrawGL() {}

bool TSolid::DrawNumber(TWorldCanvas*, int) { return false; }

TSolid* TSolid::Clone() { return new TSolid(*this); }

int TSolid::Save(std::ostream& os) {
  RecWriteI16(os, LengthUnit);
  RecWriteI16(os, DecimalDegrees);
  return os ? 1 : 0;
}

int TSolid::Load(std::istream& is) {
  int16_t unit = 0;
  int16_t degrees = 0;
  if (!RecReadI16(is, unit) || !RecReadI16(is, degrees)) return 0;
  // The unit is the low byte; a code outside the four units is damage (it
  // would scale nothing and then show values in a unit they are not in).
  const int code = static_cast<int8_t>(unit & 0xFF);
  if (code < unINCH || code >= unMax) return 0;
  LengthUnit = static_cast<tagLengthUnit>(code);
  DecimalDegrees = degrees;
  return 1;
}

void TSolid::Transform(const TMatrix&) {}

int TSolid::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  LengthUnit = unit;
  DecimalDegrees = decimalDegrees;
  return unit;
}

int TSolid::WriteDxf(std::ostream&) { return 0; }

TPoint3D TSolid::GetMaxCorner() { return TPoint3D(-1e20f, -1e20f, -1e20f); }

TPoint3D TSolid::GetMinCorner() { return TPoint3D(1e20f, 1e20f, 1e20f); }

int TSolid::EditTolerance(TSolid* from) {
  if (from) {
    Nominal = from->Nominal;
    Upper = from->Upper;
    Lower = from->Lower;
    return 1;
  }
  const float dLow = Lower - Nominal;
  const float dUp = Upper - Nominal;
  const int r = AskTolerance(*this);
  if (r == 1) {
    Lower = Nominal + dLow;
    Upper = Nominal + dUp;
  }
  return r;
}

short TSolid::SetState(short state) {
  const short old = State;
  State = state;
  return old;
}

int TSolid::RegisterChild(int) { return 0; }

int TSolid::Register() { return AddToSolidMemory(this); }

int TSolid::IndexOfChild(const void*) { return 0; }

int TSolid::GetChildCount() { return 0; }

bool TSolid::CanBuildFromMemory() { return false; }

std::string TSolid::ToleranceVerdict(long double q) const {
  if (Nominal == 0.0f) return std::string();
  // A comparison with a value that is not a number fails, so NaN is a fail.
  const bool pass = Lower <= q && q <= Upper;
  return LoadStr(pass ? 9420 : 9421);
}

// ---- length units ---------------------------------------------------------

tagLengthUnit& DefaultLengthUnit = SolidState().DefaultUnit;

long double UnitFactor(tagLengthUnit from, tagLengthUnit to) {
  static const long double perInch[unMax] = {1.0L, 25.4L, 1000.0L, 25400.0L};
  if (from < 0 || from >= unMax || to < 0 || to >= unMax || from == to) return 1.0L;
  return perInch[to] / perInch[from];
}

tagLengthUnit SetDefaultLengthUnit(tagLengthUnit unit) {
  const tagLengthUnit old = DefaultLengthUnit;
  DefaultLengthUnit = unit;
  return old;
}

// ---- value texts ------------------------------------------------------------

namespace {
std::string& ValueFormatText() { return SolidState().ValueFormat; }
}  // namespace

const std::string& SharedValueFormat() { return ValueFormatText(); }

int SetValueDecimals(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%%.%df", n);
  ValueFormatText() = buf;
  return n;
}

std::string FormatValue(const std::string& format, double value) {
  char small[128];
  const int n = std::snprintf(small, sizeof small, format.c_str(), value);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) {
    // A negative value that rounds to zero prints as zero, not "-0.000".
    if (small[0] == '-' && n > 1 && std::strspn(small + 1, "0.") == static_cast<size_t>(n - 1))
      return std::string(small + 1, static_cast<size_t>(n - 1));
    return std::string(small, static_cast<size_t>(n));
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), format.c_str(), value);
  big.resize(static_cast<size_t>(n));
  return big;
}

std::string FormatSolidText(TSolid* solid) {
  if (!solid) return std::string();
  return solid->GetName() + " " + solid->GetValuesText();
}

// ---- minimum point counts ----------------------------------------------------

int (&SolidMinInputs)[5] = SolidState().MinInputs;

void ResetSolidMinInputs() {
  SolidMinInputs[smiCircle] = 3;
  SolidMinInputs[smiArc] = 3;
  SolidMinInputs[smiLine] = 3;
  SolidMinInputs[smiSphere] = 4;
  SolidMinInputs[smiPlane] = 3;
}

// ---- error boxes, hooks, keyed-in angle --------------------------------------

namespace {
TAskTextHook& AskTextHookRef() { return SolidState().AskText; }
TAskToleranceHook& AskToleranceHookRef() { return SolidState().AskTolerance; }
}  // namespace

bool EnableCoreErrors(bool on) {
  const bool old = SolidState().CoreErrors;
  SolidState().CoreErrors = on;
  return old;
}

bool CoreErrorsEnabled() { return SolidState().CoreErrors; }

int ShowCoreError(const char* caption, const char* text) {
  if (!SolidState().CoreErrors) return 1;
  return MessageBox(GetFocus(), text ? text : "", caption ? caption : "", MB_ICONERROR);
}

TAskTextHook SetAskTextHook(TAskTextHook hook) {
  TAskTextHook old = std::move(AskTextHookRef());
  AskTextHookRef() = std::move(hook);
  return old;
}

int AskText(const std::string& caption, const std::string& prompt, std::string& text,
            int maxLength) {
  if (!AskTextHookRef()) return 0;
  return AskTextHookRef()(caption, prompt, text, maxLength);
}

TAskToleranceHook SetAskToleranceHook(TAskToleranceHook hook) {
  TAskToleranceHook old = std::move(AskToleranceHookRef());
  AskToleranceHookRef() = std::move(hook);
  return old;
}

int AskTolerance(TSolid& solid) {
  if (!AskToleranceHookRef()) return 0;
  return AskToleranceHookRef()(solid);
}

int PromptNumber(float* value, const char* caption) {
  if (!value) return 0;
  std::string text = FormatValue("%.3f", *value);
  const int r = AskText(caption ? caption : "", "輸入數字:", text, 50);
  if (r == 1) {
    float v = 0.0f;
    // Read as "%f" reads (the number at the start); a text that is no
    // number, or none a float holds, leaves the value as it was.
    if (ParseNumberPrefix(text, v) > 0) *value = v;
  }
  return r;
}

float GetInputAngle() { return SolidState().InputAngle; }

void SetInputAngle(float radians) { SolidState().InputAngle = radians; }

// ---- the feature memory -----------------------------------------------------

TSolidGroup& SolidMemory = SolidState().Memory;

int GetSolidMemoryCount() { return SolidMemory.GetCount(); }

int AddToSolidMemory(TSolid* solid) {
  if (solid && SolidMemory.Find(solid) == INT_MAX) SolidMemory.Add(solid);
  return 1;
}

int AddPointToSolidMemory(float x, float y, float z, TSolid* solid) {
  PushInputPoint(x, y, z);
  return AddToSolidMemory(solid);
}

int ClearSolidMemory() {
  ClearInputPoints();
  // Only pointers go: the memory never owns its features.
  SolidMemory.Clear();
  return 1;
}

bool SolidContains(TSolid* solid, const void* p) {
  if (!solid || !p) return false;
  return static_cast<const void*>(solid) == p || solid->IndexOfChild(p) > 0;
}

// Tells, for many pointers, whether each belongs to one of the features
// about to be deleted; each distinct pointer is judged once.
class TGoneSet {
 public:
  explicit TGoneSet(const std::vector<TSolid*>& gone) : FGone(gone) {
    for (TSolid* s : gone)
      if (s) FSelf.insert(s);
  }
  bool Holds(const void* p) {
    if (!p) return false;
    if (FSelf.count(p)) return true;
    auto it = FJudged.find(p);
    if (it != FJudged.end()) return it->second;
    bool inside = false;
    for (TSolid* s : FGone)
      if (s && s->IndexOfChild(p) > 0) {
        inside = true;
        break;
      }
    FJudged.emplace(p, inside);
    return inside;
  }

 private:
  const std::vector<TSolid*>& FGone;
  std::unordered_set<const void*> FSelf;
  std::unordered_map<const void*, bool> FJudged;
};

namespace {
// Never destroyed: documents that die during the exit still call out.
std::vector<TSolidsGoneListener>& GoneListeners() {
  static auto* listeners = new std::vector<TSolidsGoneListener>;
  return *listeners;
}
}  // namespace

void AddSolidsGoneListener(TSolidsGoneListener listener) {
  if (listener) GoneListeners().push_back(listener);
}

void ForgetSolids(const std::vector<TSolid*>& gone, bool maps) {
  if (gone.empty()) return;
  TGoneSet set(gone);
  for (int k = SolidMemory.GetCount() - 1; k >= 0; --k)
    if (set.Holds(SolidMemory.GetItems()[k])) SolidMemory.Detach(SolidMemory.GetBase() + k);
  if (!maps) return;
  const TSolidsGonePredicate holds = [&set](const TSolid* p) { return set.Holds(p); };
  for (TSolidsGoneListener listener : GoneListeners()) listener(holds);
}

// ---- records -------------------------------------------------------------------

void RecWriteI16(std::ostream& os, int v) {
  const uint16_t u = static_cast<uint16_t>(v);
  const char b[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  os.write(b, 2);
}

void RecWriteF32(std::ostream& os, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  const char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                     static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
  os.write(b, 4);
}

bool RecReadI16(std::istream& is, int16_t& v) {
  unsigned char b[2];
  if (!is.read(reinterpret_cast<char*>(b), 2)) return false;
  v = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
  return true;
}

bool RecReadF32(std::istream& is, float& v) {
  unsigned char b[4];
  if (!is.read(reinterpret_cast<char*>(b), 4)) return false;
  const uint32_t u = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                     (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  std::memcpy(&v, &u, 4);
  return true;
}

long long RecBytesLeft(std::istream& is) {
  if (!is) return -1;
  const std::streampos here = is.tellg();
  if (here == std::streampos(-1)) return -1;
  is.seekg(0, std::ios::end);
  const std::streampos end = is.tellg();
  is.seekg(here);
  if (end == std::streampos(-1) || !is) {
    is.clear();
    is.seekg(here);
    return -1;
  }
  return static_cast<long long>(end - here);
}

bool RecCountFits(std::istream& is, long long count, long long recordBytes, long long limit) {
  if (count < 0 || count > limit) return false;
  const long long left = RecBytesLeft(is);
  return left < 0 || count * recordBytes <= left;
}
