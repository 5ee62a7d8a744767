/*
 * Runs a USB scale through entry points bound by name from a shared library, and feeds its
 * readings to the machine's three axes. Opening axis 0 builds a TESUSB, which loads the library,
 * opens the session and sets the resolution; its destructor closes the session. Each poll then
 * asks that one object for three readings and stores those that succeed. The object is shared
 * through a file-level pointer, so an open must come before a poll has anything to read.
 */
#include "readout/esusb.h"

#include <dirent.h>

#include <memory>
#include <string>

#include "geometry/input/posbuf.h"
#include "platform/ui/dialogs.h"
#include "readout/machine.h"

namespace {

// The one owner of the session: null before the first open of axis 0 and after a release. An
// object that failed to connect is held too, with IsReady() false.
std::unique_ptr<TESUSB> gEsUsb;

// Folds the letters A to Z alone, so the result does not depend on the locale.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The first file in the folders whose name is `name` in any case.
std::string FindNoCase(const std::string& name) {
  // Folders are tried in order and one that cannot be opened is skipped, so a match in an earlier
  // folder wins.
  for (const std::string& folder : LibrarySearchPath()) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) continue;
    std::string found;
    while (dirent* e = readdir(dir)) {
      if (EqualNoCase(e->d_name, name)) {
        // Keeps the name as the folder spells it, since a case-sensitive file system opens no
        // other spelling. Leaving by break lets closedir run before the return.
        found = folder + "/" + e->d_name;
        break;
      }
    }
    closedir(dir);
    if (!found.empty()) return found;
  }
  return "";
}

// All three axes share one session, so the open of axis 0 does the work and the other axes answer
// true without looking at its outcome.
bool OpenEsUsb(int axis, int n) {
  if (axis != 0) return true;
  // The old session must close before the new one opens. Assignment alone would build the new
  // TESUSB first and destroy the old one after it.
  gEsUsb.reset();
  gEsUsb = std::make_unique<TESUSB>(n);
  if (!gEsUsb->IsReady()) SetMachineNotReady("the USB scale interface");
  return gEsUsb->IsReady();
}

}  // namespace

TESUSBModule::TESUSBModule() : TDLLModule("OLVENRAD.DLL", "ESUSB") {}
TESUSBModule::~TESUSBModule() = default;

bool TESUSBModule::Load() {
  if (FModule) return true;
  const std::string file = SharedObjectName(GetFileName());
  // A name with a slash is already a path, so the folders are not searched for it.
  if (file.find('/') == std::string::npos) {
    const std::string path = FindNoCase(file);
    // The assignment is intended: FModule keeps the handle for the early return above. If nothing
    // is found or the load fails, the base class tries its own way.
    if (!path.empty() && (FModule = LoadLibrary(path))) return true;
  }
  return TDLLModule::Load();
}

// Answers true however many names were found, so a library that lacks some still counts as
// resolved. Code that calls an entry must therefore test its pointer first, as the wrappers below
// do.
bool TESUSBModule::Resolve() {
  Bind(utcOpenSession, "utcOpenSession");
  Bind(utcCloseSession, "utcCloseSession");
  Bind(utc_Set_Display_Resolution, "utc_Set_Display_Resolution");
  Bind(utc_Set_Resolution_Mul_Factor, "utc_Set_Resolution_Mul_Factor");
  Bind(utc_Get_Display_Resolution, "utc_Get_Display_Resolution");
  Bind(utc_Get_Resolution_Mul_Factor, "utc_Get_Resolution_Mul_Factor");
  Bind(utc_Read_X_Position, "utc_Read_X_Position");
  Bind(utc_Read_Y_Position, "utc_Read_Y_Position");
  Bind(utc_Read_Z_Position, "utc_Read_Z_Position");
  Bind(utc_X_Zero, "utc_X_Zero");
  Bind(utc_Y_Zero, "utc_Y_Zero");
  Bind(utc_Z_Zero, "utc_Z_Zero");
  Bind(utc_X_MachineE_Present_Fun, "utc_X_MachineE_Present_Fun");
  Bind(utc_Y_MachineE_Present_Fun, "utc_Y_MachineE_Present_Fun");
  Bind(utc_Z_MachineE_Present_Fun, "utc_Z_MachineE_Present_Fun");
  Bind(utc_X_Centre, "utc_X_Centre");
  Bind(utc_Y_Centre, "utc_Y_Centre");
  Bind(utc_Z_Centre, "utc_Z_Centre");
  Bind(utc_X_Ref_Zero, "utc_X_Ref_Zero");
  Bind(utc_Y_Ref_Zero, "utc_Y_Ref_Zero");
  Bind(utc_Z_Ref_Zero, "utc_Z_Ref_Zero");
  Bind(utc_X_Ref_Recall, "utc_X_Ref_Recall");
  Bind(utc_Y_Ref_Recall, "utc_Y_Ref_Recall");
  Bind(utc_Z_Ref_Recall, "utc_Z_Ref_Recall");
  Bind(utc_X_Readout, "utc_X_Readout");
  Bind(utc_Y_Readout, "utc_Y_Readout");
  Bind(utc_Z_Readout, "utc_Z_Readout");
  Bind(utc_X_Position_Recall, "utc_X_Position_Recall");
  Bind(utc_Y_Position_Recall, "utc_Y_Position_Recall");
  Bind(utc_Z_Position_Recall, "utc_Z_Position_Recall");
  Bind(utc_X_Preset, "utc_X_Preset");
  Bind(utc_Y_Preset, "utc_Y_Preset");
  Bind(utc_Z_Preset, "utc_Z_Preset");
  Bind(utc_Display_X, "utc_Display_X");
  Bind(utc_Display_Y, "utc_Display_Y");
  Bind(utc_Display_Z, "utc_Display_Z");
  return true;
}

// Counts the pointers that are not null; with all but the three display entries bound it gives 33.
// An entry added to the class needs a line here as well as in Resolve.
int TESUSBModule::ResolvedCount() const {
  const void* entries[] = {
      reinterpret_cast<const void*>(utcOpenSession), reinterpret_cast<const void*>(utcCloseSession),
      reinterpret_cast<const void*>(utc_Set_Display_Resolution), reinterpret_cast<const void*>(utc_Set_Resolution_Mul_Factor),
      reinterpret_cast<const void*>(utc_Get_Display_Resolution), reinterpret_cast<const void*>(utc_Get_Resolution_Mul_Factor),
      reinterpret_cast<const void*>(utc_Read_X_Position), reinterpret_cast<const void*>(utc_Read_Y_Position),
      reinterpret_cast<const void*>(utc_Read_Z_Position), reinterpret_cast<const void*>(utc_X_Zero),
      reinterpret_cast<const void*>(utc_Y_Zero), reinterpret_cast<const void*>(utc_Z_Zero),
      reinterpret_cast<const void*>(utc_X_MachineE_Present_Fun), reinterpret_cast<const void*>(utc_Y_MachineE_Present_Fun),
      reinterpret_cast<const void*>(utc_Z_MachineE_Present_Fun), reinterpret_cast<const void*>(utc_X_Centre),
      reinterpret_cast<const void*>(utc_Y_Centre), reinterpret_cast<const void*>(utc_Z_Centre),
      reinterpret_cast<const void*>(utc_X_Ref_Zero), reinterpret_cast<const void*>(utc_Y_Ref_Zero),
      reinterpret_cast<const void*>(utc_Z_Ref_Zero), reinterpret_cast<const void*>(utc_X_Ref_Recall),
      reinterpret_cast<const void*>(utc_Y_Ref_Recall), reinterpret_cast<const void*>(utc_Z_Ref_Recall),
      reinterpret_cast<const void*>(utc_X_Readout), reinterpret_cast<const void*>(utc_Y_Readout),
      reinterpret_cast<const void*>(utc_Z_Readout), reinterpret_cast<const void*>(utc_X_Position_Recall),
      reinterpret_cast<const void*>(utc_Y_Position_Recall), reinterpret_cast<const void*>(utc_Z_Position_Recall),
      reinterpret_cast<const void*>(utc_X_Preset), reinterpret_cast<const void*>(utc_Y_Preset),
      reinterpret_cast<const void*>(utc_Z_Preset), reinterpret_cast<const void*>(utc_Display_X),
      reinterpret_cast<const void*>(utc_Display_Y), reinterpret_cast<const void*>(utc_Display_Z)};
  int n = 0;
  for (const void* e : entries) n += e != nullptr;
  return n;
}

// A missing entry and a zero answer both count as failure.
bool TESUSBModule::OpenSession() { return utcOpenSession && utcOpenSession() != 0; }

void TESUSBModule::SetDisplayResolution(float resolution) {
  if (utc_Set_Display_Resolution) utc_Set_Display_Resolution(resolution);
}

void TESUSBModule::SetResolutionMulFactor(float factor) {
  if (utc_Set_Resolution_Mul_Factor) utc_Set_Resolution_Mul_Factor(factor);
}

namespace {
// Reads into a local first, so v changes only when the call reports success with a nonzero result.
bool Readout(TESUSBModule::TCallFloatPtr entry, float& v) {
  float r = 0;
  if (!entry || entry(&r) == 0) return false;
  v = r;
  return true;
}
}  // namespace

bool TESUSBModule::ReadoutX(float& v) { return Readout(utc_X_Readout, v); }
bool TESUSBModule::ReadoutY(float& v) { return Readout(utc_Y_Readout, v); }
bool TESUSBModule::ReadoutZ(float& v) { return Readout(utc_Z_Readout, v); }

// Open must come first, because Connect calls through the pointers that loading fills in. A
// failure does not stop the construction: the caller learns of it from IsReady().
TESUSB::TESUSB(int n) {
  Open();
  FReady = Connect();
  if (!FReady) MessageBox(nullptr, "Error:ES-Scale USB Device Not Ready...", "", MB_OK | MB_ICONSTOP);
  // Thousandths become the display unit: n = 5 gives 0.005. Without the library this call and the
  // next do nothing, as their pointers are null.
  SetDisplayResolution(static_cast<float>(n * 0.001));
  SetResolutionMulFactor(1.0f);
}

TESUSB::~TESUSB() {
  // Closing belongs in this destructor, which runs before those of the base classes, while the
  // entry pointers still exist.
  if (utcCloseSession && utcCloseSession() == 0)
    MessageBox(nullptr, "Error:ES-Scale USB  Close Error...", "", MB_OK | MB_ICONSTOP);
}

bool TESUSB::Connect() { return OpenSession(); }

bool OpenEsUsb001(int axis) { return OpenEsUsb(axis, 1); }
bool OpenEsUsb005(int axis) { return OpenEsUsb(axis, 5); }

void PollEsUsbKind() { PollEsUsb(); }

void PollEsUsb() {
  if (!gEsUsb) return;
  float v;
  int read = 0;
  // The comma joins the store and the count under one condition, so an axis that fails keeps its
  // last value and is not counted.
  if (gEsUsb->ReadoutX(v)) SetAxisRawValue(0, v), ++read;
  if (gEsUsb->ReadoutY(v)) SetAxisRawValue(1, v), ++read;
  if (gEsUsb->ReadoutZ(v)) SetAxisRawValue(2, v), ++read;
  // One axis may fail on its own; all three at once is a scale that went
  // away (unplugged): the link is lost, as when a serial device goes.
  if (read == 0 && gEsUsb->IsReady()) {
    const char* name = GetMachineKindName(GetMachineKind());
    ReportMachineLinkLost(std::string(name ? name : "USB scale") + ": the USB scale interface stopped answering.");
  }
}

// The pointer stays owned here and dangles after a release or the next open of axis 0, so callers
// should not keep it.
TESUSB* HeldEsUsb() { return gEsUsb.get(); }
void ReleaseEsUsb() { gEsUsb.reset(); }
