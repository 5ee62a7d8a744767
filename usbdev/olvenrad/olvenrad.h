#pragma once
// The USB scale readout library: one session with the scale interface and
// one vendor request per device function (1 success, 0 failure); the
// display functions format a reading and touch no device. 32-bit integers
// throughout, as the library's callers expect.
#include <cstdint>

#define OLVENRAD_API extern "C" __attribute__((visibility("default")))

OLVENRAD_API int utcOpenSession();
OLVENRAD_API int utcCloseSession();
OLVENRAD_API int utc_Set_Display_Resolution(float resolution);
OLVENRAD_API int utc_Set_Resolution_Mul_Factor(float factor);
OLVENRAD_API int utc_Get_Display_Resolution(float* resolution);
OLVENRAD_API int utc_Get_Resolution_Mul_Factor(float* factor);
OLVENRAD_API int utc_Read_X_Position(int32_t* counts);
OLVENRAD_API int utc_Read_Y_Position(int32_t* counts);
OLVENRAD_API int utc_Read_Z_Position(int32_t* counts);
OLVENRAD_API int utc_X_Zero();
OLVENRAD_API int utc_Y_Zero();
OLVENRAD_API int utc_Z_Zero();
OLVENRAD_API int utc_X_MachineE_Present_Fun(int32_t value);
OLVENRAD_API int utc_Y_MachineE_Present_Fun(int32_t value);
OLVENRAD_API int utc_Z_MachineE_Present_Fun(int32_t value);
OLVENRAD_API int utc_X_Centre();
OLVENRAD_API int utc_Y_Centre();
OLVENRAD_API int utc_Z_Centre();
OLVENRAD_API int utc_X_Ref_Zero();
OLVENRAD_API int utc_Y_Ref_Zero();
OLVENRAD_API int utc_Z_Ref_Zero();
OLVENRAD_API int utc_X_Ref_Recall();
OLVENRAD_API int utc_Y_Ref_Recall();
OLVENRAD_API int utc_Z_Ref_Recall();
OLVENRAD_API int utc_X_Readout(float* reading);
OLVENRAD_API int utc_Y_Readout(float* reading);
OLVENRAD_API int utc_Z_Readout(float* reading);
OLVENRAD_API int utc_X_Position_Recall();
OLVENRAD_API int utc_Y_Position_Recall();
OLVENRAD_API int utc_Z_Position_Recall();
OLVENRAD_API int utc_X_Preset(float value);
OLVENRAD_API int utc_Y_Preset(float value);
OLVENRAD_API int utc_Z_Preset(float value);
// The text stays valid until the next call of the same function.
OLVENRAD_API const char* utc_Display_X(float value, int decimals);
OLVENRAD_API const char* utc_Display_Y(float value, int decimals);
OLVENRAD_API const char* utc_Display_Z(float value, int decimals);

// The ids the scale interface is looked for by, unless usbdevices.ini
// names others in its section [ezusb].
constexpr uint16_t kOlvenradDefaultVendor = 0x0547;
constexpr uint16_t kOlvenradDefaultProduct = 0x2131;
