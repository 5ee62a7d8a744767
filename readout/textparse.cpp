// The text-line protocols of the serial readouts.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/text/numbers.h"
#include "readout/machinekinds.h"
#include "readout/replyparse.h"

namespace {

// A number the position buffer can hold; anything else counts as no number.
bool Representable(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }


// One reply as a C string in a buffer of our own, cut as the families need.
struct TLine {
  // Load puts two NULs behind the text, so a reply of kMaxReplyText characters fills this buffer
  // exactly.
  char S[kMaxReplyText + 2];
  int Len = 0;
};

// Copies up to the first NUL or len, whichever comes first. A reply that does not fit is refused
// rather than shortened, since a cut number would still parse, but as a different value.
bool Load(TLine& line, const char* reply, std::size_t len) {
  if (!reply) return false;
  std::size_t n = 0;
  while (n < len && reply[n]) ++n;
  if (n > static_cast<std::size_t>(kMaxReplyText)) return false;
  std::memcpy(line.S, reply, n);
  line.S[n] = 0;
  line.S[n + 1] = 0;
  line.Len = static_cast<int>(n);
  return true;
}

// An empty line counts as blank too.
bool IsBlank(const TLine& line) {
  for (int i = 0; i < line.Len; ++i)
    if (line.S[i] != '\r' && line.S[i] != '\n' && line.S[i] != ' ' && line.S[i] != '\t') return false;
  return true;
}

// First occurrence of each letter, searched before anything is cut; then
// every letter found becomes a NUL, so each value text ends at the next one.
void LetterSearch(TLine& line, const char* letters, int count, int* pos) {
  // Two passes are needed because strchr stops at a NUL: cutting at X straight away would hide
  // every later letter. "X1.5Y2.5" gives positions 0 and 4, and after the second pass the value
  // texts are "1.5" and "2.5".
  for (int i = 0; i < count; ++i) {
    const char* p = std::strchr(line.S, letters[i]);
    pos[i] = p ? static_cast<int>(p - line.S) : -1;
  }
  for (int i = 0; i < count; ++i)
    if (pos[i] >= 0) line.S[pos[i]] = 0;
}

// The text k characters after the letter at pos, or "" when the value text
// is shorter than that (never past its end).
const char* After(const TLine& line, int pos, int k) {
  // With k = 2 one character after the letter is skipped: for "X=12" the result is "12", and for a
  // lone "X" it is "".
  for (int i = 1; i < k; ++i)
    if (line.S[pos + i] == 0) return "";
  return line.S + pos + k;
}

void Put(TReplyResult& r, const bool en[3], int axis, float v) {
  // Values for disabled axes or for a mapped axis outside 0 to 2 are dropped silently, so callers
  // need not check.
  if (axis >= 0 && axis < 3 && en[axis]) r.SetAxis(axis, v);
}

// Scans value for the letter's axis; true when a number was found. A value
// without one marks the reply: that axis keeps its last good reading.
void NoNumber(TReplyResult& r, const bool en[3], int axis) {
  // The reply is marked even when the axis is disabled, which keeps it from completing a reading;
  // only an enabled axis is also recorded as bad.
  r.NoNumber = true;
  if (axis >= 0 && axis < 3 && en[axis]) r.Bad[axis] = true;
}

// The result tells whether a number was found, not whether it was stored: a disabled axis with a
// good number still returns true.
bool ScanPut(TReplyResult& r, const bool en[3], int axis, const char* value) {
  float v;
  if (!ScanFloat(value, &v)) {
    NoNumber(r, en, axis);
    return false;
  }
  Put(r, en, axis, v);
  return true;
}

// The text number at the start of text, when there is one the position
// buffer can hold. TextNumber reads 0 for a zero and for no number alike.
bool TextValue(const char* text, float* v) {
  const double d = TextNumber(text);
  float f;
  // "0.00" and "abc" both arrive here as 0; the second scan accepts the first and refuses the
  // other.
  if (d == 0.0 && !ScanFloat(text, &f)) return false;
  *v = static_cast<float>(d);
  return true;
}

// Sets the axis from a text number; without one the reply is marked and the
// axis keeps its reading.
bool PutText(TReplyResult& r, const bool en[3], int axis, const char* text) {
  float v;
  if (!TextValue(text, &v)) {
    NoNumber(r, en, axis);
    return false;
  }
  Put(r, en, axis, v);
  return true;
}


// An unknown kind counts as polled.
int Mode(int kind) {
  const TMachineKindInfo* k = GetMachineKindInfo(kind);
  return k ? k->Mode : kmPolled;
}

// The T ends the reading. Lines without it only store their values, and a line with T alone is
// still complete, using what earlier lines stored.
void TMarked(const TTextKind& k, TLine& line, const bool en[3], TReplyResult& r) {
  int pos[4];
  LetterSearch(line, "XYZT", 4, pos);
  bool any = false;
  for (int i = 0; i < 3; ++i)
    if (pos[i] >= 0) {
      PutText(r, en, k.Map[i], line.S + pos[i] + 1);
      any = true;
    }
  r.Waiting = 0;
  r.Complete = pos[3] >= 0;
  if (!any && !r.Complete) r.Rejected = "no axis letter";
}

void CommaPair(int kind, TLine& line, const bool en[3], TReplyResult& r) {
  char* comma = std::strchr(line.S, ',');
  // This kind may send a single value without a comma, and its replies store values without ever
  // completing a reading.
  if (kind == OLYMPUS) {
    if (comma) *comma = 0;
    PutText(r, en, 0, line.S);
    if (comma) PutText(r, en, 1, comma + 1);
    r.Waiting = 0;
    return;
  }
  if (!comma) {
    r.Rejected = "no comma";
    return;
  }
  *comma = 0;
  PutText(r, en, 0, line.S);
  PutText(r, en, 1, comma + 1);
  r.Waiting = 0;
  r.Complete = true;
}

// Both commas are found before either is cut, because the search for the second would stop at the
// first NUL. A missing third value is accepted; a missing first comma is accepted only for
// OLYMPUS3D, whose replies never complete a reading.
void CommaTriple(int kind, TLine& line, const bool en[3], TReplyResult& r) {
  char* first = std::strchr(line.S, ',');
  char* second = first ? std::strchr(first + 1, ',') : nullptr;
  if (first) *first = 0;
  if (second) *second = 0;
  if (kind != OLYMPUS3D && !first) {
    r.Rejected = "no comma";
    return;
  }
  PutText(r, en, 0, line.S);
  if (first) PutText(r, en, 1, first + 1);
  if (second) PutText(r, en, 2, second + 1);
  r.Waiting = 0;
  r.Complete = kind != OLYMPUS3D;
}

void LetteredPair(int kind, TLine& line, const bool en[3], TReplyResult& r) {
  int pos[2];
  // This kind writes its axis letters in lower case, and the search is case-sensitive.
  LetterSearch(line, kind == QCII ? "xy" : "XY", 2, pos);
  if (pos[0] < 0 && pos[1] < 0) {
    r.Rejected = "no axis letter";
    return;
  }
  bool scanned[2] = {false, false};
  for (int i = 0; i < 2; ++i)
    if (pos[i] >= 0) scanned[i] = ScanPut(r, en, i, line.S + pos[i] + 1);
  // These kinds stop waiting after any lettered line; the QC2000 pair below stops only when the Y
  // has arrived, since its X may come in a separate reply.
  if (kind == NIKONSC112NEW || kind == NIKONSC112NEW2 || kind == QCII) r.Waiting = 0;
  if ((kind == QC2000NEWXY || kind == QC2000NEWXY2) && pos[1] >= 0) r.Waiting = 0;
  if (pos[1] >= 0 && !scanned[1]) r.Rejected = "no number after the Y";
  // Y ends the reading. A line with X alone just stores its value and leaves the reading open.
  r.Complete = pos[1] >= 0 && scanned[1];
}

void LetteredTriple(int kind, const TTextKind& k, TLine& line, const bool en[3], TReplyResult& r) {
  int pos[3];
  LetterSearch(line, "XYZ", 3, pos);
  if (pos[0] < 0 && pos[1] < 0 && pos[2] < 0) {
    r.Rejected = "no axis letter";
    return;
  }
  bool scanned[3] = {false, false, false};
  for (int i = 0; i < 3; ++i)
    if (pos[i] >= 0) scanned[i] = ScanPut(r, en, k.Map[i], line.S + pos[i] + 1);
  // Z ends the reading, so lines with only X or Y store their values and complete nothing.
  if (pos[2] >= 0) {
    if (kind == QC2000NEW3D || kind == QC2000NEW3D2) r.Waiting = 0;
    if (!scanned[2]) r.Rejected = "no number after the Z";
    r.Complete = scanned[2];
  }
}

void TwoStep(int kind, TLine& line, const bool en[3], TReplyResult& r) {
  // The count sets both which letters are searched and which one ends the reading: Z for
  // SONY3AXIS, Y for the others.
  const int n = kind == SONY3AXIS ? 3 : 2;
  int pos[3];
  LetterSearch(line, "XYZ", n, pos);
  bool any = false, last = false;
  for (int i = 0; i < n; ++i) {
    if (pos[i] < 0) continue;
    any = true;
    // The character right after the letter is not part of the number: "X 12.5" is read from
    // "12.5".
    const bool ok = ScanPut(r, en, i, After(line, pos[i], 2));
    if (i == n - 1) {
      last = ok;
      if (!ok) r.Rejected = "no number after the last axis letter";
    }
  }
  if (!any) r.Rejected = "no axis letter";
  r.Complete = last;
}

// Takes one axis per line. A Y anywhere makes it the Y line, even if an X is present too; an X
// line stores its value and leaves the reading open for the Y line that completes it.
void ColonLine(int kind, TLine& line, const bool en[3], TReplyResult& r) {
  const bool y = std::strchr(line.S, 'Y') != nullptr;
  if (!y && !std::strchr(line.S, 'X')) {
    r.Rejected = "no axis letter";
    return;
  }
  char* colon = std::strchr(line.S, ':');
  if (!colon) {
    r.Rejected = "no colon";
    return;
  }
  *colon = 0;
  const int colonAt = static_cast<int>(colon - line.S);
  // MICROTECNICA has one more character between colon and number: "X: 12.5mm" is read from
  // "12.5mm" and then cut at the unit to "12.5".
  char* number = const_cast<char*>(kind == MICROTECNICA ? After(line, colonAt, 2) : colon + 1);
  if (kind != MPC5DELTRONIC) {
    const char* units = kind == MICROTECNICA ? "mi" : "MI";
    // The unit letter shows that the number arrived whole; without it the line is rejected before
    // anything is stored.
    char* unit = std::strpbrk(colon + 1, units);
    if (!unit) {
      r.Rejected = "no unit";
      return;
    }
    *unit = 0;
  }
  float v;
  if (!TextValue(number, &v)) {
    NoNumber(r, en, y ? 1 : 0);
    return;
  }
  if (y) {
    Put(r, en, 1, v);
    // ApplyReply waits this long and then empties the port before it takes the point.
    r.PauseMs = 200;
    r.ClearInput = true;
    r.Complete = true;
  } else {
    Put(r, en, 0, v);
  }
}

void LinePerAxis(int kind, TLine& line, const bool en[3], TReplyResult& r) {
  char* x = std::strchr(line.S, 'X');
  // X wins: Y is searched for only when the line has no X.
  char* y = x ? nullptr : std::strchr(line.S, 'Y');
  char* letter = x ? x : y;
  if (!letter) {
    r.Rejected = "no axis letter";
    return;
  }
  char* text = letter + 1;
  if (kind == QC2000NIKON || kind == QC2000NIKON2) {
    // For these two kinds the value lies between '=' and an optional '|': "X=12.5|A" leaves
    // "12.5". The others are cut at the first 'm' and the first 'i', where the unit text begins.
    char* eq = std::strchr(text, '=');
    if (!eq) {
      r.Rejected = "no '=' after the axis letter";
      return;
    }
    text = eq + 1;
    if (char* bar = std::strchr(text, '|')) *bar = 0;
  } else {
    if (char* m = std::strchr(text, 'm')) *m = 0;
    if (char* i = std::strchr(text, 'i')) *i = 0;
  }
  // The sign is taken out and applied after parsing, so a minus that does not touch the digits
  // still counts: "12.5-" is read as 12.5 and stored as -12.5.
  char* minus = std::strchr(text, '-');
  if (minus) *minus = ' ';
  float v;
  if (!TextValue(text, &v)) {
    NoNumber(r, en, x ? 0 : 1);
    return;
  }
  if (minus) v = -v;
  if (x) {
    Put(r, en, 0, v);
    return;
  }
  // The Y line closes the reading: it stops the waiting and asks for the pause and the emptied
  // port, while an X line returned above without touching any of these.
  Put(r, en, 1, v);
  r.PauseMs = kind == QC2000NIKON || kind == QC2000NIKON2 ? 100 : 200;
  r.ClearInput = true;
  r.Waiting = 0;
  r.Complete = true;
}

void CommaCut(int kind, TLine& line, const bool en[3], TReplyResult& r) {
  // ARPRECISION differs throughout: its third value follows a D instead of a Z, all three letters
  // are required for a complete reading, and the waiting flag is left alone.
  const bool ac = kind == ARPRECISION;
  if (!ac && line.Len <= 3) {
    r.Rejected = "reply too short";
    return;
  }
  int pos[3];
  LetterSearch(line, ac ? "XYD" : "XYZ", 3, pos);
  int found = 0;
  bool scanned = false;
  for (int i = 0; i < 3; ++i) {
    if (pos[i] < 0) continue;
    ++found;
    // The comma must be cut before After looks at the text: in "X,12" the value is then empty,
    // instead of the 12 being taken for X.
    if (char* comma = std::strchr(line.S + pos[i] + 1, ',')) *comma = 0;
    const char* value = After(line, pos[i], 2);
    if (ac) {
      PutText(r, en, i, value);
    } else if (i < 2 || (kind != MUTUOYOMF2D && kind != MUTUOYOMF2D2)) {
      // ScanPut stands first in the expression so that it runs for each axis; the other way round,
      // one good number would keep the following axes from being stored.
      scanned = ScanPut(r, en, i, value) || scanned;
    } else {
      // The two MF2D kinds do not store a Z value, but a readable one still counts as a number
      // found in the reply.
      float unused;
      scanned = ScanFloat(value, &unused) || scanned;
    }
  }
  if (found == 0) {
    r.Rejected = "no axis letter";
    return;
  }
  if (ac) {
    r.Complete = found == 3;
    return;
  }
  r.Waiting = 0;
  if (!scanned) r.Rejected = "no number after the axis letters";
  r.Complete = scanned;
}

void Equals(int kind, TLine& line, const bool en[3], TReplyResult& r) {
  const bool heidenhain = kind == HEIDENHAIN || kind == HEIDENHAIN2;
  if (heidenhain && line.Len <= 3) {
    r.Rejected = "reply too short";
    return;
  }
  int pos[4];
  // The R is searched for only to cut the line there, so text from it onward cannot run into the
  // last value.
  LetterSearch(line, "XYZR", heidenhain ? 4 : 3, pos);
  if (pos[0] < 0 && pos[1] < 0 && pos[2] < 0) {
    r.Rejected = "no axis letter";
    return;
  }
  bool read[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    if (pos[i] < 0) continue;
    const char* eq = std::strchr(line.S + pos[i] + 1, '=');
    // A letter without '=' is skipped without marking the axis; it matters only if it is the
    // letter that ends the reading.
    if (!eq) continue;
    if (heidenhain) {
      read[i] = ScanPut(r, en, i, eq + 1);
    } else {
      read[i] = PutText(r, en, i, eq + 1);
    }
  }
  // The letter that ends the reading must carry its value.
  const int last = heidenhain ? 1 : 2;
  // Until that letter arrives the waiting flag stays as it is, and the values read so far are
  // stored without completing anything.
  if (pos[last] >= 0) {
    r.Waiting = 0;
    r.Complete = read[last];
    if (!r.Complete) r.Rejected = "no value of the last axis";
  }
}

// The lines carry no axis letters, so position decides. The line with '@' sets the counter to 0,
// the next one makes it 1 and is ignored, and the lines counted 2, 3 and 4 hold axes 0, 1 and 2;
// the fourth completes the reading. Further lines are ignored until the next '@'.
void LineCounted(TLine& line, const bool en[3], TTextState& st, TReplyResult& r) {
  if (std::strchr(line.S, '@')) st.LineCounter = 0;
  else if (st.LineCounter < 1000) ++st.LineCounter;  // only 2 .. 4 matter
  const int c = st.LineCounter;
  if (c >= 2 && c <= 4) PutText(r, en, c - 2, line.S);
  r.Complete = c == 4;
}

void Fagor(int kind, const TTextKind& k, TLine& line, const bool en[3], TTextState& st, TReplyResult& r) {
  int pos[3];
  LetterSearch(line, "XYZ", 3, pos);
  if (pos[0] < 0 && pos[1] < 0 && pos[2] < 0) {
    r.Rejected = "no axis letter";
    return;
  }
  // Plain kinds may or may not send a Z, which has to be learned from the lines that arrive; the
  // others always complete on Y.
  const bool plain = kind == FAGUR || kind == FAGORXY;
  for (int i = 0; i < 3; ++i) {
    if (pos[i] < 0) continue;
    if (!ScanPut(r, en, k.Map[i], After(line, pos[i], 2))) {
      r.Rejected = "no number after the axis letter";
      continue;
    }
    if (plain && i == 1 && en[1]) {
      // The first Y line completes nothing, because a Z may still follow. If a second Y comes with
      // no Z in between, the device sends no Z and each Y ends a reading. The wrap to 1 avoids
      // signed overflow.
      st.FagorYLines = st.FagorYLines == INT_MAX ? 1 : st.FagorYLines + 1;
      if (!st.FagorZSeen && st.FagorYLines > 1) r.Complete = true;
    } else if (plain && i == 2 && en[2]) {
      // From here on only a Z line ends a reading, for as long as this state is kept.
      st.FagorZSeen = true;
      r.Complete = true;
    } else if (!plain && i == 1 && en[1]) {
      r.Complete = true;
    }
  }
  // A line with an unreadable axis takes no point: that axis would be stale.
  if (r.Rejected) r.Complete = false;
}

void Multiplexer(int kind, TLine& line, const bool en[3], TReplyResult& r) {
  const TMuxReading m = ParseMuxReading(line.S, static_cast<std::size_t>(line.Len));
  // Cleared before any check, so that a rejected reply also lets the next channel be asked for.
  r.Waiting = 0;
  if (m.Letter == 0) {
    r.Rejected = "no channel letter";
    return;
  }
  const int base = kind == MUTUOYO34 ? 3 : 1;
  const int axes = kind == MUTUOYO ? 3 : 2;
  // For MUTUOYO34 channel 4 gives 4 - 3 = axis 1; for the other kinds channel 1 is axis 0.
  const int axis = m.Channel - base;
  const bool inRange = axis >= 0 && axis < axes;
  // A 'D' reply carries no value; it only ends the waiting.
  if (m.Letter == 'D') return;
  if (!m.HasValue) {
    NoNumber(r, en, inRange ? axis : -1);
    r.Rejected = "no number after the channel letter";
    return;
  }
  if (!inRange) {
    r.Rejected = "channel not of this readout";
    return;
  }
  Put(r, en, axis, m.Value);
  // 'A' readings just store their value; a 'B' on the last axis makes the reading complete. For
  // MUTUOYO that is Z, or an axis whose successor is disabled: with Z off, channel 2 completes it.
  // The test for axis 2 comes first and keeps en[axis + 1] inside the array.
  if (m.Letter == 'B') r.Complete = kind == MUTUOYO ? axis == 2 || !en[axis + 1] : axis == 1;
}

void FilteredPair(TLine& line, const bool en[3], TReplyResult& r) {
  int pos[2];
  LetterSearch(line, "XY", 2, pos);
  if (pos[0] < 0 && pos[1] < 0) {
    r.Rejected = "no axis letter";
    return;
  }
  for (int i = 0; i < 2; ++i) {
    if (pos[i] < 0) continue;
    char filtered[kMaxReplyText + 1];
    // Blanks and unit letters are dropped and a decimal comma becomes a point, so "1 234,5 mm" is
    // read as 1234.5.
    FilterNumberText(line.S + pos[i] + 1, filtered, 80);
    PutText(r, en, i, filtered);
  }
  if (pos[1] >= 0) {
    r.Waiting = 0;
    r.Complete = true;
  }
}

void NumberedPair(int kind, TLine& line, const bool en[3], TReplyResult& r) {
  // "%d %f %f"
  const char* end = line.S;
  // The leading number must be there but is not used. Nothing is stored until all three have
  // parsed: "7 1.5 2.5" sets axis 0 to 1.5 and axis 1 to 2.5.
  long long number = 0;
  std::size_t used = ParseIntPrefix(end, number);
  bool ok = used > 0;
  end += used;
  float v[2] = {0, 0};
  for (int i = 0; i < 2 && ok; ++i) {
    used = ParseNumberPrefix(end, v[i]);
    ok = used > 0;
    end += used;
  }
  if (!ok) {
    r.Rejected = "not a numbered pair";
    return;
  }
  for (int i = 0; i < 2; ++i) {
    // DHS2AXIS sets both axes even when they are disabled.
    if (kind == DHS2AXIS) r.SetAxis(i, v[i]);
    else Put(r, en, i, v[i]);
  }
  r.Waiting = 0;
  r.Complete = true;
}

}  // namespace

// Null, text without a number and a value too large for a float all give 0, which is why TextValue
// checks a zero again.
double TextNumber(const char* text) {
  if (!text) return 0.0;
  double v = 0.0;
  return ParseNumberPrefix(text, v) > 0 && Representable(v) ? v : 0.0;
}

// On failure *v is left untouched.
bool ScanFloat(const char* text, float* v) {
  if (!text || !v) return false;
  float f = 0.0f;
  if (ParseNumberPrefix(text, f) == 0 || !Representable(f)) return false;
  *v = f;
  return true;
}

// Returns how many source characters were examined, not how many were kept: "abc" gives 3 and an
// empty destination. The destination needs room for n characters and the NUL.
int FilterNumberText(const char* source, char* destination, int n) {
  if (!source || !destination) return 0;
  int examined = 0, out = 0;
  for (; examined < n && source[examined]; ++examined) {
    const char c = source[examined];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') destination[out++] = c;
    else if (c == ',') destination[out++] = '.';
  }
  destination[out] = 0;
  return examined;
}

double FilteredNumber(const char* text, int n) {
  if (!text || n <= 0) return 0.0;
  char filtered[kMaxReplyText + 1];
  // The limit is capped at kMaxReplyText so that the filtered text and its NUL fit the local
  // buffer.
  if (FilterNumberText(text, filtered, n < kMaxReplyText ? n : kMaxReplyText) == 0) return 0.0;
  return TextNumber(filtered);
}

// Null means the kind is unknown or has no text protocol; callers use this to leave other readouts
// alone.
const TTextKind* GetTextKind(int kind) {
  const TMachineKindInfo* info = GetMachineKindInfo(kind);
  return info && info->Text.Family != tfNone ? &info->Text : nullptr;
}

TMuxReading ParseMuxReading(const char* reply, std::size_t len) {
  TMuxReading m;
  TLine line;
  if (!Load(line, reply, len)) return m;
  // An 'A' anywhere is preferred to a 'B', and a 'B' to a 'D', whatever their order in the line.
  // The channel is read from the text before the letter, the value from the text after it.
  char* letter = std::strchr(line.S, 'A');
  if (!letter) letter = std::strchr(line.S, 'B');
  if (!letter) letter = std::strchr(line.S, 'D');
  if (!letter) return m;
  m.Letter = *letter;
  *letter = 0;
  long long channel = 0;
  ParseIntPrefix(line.S, channel);
  // Absurd channel numbers become -1, which keeps the conversion to int in range and belongs to no
  // axis of either channel base.
  m.Channel = channel > 1000 || channel < -1000 ? -1 : static_cast<int>(channel);
  if (m.Letter != 'D') m.HasValue = ScanFloat(letter + 1, &m.Value);
  return m;
}

TReplyResult ParseTextReply(int kind, const char* reply, std::size_t len, const bool enabled[3],
                            TTextState& state) {
  TReplyResult r;
  const TTextKind* k = GetTextKind(kind);
  if (!k) {
    r.Rejected = "not a text readout";
    return r;
  }
  TLine line;
  if (!Load(line, reply, len)) {
    r.Rejected = "reply too long";
    return r;
  }
  // Must be taken before the family parsers run: they cut the line in place, and a NUL inside it
  // would no longer count as blank.
  const bool blank = IsBlank(line);
  switch (k->Family) {
    case tfTMarked: TMarked(*k, line, enabled, r); break;
    case tfCommaPair: CommaPair(kind, line, enabled, r); break;
    case tfCommaTriple: CommaTriple(kind, line, enabled, r); break;
    case tfLetteredPair: LetteredPair(kind, line, enabled, r); break;
    case tfLetteredTriple: LetteredTriple(kind, *k, line, enabled, r); break;
    case tfTwoStep: TwoStep(kind, line, enabled, r); break;
    case tfColonLine: ColonLine(kind, line, enabled, r); break;
    case tfLinePerAxis: LinePerAxis(kind, line, enabled, r); break;
    case tfCommaCut: CommaCut(kind, line, enabled, r); break;
    case tfEquals: Equals(kind, line, enabled, r); break;
    case tfLineCounted: LineCounted(line, enabled, state, r); break;
    case tfFagor: Fagor(kind, *k, line, enabled, state, r); break;
    case tfMultiplexer: Multiplexer(kind, line, enabled, r); break;
    case tfFilteredPair: FilteredPair(line, enabled, r); break;
    case tfNumberedPair: NumberedPair(kind, line, enabled, r); break;
    case tfNone: break;
  }
  // The line end left over from a two-character terminator is no packet.
  if (blank && !r.NoNumber) r.Rejected = nullptr;
  // A value that is no number never makes a reading: the axis keeps its
  // last good value, and neither this reply nor (where a reading takes
  // several replies) the reading it belongs to becomes a point.
  if (r.NoNumber && !r.Rejected) r.Rejected = "a value that is no number";
  // Applies to whatever the family parser decided, so a parser may mark a line complete and leave
  // the refusal of bad numbers to this point. Values already set in the result are still applied.
  if (r.Rejected) r.Complete = false;
  // Where a reading takes several replies (a line per axis), an axis whose
  // latest value was no number would be stale in it.
  bool stale = false;
  // The marks outlive the reply. If an X line has no number, Stale[0] stays set, and a good Y line
  // that would complete the reading is refused; the next good X clears it. Disabled axes do not
  // hold a reading back.
  for (int i = 0; i < 3; ++i) {
    if (r.Set[i]) state.Stale[i] = false;
    if (r.Bad[i]) state.Stale[i] = true;
    stale = stale || (state.Stale[i] && enabled[i]);
  }
  if (r.Complete && stale) {
    r.Complete = false;
    r.Rejected = "an axis of the reading has no number";
  }
  // Device-sent readings become points; of the polled kinds only the
  // T-marked and the multiplexer readouts mark theirs.
  r.Point = r.Complete &&
            (Mode(kind) == kmDeviceSent || k->Family == tfTMarked || k->Family == tfMultiplexer);
  return r;
}
