#pragma once
// TSolid: the base of every measured or constructed feature, of every
// coordinate system and of the measurement document. Beside it live the
// length units, the feature memory SolidMemory with its generic finder (each
// family's own finder lives with its class), the shared value format and the
// small services the features use; their state is one part of the measuring
// session (geometry/session.h).
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/maths/point.h"
#include "core/base/ptrarray.h"

class TMatrix;
class TWorldCanvas;
class TSolidMap;
class TSolidCreators;
class TSolidInputs;

// Length units; units per inch by code: 1, 25.4, 1000, 25400.
enum tagLengthUnit : int8_t { unINCH = 0, unMM = 1, unMIL = 2, unUM = 3, unMax = 4 };

// Type codes of the features (below 0x100), coordinate systems (0x101 ..
// 0x108) and the document (0x200).
enum tagSolidID : int {
  siSOLID = 0,
  siPOINT = 1,
  siMIDPP = 2,
  siMIDPLIN = 3,
  siCIRCLE = 4,
  siLEASTCIRCLE = 5,
  siCIRCIR = 6,
  siLINE = 7,
  siLINLIN = 8,
  siLINCIR = 9,
  siARC = 10,
  siSUM = 11,
  siRECTANGLE = 12,
  siCIRCIRL = 13,
  siBSPLINE = 14,
  siCIRCLEP3 = 15,
  siLEASTLINE = 16,
  siSPHERE = 17,
  siPLANE = 18,
  siELLIPSE = 19,
  siPOINTCIR = 20,
  siLINCIR1 = 21,
  siIILINE = 22,
  siLINLINMID = 23,
  siBSPLINERECT = 24,
  siIILINEANG = 25,
  siAXISTRIXY = 0x101,
  siAXISTRIORG = 0x102,
  siAXISMIDPP = 0x103,
  siAXISLINLIN = 0x104,
  siAXISTRANSLATE = 0x105,
  siAXISROTATE = 0x106,
  siAXISORINGE = 0x107,
  siAXISROTATEANGLE = 0x108,
  siSOLIDOBJ = 0x200,
};

// True for the codes of coordinate systems (they never enter a document).
inline bool IsAxisSolidID(int code) { return code >= siAXISTRIXY && code <= siAXISROTATEANGLE; }

// The interface falls into three groups, each with a default that fits a
// feature without that side, so a feature overrides what it has:
// measurement (what it is, how it is computed from its inputs, its values),
// presentation (drawing, picking, selection) and persistence (its record,
// DXF, units and transforms, copies).
class TSolid {
 public:
  tagLengthUnit LengthUnit;  // unit of every length the feature holds
  short DecimalDegrees;      // non-zero: decimal degrees, 0: degrees-minutes-seconds
  short State;               // non-zero: selected
  float Upper;               // tolerance band of the main quantity (absolute values)
  float Lower;
  float Nominal;             // 0: no tolerance check

  TSolid();
  TSolid(const TSolid&) = default;
  TSolid& operator=(const TSolid&) = default;
  virtual ~TSolid();

  // ---- measurement ----------------------------------------------------------

  virtual int GetType();
  // The display name from the string table; not overridden.
  virtual std::string GetName();
  // 1 success, 2 failure (see the failure convention in solid.cpp).
  // Measures from the session's inputs: Measure(SessionInputs()).
  virtual int Calculate();
  // Computes the feature from the points it takes from in and the features
  // it recalls from in's picked ones; the parts it measures take theirs
  // from the same in. (Where the features say "the queue" and "the feature
  // memory", these are in's points and picked features.) The base takes
  // nothing and succeeds.
  virtual int Measure(TSolidInputs& in);
  // Points the feature takes from the queue (0: none).
  virtual int GetInputCount();
  // True when the feature memory holds what the feature is built from.
  virtual bool CanBuildFromMemory();
  // Every value line, each followed by one blank.
  virtual std::string GetValuesText();
  // The value line of value i; empty when i is not a value of the feature.
  virtual std::string GetValueText(int i);
  virtual std::string GetValueName(int i);
  virtual std::string GetValueFormat(int i);
  virtual long double GetValue(int i);
  virtual int GetValueCount();
  virtual int EditTolerance(TSolid* from);

  // ---- presentation ---------------------------------------------------------

  virtual void Draw(TWorldCanvas* canvas);
  virtual void DrawMap(TSolidMap* map);
  virtual void DrawGL();
  // Writes number at the feature's place in a view: true when the feature
  // has such a place (the base has none; DrawSolidNumber then asks the
  // placers registered for classes outside the library).
  virtual bool DrawNumber(TWorldCanvas* canvas, int number);
  // The box of the feature (the base: an empty, inverted one).
  virtual TPoint3D GetMaxCorner();
  virtual TPoint3D GetMinCorner();
  virtual short SetState(short state);
  // Picking: Register offers the feature to constructions (the feature
  // memory), RegisterChild(i) its i-th constituent; the base has none.
  virtual int RegisterChild(int i);
  virtual int Register();
  virtual int IndexOfChild(const void* p);
  virtual int GetChildCount();

  // ---- persistence ----------------------------------------------------------

  virtual TSolid* Clone();
  // Record of the feature. Save: 1 when everything was written, 0 when the
  // stream failed. Load: 1 when a complete, sane record was read, 0 otherwise
  // (a refused record may leave the feature half read: load into a fresh one).
  virtual int Save(std::ostream& os);
  virtual int Load(std::istream& is);
  virtual int WriteDxf(std::ostream& os);
  virtual void Transform(const TMatrix& m);
  // Scales the lengths from the own unit into unit, stores both; returns unit.
  virtual int SetUnit(tagLengthUnit unit, short decimalDegrees);

  // The base value line of value i (name, blank, the value in its format);
  // empty when i is not in 0 .. GetValueCount() - 1.
  std::string BaseValueText(int i);
  // The pass or fail word for the main quantity q when Nominal is not 0
  // (empty otherwise); the caller appends it to the last value line only.
  std::string ToleranceVerdict(long double q) const;
};

// The measuring session's inputs: its point queue, feature memory and
// position buffer (geometry/base/solidinputs.h).
TSolidInputs& SessionInputs();

// ---- length units -------------------------------------------------------

long double UnitFactor(tagLengthUnit from, tagLengthUnit to);
extern tagLengthUnit& DefaultLengthUnit;  // in the measuring session
tagLengthUnit SetDefaultLengthUnit(tagLengthUnit unit);

// Gives new features (and the constituents they build) a unit for the life
// of the object, then puts the previous default back.
class TDefaultUnitScope {
 public:
  explicit TDefaultUnitScope(tagLengthUnit unit) : FPrevious(SetDefaultLengthUnit(unit)) {}
  ~TDefaultUnitScope() { SetDefaultLengthUnit(FPrevious); }
  TDefaultUnitScope(const TDefaultUnitScope&) = delete;
  TDefaultUnitScope& operator=(const TDefaultUnitScope&) = delete;

 private:
  tagLengthUnit FPrevious;
};

// ---- value texts ----------------------------------------------------------

// The one format text of length values ("%.3f" at start).
const std::string& SharedValueFormat();
// Rewrites it to n decimals; returns n.
int SetValueDecimals(int n);
// printf of one number with a format of the system's own tables (never user
// text), into a string of whatever length it needs.
std::string FormatValue(const std::string& format, double value);
// "%s %s" of the name and the values text.
std::string FormatSolidText(TSolid* solid);

// ---- minimum point counts of the fitted families ------------------------

enum { smiCircle = 0, smiArc = 1, smiLine = 2, smiSphere = 3, smiPlane = 4 };
extern int (&SolidMinInputs)[5];  // in the measuring session
void ResetSolidMinInputs();  // back to 3, 3, 3, 4, 3

// ---- error boxes, hooks, keyed-in angle ---------------------------------

bool EnableCoreErrors(bool on);  // returns the previous value
bool CoreErrorsEnabled();
int ShowCoreError(const char* caption, const char* text);

// Text-input hook: 1 when the text was accepted. The default declines (0).
using TAskTextHook =
    std::function<int(const std::string& caption, const std::string& prompt, std::string& text,
                      int maxLength)>;
TAskTextHook SetAskTextHook(TAskTextHook hook);  // empty restores the default
int AskText(const std::string& caption, const std::string& prompt, std::string& text,
            int maxLength);
// Tolerance-input hook for a feature: 1 when accepted. The default declines.
using TAskToleranceHook = std::function<int(TSolid& solid)>;
TAskToleranceHook SetAskToleranceHook(TAskToleranceHook hook);
int AskTolerance(TSolid& solid);
int PromptNumber(float* value, const char* caption);

float GetInputAngle();
void SetInputAngle(float radians);

// ---- the feature memory ----------------------------------------------------

// Features offered as inputs of constructions; never owns them.
class TSolidGroup : public TPMapArr<TSolid*> {
 public:
  TSolidGroup(int size, int base, int grow, bool fill)
      : TPMapArr<TSolid*>(size, base, grow, fill, false) {}
  TSolid* CloneItem(TSolid* const& p) override { return p ? p->Clone() : nullptr; }
};

extern TSolidGroup& SolidMemory;  // in the measuring session

int GetSolidMemoryCount();
int AddToSolidMemory(TSolid* solid);
int AddPointToSolidMemory(float x, float y, float z, TSolid* solid);
int ClearSolidMemory();

// The (n+1)-th element of memory (SolidMemory when not given) whose dynamic
// type is T or derives from it; removed from the memory when remove is set. Each feature family
// offers its own finder beside its class (FindSolidMemoryPoint in spoint.h,
// FindSolidMemoryLine in sline.h, ...).
template <class T>
T* FindSolidMemory(TSolidGroup& memory, int n, bool remove) {
  int seen = 0;
  for (int k = 0; k < memory.GetCount(); ++k) {
    T* hit = dynamic_cast<T*>(memory.GetItems()[k]);
    if (!hit) continue;
    if (seen++ < n) continue;
    if (remove) memory.Detach(memory.GetBase() + k);
    return hit;
  }
  return nullptr;
}

template <class T>
T* FindSolidMemory(int n, bool remove) {
  return FindSolidMemory<T>(SolidMemory, n, remove);
}

// True when p is solid itself or the TSolid part of one of its constituents.
bool SolidContains(TSolid* solid, const void* p);

// Called just before features are deleted: the feature memory and (with
// maps set) every live pick map drop every pointer to them or into them.
void ForgetSolids(const std::vector<TSolid*>& gone, bool maps = true);

// Holders of feature pointers above this file (the pick maps) hear of the
// features ForgetSolids is told of: the predicate is true for a pointer to
// one of them or into one. Registered once, never removed; main thread only.
using TSolidsGonePredicate = std::function<bool(const TSolid*)>;
using TSolidsGoneListener = void (*)(const TSolidsGonePredicate& gone);
void AddSolidsGoneListener(TSolidsGoneListener listener);

// ---- the state of this file, one part of the measuring session -------------

// Held by the session (geometry/session.h), which makes it anew on reset;
// the names above refer into it.
struct TSolidState {
  TSolidGroup Memory{100, 0, 100, false};
  tagLengthUnit DefaultUnit = unMM;
  int MinInputs[5] = {3, 3, 3, 4, 3};
  std::string ValueFormat = "%.3f";  // the shared format of length values
  bool CoreErrors = true;            // EnableCoreErrors
  float InputAngle = 0.0f;           // radians
  TAskTextHook AskText;              // empty: declines
  TAskToleranceHook AskTolerance;    // empty: declines
};
TSolidState& SolidState();

// ---- records ---------------------------------------------------------------

// Little-endian fields of the records. The readers return false (and leave
// the value unchanged) when the stream fails.
void RecWriteI16(std::ostream& os, int v);
void RecWriteF32(std::ostream& os, float v);
bool RecReadI16(std::istream& is, int16_t& v);
bool RecReadF32(std::istream& is, float& v);
// Bytes left in a seekable stream; -1 when it cannot tell.
long long RecBytesLeft(std::istream& is);
// A count read from a record is acceptable when it is not negative, not
// above limit and, where the stream can tell, its records fit in the bytes
// left (recordBytes each).
bool RecCountFits(std::istream& is, long long count, long long recordBytes, long long limit);
