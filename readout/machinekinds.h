#pragma once
// The readout kinds: one record per kind with its line parameters and its
// four operations, in a constant table indexed by kind.
#include <cstdint>

#include "readout/replyparse.h"

enum tagMachineKind : uint8_t {
  NOMACHINE, MUTUOYO, MUTUOYO12, MUTUOYO34, SONY, ACURITE, NIKON, STCOUNTER, STCOUNTER2,
  MICROTECNICA, GADREV, GADREV2, DELTRONIC, QC2000, QC20002, MPC5DELTRONIC, NIKON2, QC2000NIKON,
  QC2000NIKON2, MUTUOYOKS, MUTUOYOKS2, MUTUOYOMF, MUTUOYOMF2, ARPRECISION, MICROVUQ16, SW2100,
  ST7000, ST70002, OLYMPUS, TOLVARXY, TOLVARYZ, TOLVARXZ, HEIDENHAIN, NIKONSC112NEW,
  NIKONSC112NEW2, NIKONSC212NEW, NIKONSC213NEW2, QCII, SONYTOPCON, HEIDENHAIN2, MICROVUQ16NEW,
  MICROVUQ16NEW2, FAGUR, QC2000NEWXY, QC2000NEWXY2, FIBERCOMPUTER, ES_5, GIE12001, FAGORXY,
  FAGORYZ, FAGORXZ, COUNTERCARD, ES_5_3AXIS, ES_5XY, ES_5YZ, ES_5XZ, SW2100XZ, SW3000XZu05,
  SW3000XZu01, SW3000u05, SW3000u01, NIKONSC213NEW, SW3000STA, SW3000STAu05, SW3000u02,
  SW3000STAu02, OLYMPUS3D, GIE12001STA, MUTUOYOMF3D, MUTUOYOMF3D2, QC2000NEW3D, QC2000NEW3D2,
  ORAMA, P300, SONY3AXIS, ESAT03_001, ESAT03_005, ESUSB_001, ESUSB_005, DHS2AXIS, DC3000,
  MUTUOYOMF2D, MUTUOYOMF2D2, ORAMA2, CNCTOLVARDLL, CNCTOLVARRS232,
  MAXRS232NO
};

enum tagFootSwitchKind : uint8_t { fsNone = 0, fsCard = 1, fsRS232 = 2 };

// Modes: polled by request, sent by the device, CNC stage.
enum : int { kmPolled = 0, kmDeviceSent = 1, kmCnc = 2 };

// What a kind talks through. Only serial kinds use the readout port.
enum TKindLink : uint8_t { lkNone, lkSerial, lkPortIO, lkUSB, lkLibrary };

using TMachinePoll = void (*)();
using TMachineOpen = bool (*)(int axis);
using TMachineRequest = void (*)();
using TMachinePreset = bool (*)(int axis);

struct TMachineKindInfo {
  int Mode;
  const char* Name;
  int Kind;
  int Baud;
  int Parity;    // 0 none, 1 even, 2 odd, 3 mark, 4 space
  int DataBits;  // 7 or 8
  int StopBits;  // 1 or 2
  int Handshake; // 0 .. 4
  TMachinePoll Poll;        // none for kind 0
  TMachineOpen Open;        // none: ClearMainPort
  TMachineRequest Request;  // none: the device sends by itself
  TMachinePreset Preset;    // zeroes the device's own counter of an axis
  TKindLink Link;
  TTextKind Text;           // text kinds: how their replies look; family tfNone else
};

// The record of a kind 0 .. MAXRS232NO - 1; nullptr for any other number.
const TMachineKindInfo* GetMachineKindInfo(int kind);
// The display name of a kind; nullptr outside the table.
const char* GetMachineKindName(int kind);
// What reads the foot switch of a foot-switch kind; nullptr for fsNone or
// another number.
using TFootSwitchRead = void (*)();
TFootSwitchRead GetFootSwitchReader(int kind);
