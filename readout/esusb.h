#pragma once
// The USB scale through its readout library, loaded by name when a USB
// scale kind is opened: TESUSBModule holds the library's 36 entry points,
// TESUSB the session, and the kinds' open and poll operations hold one
// TESUSB for the program.
#include <cstdint>

#include "platform/win32/dllmodule.h"

class TESUSBModule : public TDLLModule {
 public:
  TESUSBModule();
  ~TESUSBModule() override;

  bool Resolve() override;
  // The library by its shared-object name in any letter case (the file may
  // be installed as libOlvenrad.so), else as the loader finds it.
  bool Load() override;

  bool OpenSession();
  void SetDisplayResolution(float resolution);
  void SetResolutionMulFactor(float factor);
  // False (and v untouched) when the call failed or has no entry.
  bool ReadoutX(float& v);
  bool ReadoutY(float& v);
  bool ReadoutZ(float& v);

  using TCall = int (*)();
  using TCallFloat = int (*)(float);
  using TCallFloatPtr = int (*)(float*);
  using TCallLongPtr = int (*)(int32_t*);
  using TCallLong = int (*)(int32_t);
  using TDisplay = const char* (*)(float, int);

  // In the library's export order.
  TCall utcOpenSession = nullptr, utcCloseSession = nullptr;
  TCallFloat utc_Set_Display_Resolution = nullptr, utc_Set_Resolution_Mul_Factor = nullptr;
  TCallFloatPtr utc_Get_Display_Resolution = nullptr, utc_Get_Resolution_Mul_Factor = nullptr;
  TCallLongPtr utc_Read_X_Position = nullptr, utc_Read_Y_Position = nullptr, utc_Read_Z_Position = nullptr;
  TCall utc_X_Zero = nullptr, utc_Y_Zero = nullptr, utc_Z_Zero = nullptr;
  TCallLong utc_X_MachineE_Present_Fun = nullptr, utc_Y_MachineE_Present_Fun = nullptr,
            utc_Z_MachineE_Present_Fun = nullptr;
  TCall utc_X_Centre = nullptr, utc_Y_Centre = nullptr, utc_Z_Centre = nullptr;
  TCall utc_X_Ref_Zero = nullptr, utc_Y_Ref_Zero = nullptr, utc_Z_Ref_Zero = nullptr;
  TCall utc_X_Ref_Recall = nullptr, utc_Y_Ref_Recall = nullptr, utc_Z_Ref_Recall = nullptr;
  TCallFloatPtr utc_X_Readout = nullptr, utc_Y_Readout = nullptr, utc_Z_Readout = nullptr;
  TCall utc_X_Position_Recall = nullptr, utc_Y_Position_Recall = nullptr, utc_Z_Position_Recall = nullptr;
  TCallFloat utc_X_Preset = nullptr, utc_Y_Preset = nullptr, utc_Z_Preset = nullptr;
  TDisplay utc_Display_X = nullptr, utc_Display_Y = nullptr, utc_Display_Z = nullptr;

  // How many of the 36 entries were found.
  int ResolvedCount() const;
};

class TESUSB : public TESUSBModule {
 public:
  // n = 1 or 5: the display resolution n x 0.001.
  explicit TESUSB(int n);
  ~TESUSB() override;
  bool Connect();
  bool IsReady() const { return FReady; }

 private:
  bool FReady = false;
};

// Readout-kind operations of the USB scale kinds. An open of axis 0 makes a
// new TESUSB; it answers whether the scale is ready (a scale that is not
// never opens as connected).
bool OpenEsUsb001(int axis);
bool OpenEsUsb005(int axis);
void PollEsUsbKind();
void PollEsUsb();
// The TESUSB held, or null.
TESUSB* HeldEsUsb();
// Destroys the TESUSB held (tests; the program keeps it to the end).
void ReleaseEsUsb();
