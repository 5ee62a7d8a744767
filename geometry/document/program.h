#pragma once
// The macro program: the recorded measuring steps that the controller
// replays on the next part. A step TPrgCode is a code number (value 0) and
// its arguments, each a TCode; TProgram owns the steps and the replay
// position. Both have a binary record (the body of the .aut file) and a
// text form, one line per step in the macro list.
#include <iosfwd>
#include <string>

#include "core/base/arrays.h"
#include "core/base/code.h"
#include "core/base/ptrarray.h"

// Code numbers of the steps. The high word groups the codes; the low word
// selects the command name (string 9640 + low word).
enum tagPrgCodeID : int {
  pcWaitPoint = -1,
  pcForceInput = 4,
  pcDeleteAll = 10,
  pcCancelInput = 16,
  pcDeleteSelect = 0x10005,
  pcInputData = 0x10007,
  pcInputMethod = 0x10008,
  pcLeastNo = 0x10009,
  pcZoomAll = 0x1000F,
  pcMouseDown = 0x20001,
  pcMouseMove = 0x20002,
  pcMouseUp = 0x20003,
  pcPastRead = 0x20006,
  pcPoint = 0x2000B,
  pcScaleH = 0x20014,
  pcScaleV = 0x20015,
  pcVideoRect = 0x20023,
  pcImgRun = 0x30024,
  pcIRectangle = 0x4000C,
  pcICircle = 0x4000D,
  pcIRectangle1 = 0x40012,
  pcICircle1 = 0x40013,
  pcIBSpline = 0x40016,
  pcILeastLine = 0x40017,
  pcIArc = 0x4001A,
  pcILinePoint = 0x4001B,
  pcILeastLineLeft = 0x4001C,
  pcILeastLineRight = 0x4001D,
  pcIBSplinePart = 0x40020,
  pcVideoXY = 0x40022,
  pcSetView = 0x5000E,
  pcSetWorld = 0x50011,
  pcImagePoint = 0x50019,
  pcIImageCircle = 0x5001E,
  pcIImageBSpline = 0x5001F,
  pcMachinePos = 0x50021,
};

// The kind of one value of a step, which decides its text.
enum tagCodeFormat : unsigned char {
  cfNone = 0,
  cfCommand = 1,
  cfMethod = 2,
  cfSolid = 3,
  cfFloat = 4,
  cfInt = 5,
  cfLong = 6,
  cfPair = 7,
  cfVH = 8,
  cfObjMsg = 9,
  cfMsgCode = 10,
  cfPart = 11,
};

// The text of one value of the given kind (empty for an unknown kind).
std::string ParamToText(TCode value, tagCodeFormat kind);

// The kinds of a code's values: cfCommand for the code itself, then those
// of its arguments.
class TCodeFormats : public TMapArr<tagCodeFormat> {
 public:
  explicit TCodeFormats(int code);
};

// Largest number of steps a program record may hold when read.
inline constexpr int MaxProgramSteps = 1000000;

class TPrgCode : public TMapArr<TCode> {
 public:
  // The empty step that the program reader fills from a record: no value,
  // header word 0 is the low word of code.
  TPrgCode() : TPrgCode(short(0), TEmpty{}) {}
  struct TEmpty {};
  TPrgCode(short code, TEmpty);

  // Steps as the recorder makes them: value 0 is the code, the arguments
  // follow in order (short and char arguments widened with their sign).
  explicit TPrgCode(int code);                              // -1, 4, 10, 16
  TPrgCode(int code, int a);                                // 0x10005
  TPrgCode(int code, int a, int b);                         // 0x20006, -1 with a point
  TPrgCode(int code, float a, float b);                     // 0x5001E, 0x5001F
  TPrgCode(int code, short type, int flag);                 // 0x10007
  TPrgCode(int code, int count, short type);                // 0x10009
  TPrgCode(int code, float x1, float y1, float x2, float y2);  // group 4 image steps
  TPrgCode(int code, float x1, float y1, float x2, float y2, int a, int b);  // 0x50011
  TPrgCode(int code, int a, int b, float x, float y, float z);               // 0x50021
  TPrgCode(int code, short type, char method, int part);                     // 0x30024
  TPrgCode(int code, short type, char method, int x, int y, int part);       // 0x40022
  TPrgCode(int code, short type, char method, int a, int b, int c, int d, int part);  // 0x20023

  TPrgCode(const TPrgCode&) = default;
  TPrgCode& operator=(const TPrgCode&) = default;
  ~TPrgCode() override {}

  // Four header words stored with the step: the low word of the code, the
  // regression point count passed on by the input-data step, 4 and 10.
  short Head[4];

  // The command name of value 0; empty for a step without values.
  virtual std::string GetName();
  // Every value in the text of its kind, each followed by one blank.
  virtual std::string GetText();
  virtual short GetWord0(int i);
  virtual void SetWord0(int i, short v);
  virtual short GetWord1(int i);
  virtual void SetWord1(int i, short v);
  virtual int GetValue(int i);
  virtual void SetValue(int i, TCode v);
  virtual TPrgCode* Clone();

  // The step record. Write: 1, or 0 when the stream failed. Read: empties
  // the values first; 1 for a complete record, 0 for a truncated one or a
  // negative value count (the step is then half read: read into a fresh one).
  int Write(std::ostream& os);
  int Read(std::istream& is);

 private:
  void SetHead(int code);
};

class TProgram : public TPMapArr<TPrgCode*> {
 public:
  TProgram() : TPMapArr<TPrgCode*>(5, 0, 5, false, true) {}
  ~TProgram() override {}

  int RunIndex = -1;  // -1: not running, else the step being replayed

  // Clones of every step and the same RunIndex.
  virtual TProgram* Clone();

  TPrgCode* GetItem(int i) { return i >= 0 && i < FCount ? FItems[i] : nullptr; }

  // The program record: i32 step count, then the steps. Write: 1, or 0 when
  // the stream failed. Read appends the steps it reads behind those held,
  // all or none: 0 (program unchanged) for a truncated record or a count
  // that is negative, above the limit or larger than the bytes left.
  int Write(std::ostream& os);
  int Read(std::istream& is);

 private:
  TProgram(const TProgram& src) : TPMapArr<TPrgCode*>(src), RunIndex(src.RunIndex) {}
};
