/*
 * Keeps the drawing pens behind a table of pointers, so redirecting one entry recolours whatever
 * is drawn through it afterwards. Pens and table are constant-initialised globals; InitSolidPens
 * restores both, and TSolidPenSwap borrows an entry for a scope.
 */
#include "core/draw/pens.h"

#include <GL/gl.h>

#include "platform/diag/diagnostics.h"

namespace {
// Entries 12 .. 18 in that order. They live for the whole run.
constexpr mTPen kStartPens[7] = {
    mTPen(0x00FF00), mTPen(0x0000FF), mTPen(0xFF0000), mTPen(0x000000),
    mTPen(0xC8C8C8), mTPen(0xFFFFFF), mTPen(0xFF00FF),
};
mTPen gPens[7] = {kStartPens[0], kStartPens[1], kStartPens[2], kStartPens[3],
                  kStartPens[4], kStartPens[5], kStartPens[6]};
}  // namespace

// Constant-initialised, so the palette is ready before any static
// initialiser of another file could draw.
constinit TSolidPenTable SolidPens(gPens);

mTPen*& TSolidPenTable::operator[](int entry) {
  if (entry < spGreen || entry > spSelected) {
    PError("Error in SolidPens entry. ");
    entry = spNormal;
  }
  return FPens[entry - spGreen];
}

mTPen* TSolidPenTable::operator[](int entry) const {
  return const_cast<TSolidPenTable&>(*this)[entry];
}

int& TSolidPenTable::Switch(int entry) {
  if (entry != spConstituents && entry != spDrawMark) {
    PError("Error in SolidPens entry. ");
    entry = spDrawMark;
  }
  return entry == spConstituents ? FConstituents : FDrawMark;
}

int TSolidPenTable::Switch(int entry) const {
  return const_cast<TSolidPenTable&>(*this).Switch(entry);
}

void InitSolidPens() {
  for (int i = 0; i < 7; ++i) {
    // The pen values are restored too, since callers can alter a pen through the table's pointers.
    gPens[i] = kStartPens[i];
    SolidPens.FPens[i] = &gPens[i];
  }
  // Index 7 takes the address of pen 2: entry 19 shares the blue pen instead of copying it, so
  // altering the pen of entry 14 shows in both.
  SolidPens.FPens[spNormal - spGreen] = &gPens[spBlue - spGreen];
  SolidPens.FPens[spConstruction - spGreen] = &gPens[spGreen - spGreen];
  SolidPens.FPens[spSelected - spGreen] = &gPens[spRed - spGreen];
  SolidPens.FConstituents = 1;
  SolidPens.FDrawMark = 1;
}

void SetSolidDrawMark(int flag) { SolidPens.Switch(spDrawMark) = flag; }
int GetSolidDrawMark() { return SolidPens.Switch(spDrawMark); }
int GetSolidDrawConstituents() { return SolidPens.Switch(spConstituents); }

// FSaved is read before the body overwrites the entry. A number outside 12 .. 21 falls to entry 19
// here and in the destructor, so that entry is the one swapped and restored.
TSolidPenSwap::TSolidPenSwap(int entry, mTPen* pen) : FEntry(entry), FSaved(SolidPens[entry]) {
  SolidPens[entry] = pen;
}

TSolidPenSwap::~TSolidPenSwap() { SolidPens[FEntry] = FSaved; }

const float* AsVertex(const TPoint3D& p) {
  static_assert(sizeof(tagPOINT3D) == 3 * sizeof(float), "three packed floats");
  return &static_cast<const tagPOINT3D&>(p).x;
}

void GLPenColor(const mTPen& pen) {
  // 0xFF0000 gives (0, 0, 255), which is blue.
  const unsigned c = static_cast<unsigned>(pen.Color);
  glColor3ub(GLubyte(c & 0xFF), GLubyte((c >> 8) & 0xFF), GLubyte((c >> 16) & 0xFF));
}
