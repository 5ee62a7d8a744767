// The measuring controller's image and input settings in a section of the
// program's settings file.
#include <algorithm>
#include <exception>
#include <memory>

#include "app/mapimgdoc.h"
#include "platform/ini/inifile.h"

namespace {

// What the settings' controls allow. A hand-edited file may hold anything;
// a sample step of 0 would divide by zero and huge radii or counts would
// stall every tool.
constexpr int kMaxThreshold = 255;
constexpr int kMaxSample = 100;
constexpr int kMaxMorphology = 20;
constexpr int kMaxLeastCount = 1000;

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

const char* const kLeastKeys[5] = {"MinInputNoCircle", "MinInputNoArc", "MinInputNoLine",
                                   "MinInputNoSphere", "MinInputNoPlane"};
const int kLeastDefaults[5] = {3, 3, 3, 4, 3};

}  // namespace

bool TMapImgDocVCL::SaveIniFile(const char* file, const char* section) {
  if (!file || !section) return false;
  try {
    TIniFile ini(file);
    const std::string s = section;
    ini.WriteInteger(s, "IsAxisCursorDraw", GetIsAxisCursorDraw() ? 1 : 0);
    ini.WriteInteger(s, "IsSoundEcho", GetIsSoundEcho() ? 1 : 0);
    ini.WriteInteger(s, "IsDrawText", GetIsDrawText() ? 1 : 0);
    ini.WriteInteger(s, "IsDrawMark", GetIsDrawMark() ? 1 : 0);
    ini.WriteBool(s, "DrawBackImg", GetIsBackImage());
    ini.WriteInteger(s, "AutoThresholdKind", ImgAutoThreshold);
    ini.WriteInteger(s, "Threshold", GetThreshold());
    ini.WriteInteger(s, "ImgSample", ImgSample);
    ini.WriteInteger(s, "ImgErode", ImgErode);
    ini.WriteInteger(s, "ImgDilate", ImgDilate);
    ini.WriteBool(s, "ImgInverse", ImgInverse);
    for (int i = 0; i < 5; ++i) ini.WriteInteger(s, kLeastKeys[i], SolidMinInputs[i]);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool TMapImgDocVCL::LoadIniFile(const char* file, const char* section) {
  if (!file || !section) return false;
  std::unique_ptr<TIniFile> ini;
  try {
    ini = std::make_unique<TIniFile>(file);
  } catch (const std::exception&) {
    return false;
  }
  const std::string s = section;
  SetIsAxisCursorDraw(ini->ReadInteger(s, "IsAxisCursorDraw", 1) != 0);
  SetIsSoundEcho(ini->ReadInteger(s, "IsSoundEcho", 1) != 0);
  SetIsDrawText(ini->ReadInteger(s, "IsDrawText", 1) != 0);
  SetIsDrawMark(ini->ReadInteger(s, "IsDrawMark", 1) != 0);
  SetIsBackImage(ini->ReadBool(s, "DrawBackImg", GetIsBackImage()));
  SetImgAutoThreshold(ini->ReadInteger(s, "AutoThresholdKind", ImgAutoThreshold));
  SetThreshold(Clamp(ini->ReadInteger(s, "Threshold", GetThreshold()), 0, kMaxThreshold));
  SetImgSample(Clamp(ini->ReadInteger(s, "ImgSample", ImgSample), 1, kMaxSample));
  SetImgErode(Clamp(ini->ReadInteger(s, "ImgErode", ImgErode), 0, kMaxMorphology));
  SetImgDilate(Clamp(ini->ReadInteger(s, "ImgDilate", ImgDilate), 0, kMaxMorphology));
  SetImgInverse(ini->ReadBool(s, "ImgInverse", ImgInverse));
  // Straight into the core's values: a least count of 1 is taken as it is.
  for (int i = 0; i < 5; ++i)
    SolidMinInputs[i] = Clamp(ini->ReadInteger(s, kLeastKeys[i], kLeastDefaults[i]), 1, kMaxLeastCount);
  return true;
}
