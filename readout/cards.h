#pragma once
// The readouts that are plug-in cards on the port bus: the GIE120001
// three-axis counter card (kinds 47, 67), the maker's counter card (51),
// the ES-AT03 card (75, 76) and the foot-switch card. An open answers
// false, and touches no port, when the port library did not load; the
// ES-AT03 also when the card does not report ready.
#include <cstdint>

// ---- GIE120001 driver ----
void SetCardBaseAddress();
void InitCounterCard();
void ReadAllCounters();
void CounterCardCommand(uint8_t command, uint8_t argument);

struct TGieCardState {
  uint16_t Base;
  uint8_t M0, M1, M2, M3, CX, CY, CZ;
  int32_t X, Y, Z;
  int32_t Transfer;
  uint8_t GeneralStatus, SecondStatus, StatusX, StatusY, StatusZ;
};
const TGieCardState& GieCardState();

// ---- readout-kind operations ----
bool OpenGieCard(int axis);
bool ClearGieAxis(int axis);
void ReadGieCounters();
void PollGieCard();
void RequestGieStatic();
void PollGieStatic();
bool OpenTolvarCard(int axis);
void PollTolvarCard();
bool OpenEsAt03001(int axis);
bool OpenEsAt03005(int axis);
void PollEsAt03Kind();
bool PresetEsAt03(int axis);
void ReadFootSwitchCard();

// ---- ES-AT03 ----
class TESAT03 {
 public:
  explicit TESAT03(int n);
  ~TESAT03();
  TESAT03(const TESAT03&) = delete;
  TESAT03& operator=(const TESAT03&) = delete;

  bool IsReady();
  int32_t ReadCounterX();
  int32_t ReadCounterY();
  int32_t ReadCounterZ();
  int32_t ReadPositionX();
  int32_t ReadPositionY();
  int32_t ReadPositionZ();
  float GetX();
  float GetY();
  float GetZ();
  void ZeroX();
  void ZeroY();
  void ZeroZ();
  void SetResolution(float r);
  float GetResolution();
  void SetFactor(float f);
  float GetFactor();
  float Scale(int32_t counts);
};

// The ES-AT03 held by the link, or null.
TESAT03* HeldEsAt03();
// Back to the start-up state: driver, point inputs, no ES-AT03 (tests).
void ResetCardModule();

// Loads the port library at start-up and unloads it at exit.
class TIOPortModule {
 public:
  TIOPortModule();
  ~TIOPortModule();
};
