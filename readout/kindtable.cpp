// The one list of every readout kind with its handlers, and the foot-switch
// readers; declared in machinekinds.h.
#include "readout/machinekinds.h"

#include "readout/cards.h"
#include "readout/esusb.h"
#include "readout/kindops.h"
#include "readout/machine.h"

namespace {

// Position n of a map stands for a letter of the reply (X 0, Y 1, Z 2) and the value there is the
// axis it feeds, so this map leaves each reading under its own letter. A map needs three entries
// because TK copies map[0], map[1] and map[2] one by one; an array member cannot be initialised
// from the name of another array. The three maps here are permutations of 0, 1, 2: with a value
// repeated, two letters would feed one axis and another axis would get nothing.
constexpr int8_t kXYZ[3] = {0, 1, 2};
// Entry 0 is 2, so X goes to axis Z; entry 1 is 0, so Y goes to axis X; entry 2 is 1, so Z goes to
// axis Y. A reply with X 5 and Y 7 therefore gives Z = 5 and X = 7. The Tolvar, Fagor and Easson
// YZ rows use it. The direction matters: the inverse map, {1, 2, 0}, would send X to axis Y and Y
// to axis Z instead.
constexpr int8_t kZXY[3] = {2, 0, 1};  // letters X Y Z feed axes Z X Y
// X stays where it is and the other two letters change places, so X 5 and Y 7 give X = 5 and Z =
// 7. This map is its own inverse, so unlike kZXY it reads the same in both directions. The Tolvar,
// Fagor and Easson XZ rows use it. The SW 3000 XZ rows do not: they are binary kinds and carry
// kNoText, whose map is the plain 0, 1, 2.
constexpr int8_t kXZY[3] = {0, 2, 1};  // letters X Y Z feed axes X Z Y

// A text kind's family, terminators and count, request text or character,
// and axis map; kNoText for the kinds of the other protocols.
#define TK(family, term, n, req, ch, map) \
  TTextKind { family, term, n, req, ch, {map[0], map[1], map[2]} }
// Rows with a poll other than TextPoll, and the row without any poll, hold a copy of this record,
// so it has to be defined before the table. Its terminator and request are null and its terminator
// count is 0: code that reads a kind's text record must look at the family first and not use these
// pointers when it is tfNone. A new kind polled by TextPoll needs a TK record in its place, since
// family, terminator and map are described nowhere else in the row.
const TTextKind kNoText = {tfNone, nullptr, 0, nullptr, 0, {0, 1, 2}};

// One row per kind: mode, name, kind, line (baud, parity, data and stop
// bits, handshake), operations (poll, open, request, preset), what it talks
// through, and how its text replies look.
const TMachineKindInfo kKinds[MAXRS232NO] = {
    {1, "No Machine", NOMACHINE, 9600, 0, 8, 1, 0, nullptr, nullptr, nullptr, nullptr, lkNone, kNoText},
    {0, "Mitutoyo MUX-10(123 Channel)", MUTUOYO, 9600, 0, 8, 1, 0, TextPoll, MuxOpen, TextRequest, nullptr, lkSerial, TK(tfMultiplexer, "\r", 1, nullptr, 0, kXYZ)},
    {0, "Mitutoyo MUX-10(12 Channel)", MUTUOYO12, 9600, 0, 8, 1, 0, TextPoll, MuxOpen, TextRequest, nullptr, lkSerial, TK(tfMultiplexer, "\r", 1, nullptr, 0, kXYZ)},
    {0, "Mitutoyo MUX-10(34 Channel)", MUTUOYO34, 9600, 0, 8, 1, 0, TextPoll, MuxOpen, TextRequest, nullptr, lkSerial, TK(tfMultiplexer, "\r", 1, nullptr, 0, kXYZ)},
    {1, "Topcon (Sony liner)", SONY, 1200, 1, 7, 2, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfTwoStep, "\r\n", 2, nullptr, 0, kXYZ)},
    {0, "Acurite", ACURITE, 9600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, TMarkedPreset, lkSerial, TK(tfTMarked, "\r", 1, "O", 0, kXYZ)},
    {0, "Nikon SC112,113 Move(PIN 5 ON)", NIKON, 4800, 0, 8, 2, 3, TextPoll, NikonQueryOpen, TextRequest, nullptr, lkSerial, TK(tfCommaPair, "\r\n", 2, "QXY\r\n", 0, kXYZ)},
    {1, "ST 7000 Static", STCOUNTER, 600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfLinePerAxis, "\r", 1, "P", 0, kXYZ)},
    {0, "ST 7000 Move", STCOUNTER2, 600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfLinePerAxis, "\r", 1, "P", 0, kXYZ)},
    {1, "Microtecnica", MICROTECNICA, 1200, 0, 8, 1, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfColonLine, "\r", 1, nullptr, 0, kXYZ)},
    {0, "Tolvar", GADREV, 9600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, TMarkedPreset, lkSerial, TK(tfTMarked, "\r", 1, "O", 0, kXYZ)},
    {1, "Tolvar Static", GADREV2, 9600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, TMarkedPreset, lkSerial, TK(tfTMarked, "\r", 1, "O", 0, kXYZ)},
    {1, "Deltronic 612R", DELTRONIC, 600, 0, 8, 1, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfColonLine, "\r", 1, nullptr, 0, kXYZ)},
    {1, "QC2000 Static", QC2000, 4800, 0, 8, 2, 1, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfLinePerAxis, "\r", 1, "PRINT\r", 0, kXYZ)},
    {0, "QC2000 Move", QC20002, 4800, 0, 8, 2, 1, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfLinePerAxis, "\r", 1, "PRINT\r", 0, kXYZ)},
    {1, "Detronic MPC-5", MPC5DELTRONIC, 9600, 0, 8, 1, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfColonLine, "\r", 1, nullptr, 0, kXYZ)},
    {1, "Nikon SC112,113 Static(PIN 5 ON)", NIKON2, 4800, 0, 8, 2, 3, TextPoll, NikonStartOpen, TextRequest, nullptr, lkSerial, TK(tfCommaPair, "\r\n", 2, "QXY\r\n", 0, kXYZ)},
    {1, "OC2000 Nikon Static", QC2000NIKON, 4800, 0, 8, 2, 2, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfLinePerAxis, "\r", 1, "PRINT\r", 0, kXYZ)},
    {0, "QC2000 Nikon Move", QC2000NIKON2, 4800, 0, 8, 2, 2, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfLinePerAxis, "\r", 1, "PRINT\r", 0, kXYZ)},
    {0, "Mitutoyo KS Counter Move", MUTUOYOKS, 4800, 1, 7, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfCommaCut, "\n", 1, "A\r\n", 0, kXYZ)},
    {1, "Mitutoyo KS Counter Static", MUTUOYOKS2, 4800, 1, 7, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfCommaCut, "\n", 1, "A\r\n", 0, kXYZ)},
    {0, "Mitutoyo MF Counter Move", MUTUOYOMF, 1200, 1, 7, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfCommaCut, "\n", 1, "A\r\n", 0, kXYZ)},
    {1, "Mitutoyo MF Counter Static", MUTUOYOMF2, 1200, 1, 7, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfCommaCut, "\n", 1, "A\r\n", 0, kXYZ)},
    {1, "A&C Precision", ARPRECISION, 2400, 0, 8, 1, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfCommaCut, "\n", 1, nullptr, 0, kXYZ)},
    {1, "Micro Vu Q16 PRINT Static", MICROVUQ16, 2400, 0, 8, 1, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfEquals, "\r", 1, nullptr, 0, kXYZ)},
    {0, "SW 3000 Move", SW2100, 9600, 0, 8, 1, 0, BcdPoll, nullptr, BcdRequest, nullptr, lkSerial, kNoText},
    {1, "new ST 7000 Static", ST7000, 9600, 0, 8, 1, 2, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfLinePerAxis, "\r", 1, "P", 0, kXYZ)},
    {0, "new ST 7000 Move", ST70002, 9600, 0, 8, 1, 2, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfLinePerAxis, "\r", 1, "P", 0, kXYZ)},
    {0, "Olympus", OLYMPUS, 9600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfCommaPair, "\r", 1, "READ X,Y\r\n", 0, kXYZ)},
    {0, "Tolvar XY", TOLVARXY, 9600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, TMarkedPreset, lkSerial, TK(tfTMarked, "\r", 1, "O", 0, kXYZ)},
    {0, "Tolvar YZ", TOLVARYZ, 9600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, TMarkedPreset, lkSerial, TK(tfTMarked, "\r", 1, "O", 0, kZXY)},
    {0, "Tolvar XZ", TOLVARXZ, 9600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, TMarkedPreset, lkSerial, TK(tfTMarked, "\r", 1, "O", 0, kXZY)},
    {1, "HEIDENHAIN Static", HEIDENHAIN, 9600, 1, 7, 2, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfEquals, "\r", 1, nullptr, 2, kXYZ)},
    {0, "Nikon SC112,113 Move(PIN 5 OFF)", NIKONSC112NEW, 4800, 0, 8, 2, 2, TextPoll, NikonQueryOpen, TextRequest, nullptr, lkSerial, TK(tfLetteredPair, "\r\n", 2, "QXY\r\n", 0, kXYZ)},
    {1, "Nikon SC112,113 Static(PIN 5 OFF)", NIKONSC112NEW2, 4800, 0, 8, 2, 2, TextPoll, NikonStartOpen, TextRequest, nullptr, lkSerial, TK(tfLetteredPair, "\r\n", 2, "SXY\r\n", 0, kXYZ)},
    {0, "Nikon New SC212 Move", NIKONSC212NEW, 4800, 0, 8, 2, 2, TextPoll, NikonQueryOpen, TextRequest, nullptr, lkSerial, TK(tfCommaPair, "\r\n", 2, "QXY\r\n", 0, kXYZ)},
    {1, "Nikon New SC213 Static", NIKONSC213NEW2, 4800, 0, 8, 2, 2, TextPoll, NikonStartOpen, TextRequest, nullptr, lkSerial, TK(tfCommaTriple, "\r\n", 2, "QXYZ\r\n", 0, kXYZ)},
    {1, "QC II", QCII, 4800, 0, 8, 1, 4, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfLetteredPair, "\r\n", 2, nullptr, 0, kXYZ)},
    {1, "New Topcon (Sony)", SONYTOPCON, 4800, 0, 7, 2, 2, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfTwoStep, "\r\n", 2, nullptr, 0, kXYZ)},
    {0, "HEIDENHAIN Move", HEIDENHAIN2, 9600, 1, 7, 2, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfEquals, "\r", 1, nullptr, 2, kXYZ)},
    {1, "Micro Vu Q16 XMIT", MICROVUQ16NEW, 2400, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfLineCounted, "\r", 1, nullptr, 'q', kXYZ)},
    {0, "Micro Vu Q16 PRINT Move", MICROVUQ16NEW2, 2400, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfEquals, "\r", 1, nullptr, 'q', kXYZ)},
    {1, "FAGUR", FAGUR, 9600, 0, 8, 1, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfFagor, "\r\n", 2, nullptr, 0, kXYZ)},
    {1, "QC2000 New XY Static", QC2000NEWXY, 9600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfLetteredPair, "\r\n", 2, "PRINT\r", 0, kXYZ)},
    {0, "QC2000 New XY Move", QC2000NEWXY2, 9600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfLetteredPair, "\r\n", 2, "PRINT\r", 0, kXYZ)},
    {0, "Fiber Computer", FIBERCOMPUTER, 9600, 0, 8, 1, 0, FiberPoll, nullptr, FiberRequest, nullptr, lkSerial, kNoText},
    {1, "Easson ES-5 2 Axis", ES_5, 9600, 0, 8, 1, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfLetteredPair, "\r\n", 2, nullptr, 0, kXYZ)},
    {0, "GIE120001 Counter Card(IOPort 300)", GIE12001, 9600, 0, 8, 1, 0, PollGieCard, OpenGieCard, ReadGieCounters, ClearGieAxis, lkPortIO, kNoText},
    {1, "Fagor XY", FAGORXY, 9600, 1, 7, 2, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfFagor, "\r\n", 2, nullptr, 0, kXYZ)},
    {1, "Fagor YZ", FAGORYZ, 9600, 1, 7, 2, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfFagor, "\r\n", 2, nullptr, 0, kZXY)},
    {1, "Fagor XZ", FAGORXZ, 9600, 1, 7, 2, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfFagor, "\r\n", 2, nullptr, 0, kXZY)},
    {0, "Tolvar Counter Card(IOPort 286)", COUNTERCARD, 9600, 0, 8, 1, 0, PollTolvarCard, OpenTolvarCard, nullptr, nullptr, lkPortIO, kNoText},
    {1, "Easson ES-5 3 Axis", ES_5_3AXIS, 9600, 0, 8, 1, 2, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfLetteredTriple, "\r\n", 2, nullptr, 0, kXYZ)},
    {1, "Easson XY", ES_5XY, 9600, 0, 8, 1, 2, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfLetteredTriple, "\r\n", 2, nullptr, 0, kXYZ)},
    {1, "Easson YZ", ES_5YZ, 9600, 0, 8, 1, 2, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfLetteredTriple, "\r\n", 2, nullptr, 0, kZXY)},
    {1, "Easson XZ", ES_5XZ, 9600, 0, 8, 1, 2, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfLetteredTriple, "\r\n", 2, nullptr, 0, kXZY)},
    {0, "SW 3000 XZ 2 Axis", SW2100XZ, 9600, 0, 8, 1, 0, BcdPoll, nullptr, BcdRequest, nullptr, lkSerial, kNoText},
    {0, "SW 3000 XZ 2 Axis 0.5 u", SW3000XZu05, 9600, 0, 8, 1, 0, BcdPoll, nullptr, BcdRequest, nullptr, lkSerial, kNoText},
    {0, "SW 3000 XZ 2 Axis 0.1 u", SW3000XZu01, 9600, 0, 8, 1, 0, BcdPoll, nullptr, BcdRequest, nullptr, lkSerial, kNoText},
    {0, "SW 3000 0.5 u", SW3000u05, 9600, 0, 8, 1, 0, BcdPoll, nullptr, BcdRequest, nullptr, lkSerial, kNoText},
    {0, "SW 3000 0.1 u", SW3000u01, 9600, 0, 8, 1, 0, BcdPoll, nullptr, BcdRequest, nullptr, lkSerial, kNoText},
    {0, "Nikon New SC213 Move", NIKONSC213NEW, 4800, 0, 8, 2, 2, TextPoll, NikonQueryOpen, TextRequest, nullptr, lkSerial, TK(tfCommaTriple, "\r\n", 2, "QXYZ\r\n", 0, kXYZ)},
    {1, "SW 3000 Static", SW3000STA, 9600, 0, 8, 1, 0, BcdPoll, nullptr, BcdRequest, nullptr, lkSerial, kNoText},
    {1, "SW 3000 Static 0.5 u", SW3000STAu05, 9600, 0, 8, 1, 0, BcdPoll, nullptr, BcdRequest, nullptr, lkSerial, kNoText},
    {0, "SW 3000 0.2 u", SW3000u02, 9600, 0, 8, 1, 0, BcdPoll, nullptr, BcdRequest, nullptr, lkSerial, kNoText},
    {1, "SW 3000 Static 0.2 u", SW3000STAu02, 9600, 0, 8, 1, 0, BcdPoll, nullptr, BcdRequest, nullptr, lkSerial, kNoText},
    {0, "Olympus3D", OLYMPUS3D, 9600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfCommaTriple, "\r", 1, "READ X,Y,Z\r\n", 0, kXYZ)},
    {1, "GIE120001 Static(IOPort 300)", GIE12001STA, 9600, 0, 8, 1, 0, PollGieStatic, OpenGieCard, RequestGieStatic, ClearGieAxis, lkPortIO, kNoText},
    {0, "Mitutoyo MF 3 Axis Move", MUTUOYOMF3D, 1200, 1, 7, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfCommaCut, "\n", 1, "A\r\n", 0, kXYZ)},
    {1, "Mitutoyo MF 3 Axis Static", MUTUOYOMF3D2, 1200, 1, 7, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfCommaCut, "\n", 1, "A\r\n", 0, kXYZ)},
    {1, "QC2000 New 3D Static", QC2000NEW3D, 9600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfLetteredTriple, "\r\n", 2, "PRINT\r", 0, kXYZ)},
    {0, "QC2000 New 3D Move", QC2000NEW3D2, 9600, 0, 8, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfLetteredTriple, "\r\n", 2, "PRINT\r", 0, kXYZ)},
    {1, "Orama Static", ORAMA, 19200, 0, 8, 1, 2, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfFilteredPair, "\r\n", 2, nullptr, 0, kXYZ)},
    {1, "P300 Counter Static", P300, 9600, 0, 8, 1, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfNumberedPair, "\r\n", 2, nullptr, 0, kXYZ)},
    {1, "Sony 3 Axis", SONY3AXIS, 9600, 0, 8, 1, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfTwoStep, "\r\n", 2, nullptr, 0, kXYZ)},
    {0, "Easson ES-AT03 (0.001)", ESAT03_001, 9600, 0, 8, 1, 0, PollEsAt03Kind, OpenEsAt03001, nullptr, PresetEsAt03, lkPortIO, kNoText},
    {0, "Easson ES-AT03 (0.005)", ESAT03_005, 9600, 0, 8, 1, 0, PollEsAt03Kind, OpenEsAt03005, nullptr, PresetEsAt03, lkPortIO, kNoText},
    {0, "Easson USB (0.001)", ESUSB_001, 9600, 0, 8, 1, 0, PollEsUsbKind, OpenEsUsb001, nullptr, nullptr, lkUSB, kNoText},
    {0, "Easson USB (0.005)", ESUSB_005, 9600, 0, 8, 1, 0, PollEsUsbKind, OpenEsUsb005, nullptr, nullptr, lkUSB, kNoText},
    {1, "DHS 2 Axis Static", DHS2AXIS, 9600, 0, 8, 1, 0, TextPoll, nullptr, nullptr, nullptr, lkSerial, TK(tfNumberedPair, "\r\n", 2, nullptr, 0, kXYZ)},
    {0, "DC 3000 Move", DC3000, 9600, 0, 8, 1, 0, BcdPoll, nullptr, BcdRequest, nullptr, lkSerial, kNoText},
    {0, "Mitutoyo MF 2 Axis Move", MUTUOYOMF2D, 1200, 1, 7, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfCommaCut, "\n", 1, "A\r\n", 0, kXYZ)},
    {1, "Mitutoyo MF 2 Axis Static", MUTUOYOMF2D2, 1200, 1, 7, 1, 0, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfCommaCut, "\n", 1, "A\r\n", 0, kXYZ)},
    {0, "Orama Move", ORAMA2, 19200, 0, 8, 1, 2, TextPoll, nullptr, TextRequest, nullptr, lkSerial, TK(tfFilteredPair, "\r\n", 2, "?", 0, kXYZ)},
    {2, "CNCTolvar.DLL", CNCTOLVARDLL, 9600, 0, 8, 1, 0, CncLibraryPoll, CncLibraryOpen, CncLibraryRequest, CncLibraryPreset, lkLibrary, kNoText},
    {2, "RS232CNCTolvar", CNCTOLVARRS232, 9600, 0, 8, 1, 0, CncPoll, CncOpen, CncRequest, CncPreset, lkSerial, kNoText},
};
#undef TK

}  // namespace

// The kind number is the index into kKinds, and the Kind field of the row is not compared with it.
// Each row must therefore stand at the position of its own constant: kind 0 is "No Machine", 30 is
// "Tolvar YZ" and 85 is "RS232CNCTolvar". A row put in the middle would move every later kind by
// one, giving their numbers the wrong line parameters and handlers without a compile error as long
// as the array bound still fits. New kinds belong at the end, with MAXRS232NO raised to match.
const TMachineKindInfo* GetMachineKindInfo(int kind) {
  // Both ends are tested because kind is a signed int: -1 and MAXRS232NO give null, MAXRS232NO - 1
  // gives the last element. The pointer leads into a constant table that lives as long as the
  // program, so callers may keep it and must not delete it. SelectMachineKind relies on the null
  // to leave the current kind alone when it is given a number outside the table.
  return kind >= 0 && kind < MAXRS232NO ? &kKinds[kind] : nullptr;
}

// Uses the same range check as the record lookup, so an unknown number gives null and not an empty
// text. A caller that builds a message must test for that before making a std::string of it, as
// OpenAxes and SetMachineNotReady do.
const char* GetMachineKindName(int kind) {
  const TMachineKindInfo* info = GetMachineKindInfo(kind);
  // The name is a string literal of the table, so it stays valid without a copy and is not the
  // caller's to free. These names also start the operator's "not available" and "did not answer"
  // messages, so a changed name shows up there too.
  return info ? info->Name : nullptr;
}

// Foot-switch kinds are numbered apart from the readout kinds, so a number from kKinds must not be
// passed here. The result is a plain function pointer that SetFootSwitchKind stores once and
// PollMachine calls at the end of each cycle, after the kind's own poll. The reader therefore
// takes no arguments and has to find its port or card by itself.
TFootSwitchRead GetFootSwitchReader(int kind) {
  // A number other than fsCard and fsRS232, fsNone included, falls through to null, which means no
  // foot switch is read; PollMachine tests the pointer before the call. A new switch kind needs
  // its reader added here. If it also needs the foot-switch port, it needs a place in
  // SetMachineConnected too, which opens that port for fsRS232 alone.
  return kind == fsCard ? ReadFootSwitchCard : kind == fsRS232 ? ReadFootSwitchSerial : nullptr;
}
