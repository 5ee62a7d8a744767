/*
 * Gathers the controller's outgoing notifications as std::function slots, so a listener assigns
 * just the ones it needs. An unassigned slot is empty, and calling it would throw
 * std::bad_function_call, so the firing code has to test it first.
 */
#pragma once
// The measuring controller's events, fired only when assigned (several are
// held back while the controller is being loaded from its form).
#include <functional>

#include "core/maths/transform.h"
#include "geometry/base/solid.h"
#include "imaging/threshold.h"

// Handlers take the sender by pointer, so a forward declaration is enough here.
class TComponent;

// Copying the struct copies the handlers with their captures; whatever they capture by reference
// must outlive each copy.
struct TMapImgDocEvents {
  std::function<void(double x, double y)> OnPushPoint;
  std::function<void(double x, double y)> OnPopPoint;
  std::function<void(TComponent* sender, TSolid* p)> OnCheckInput;
  std::function<void(TComponent* sender, double left, double top, double right, double bottom)>
      OnWorldDisplay;
  std::function<void(TComponent* sender, int input)> OnInputData;
  std::function<void(TComponent* sender, int input)> OnInputMethod;
  std::function<void(TComponent* sender, int input)> OnPartOfKind;
  std::function<void(TComponent* sender, int input)> OnLeastNo;
  std::function<void(TComponent* sender, int input)> OnDemoIndex;
  std::function<void(TComponent* sender, int index, int sel)> OnPastRead;
  std::function<void(TComponent* sender, int index, int sel)> OnBnkPoint;
  std::function<void(TComponent* sender, int input)> OnImgProcess;
  std::function<void(bool set)> OnSoundSwitch;
  std::function<void(bool set)> OnAxisCursorSwitch;
  std::function<void(bool set)> OnDrawTextSwitch;
  std::function<void(bool set)> OnDrawMarkSwitch;
  std::function<void(bool set)> OnBackImage;
  std::function<void(TComponent* sender, int input)> OnImgThreshold;
  // Typed as an enum, unlike the int slots above, so a handler needs no cast to switch on it.
  std::function<void(TComponent* sender, tagAutoThreshold kind)> OnAutoThresholdKind;
  std::function<void(TComponent* sender, tagLengthUnit unit)> OnLengthUnit;
  std::function<void(TComponent* sender, tagAngleUnit unit)> OnAngleUnit;
};
