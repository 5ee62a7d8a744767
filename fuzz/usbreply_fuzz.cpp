// The USB libraries against a device whose every answer comes from the
// input, over the simulated bus. Byte 0 picks the library.
// Counter library: the box describes its pipes (4 of them, from the input),
// answers control transfers and bulk reads from the input. A call gives a
// known status; a failed one leaves its outputs alone; a reading is taken
// only from the reading pipe as an IN transfer of a full 24 bytes and
// decodes to 28-bit values; no handle stays open.
// Scale library: every vendor request is answered from the input; a call
// gives 1 or 0; a query's result is the reply reversed, and untouched on
// failure.
#include <cstring>
#include <set>

#include "fuzz/fuzz.h"
#include "usbdev/driver/simbus.h"
#include "usbdev/olvenrad/olvenrad.h"
#include "usbdev/q417/q417.h"

MESKORA_DEFINE_USB_TEST_BUS

namespace {

using usbdev::TSimBulk;
using usbdev::TSimControl;
using usbdev::TSimUsbDevice;

// The input as a stream; past its end every answer is the empty one.
struct TInput {
  const std::uint8_t* Data;
  std::size_t Size, At = 0;
  int Byte() { return At < Size ? Data[At++] : 0; }
  std::vector<uint8_t> Bytes(std::size_t n) {
    std::vector<uint8_t> out;
    while (n-- && At < Size) out.push_back(Data[At++]);
    return out;
  }
};

const std::set<int> kStatuses = {kQ417Done,     kQ417NoRecord, kQ417CannotOpen, kQ417TransferFailed, kQ417NotBooted,
                                 kQ417PipeBusy, kQ417NoPipeInfo, kQ417NotReady, kQ417NoFirmware};

void Counter(TInput& in) {
  usbdev::TSimUsbBus bus;
  usbdev::SetUsbTestBus(&bus);
  std::shared_ptr<TSimUsbDevice> box;
  std::vector<usbdev::UsbPipeInfo> pipes;
  for (int k = 0; k < 4; ++k) pipes.push_back({static_cast<uint8_t>(in.Byte()), 2, 64, 0});
  const int flags = in.Byte();
  bool gone = false;
  auto attach = [&] {
    box = bus.Attach(kQ417DefaultVendor, kQ417DefaultProduct);
    box->PipeList = pipes;
    std::weak_ptr<TSimUsbDevice> self = box;
    box->OnControl = [&, self](const TSimControl& c) -> std::optional<std::vector<uint8_t>> {
      if (flags & 1 && in.Byte() == 0xFF) return std::nullopt;
      if (c.Request == 0xA0 && c.Value == 0xE600 && c.Data == std::vector<uint8_t>{0}) {
        gone = true;
        if (auto me = self.lock()) bus.Detach(me);
      }
      return std::vector<uint8_t>{};
    };
    box->OnBulk = [&](const TSimBulk& b) -> std::optional<std::vector<uint8_t>> {
      const int n = in.Byte();
      if (n == 0xFF) return std::nullopt;
      return in.Bytes(b.Endpoint & 0x80 ? static_cast<std::size_t>(n % 40) : 0);
    };
  };
  attach();
  bus.OnPause = [&](unsigned) {
    if (gone && !(flags & 2)) {
      gone = false;
      attach();
    }
  };
  int16_t count = 0;
  int32_t mask = 0;
  FUZZ_CHECK(_Q417_initial(&count, &mask) == kQ417Done && count == 1 && mask == 1);
  FUZZ_CHECK(kStatuses.count(_Q417_BootLoad(0)));
  FUZZ_CHECK(bus.PausedMs <= 1000u + 100u * 100u + 100u * 10u);
  for (int call = 0; call < 8 && in.At < in.Size; ++call) {
    int32_t v[7] = {-11, -12, -13, -14, -15, -16, -17};
    const std::size_t bulks = box->Bulks.size();
    int16_t status;
    const bool reading = in.Byte() & 1;
    if (reading) status = _Q417_get_data(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    else status = _Q417_clear_counter(0);
    FUZZ_CHECK(kStatuses.count(status));
    FUZZ_CHECK(box->OpenCount == 0);
    // Commands go out, only the reading pipe is read.
    for (std::size_t k = bulks; k < box->Bulks.size(); ++k) {
      const TSimBulk& b = box->Bulks[k];
      if (b.Endpoint & 0x80) {
        FUZZ_CHECK(b.Endpoint == pipes[2].Endpoint);
      } else {
        FUZZ_CHECK(b.Endpoint == pipes[0].Endpoint);
        FUZZ_CHECK(b.Data.size() == 2 && (b.Data[0] == 0xA5 || b.Data[0] == 0xA6) && b.Data[1] == 0x0F);
      }
    }
    if (!reading) continue;
    if (status != kQ417Done) {
      for (int k = 0; k < 7; ++k) FUZZ_CHECK(v[k] == -11 - k);
      continue;
    }
    FUZZ_CHECK(box->Bulks.size() >= bulks + 2);
    const TSimBulk& last = box->Bulks.back();
    FUZZ_CHECK((last.Endpoint & 0x80) && last.Data.size() == 24);
    for (int k = 0; k < 6; ++k) FUZZ_CHECK(v[k] >= -(1 << 27) && v[k] < (1 << 27));
    FUZZ_CHECK(v[6] == 0 || v[6] == 1);
  }
  for (int16_t i = 0; i < 32; ++i) _Q417_close(i);
  FUZZ_CHECK(!box || box->OpenCount == 0);
  usbdev::SetUsbTestBus(nullptr);
}

void Scale(TInput& in) {
  usbdev::TSimUsbBus bus;
  usbdev::SetUsbTestBus(&bus);
  auto scale = bus.Attach(kOlvenradDefaultVendor, kOlvenradDefaultProduct);
  std::vector<uint8_t> last;
  scale->OnControl = [&](const TSimControl&) -> std::optional<std::vector<uint8_t>> {
    const int n = in.Byte();
    if (n == 0xFF) return std::nullopt;
    last = in.Bytes(static_cast<std::size_t>(n % 8));
    return last;
  };
  FUZZ_CHECK(utcOpenSession() == 1);
  using TQuery = int (*)(float*);
  using TCommand = int (*)();
  const TQuery queries[] = {utc_X_Readout, utc_Y_Readout, utc_Z_Readout, utc_Get_Display_Resolution};
  const TCommand commands[] = {utc_X_Zero, utc_Y_Centre, utc_Z_Ref_Recall};
  for (int call = 0; call < 8 && in.At < in.Size; ++call) {
    const int pick = in.Byte();
    last.clear();
    const std::size_t controls = scale->Controls.size();
    if (pick & 1) {
      float f = -7.5f;
      const int r = queries[(pick >> 1) % 4](&f);
      FUZZ_CHECK(r == 0 || r == 1);
      FUZZ_CHECK(scale->Controls.size() == controls + 1);
      if (r == 1) {
        FUZZ_CHECK(last.size() >= 4);  // the bus cuts a longer reply to the 4 asked for
        const uint8_t want[4] = {last[3], last[2], last[1], last[0]};
        FUZZ_CHECK(std::memcmp(&f, want, 4) == 0);
      } else {
        FUZZ_CHECK(f == -7.5f);
      }
    } else {
      const int r = commands[(pick >> 1) % 3]();
      FUZZ_CHECK(r == 0 || r == 1);
      if (r == 1) FUZZ_CHECK(last.size() >= 1 && last[0] != 0);
    }
  }
  FUZZ_CHECK(utcCloseSession() == 1);
  FUZZ_CHECK(scale->OpenCount == 0);
  usbdev::SetUsbTestBus(nullptr);
}

std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  // A box that boots and answers a reading and a clear.
  std::string reading = Bytes({0, 0x01, 0x81, 0x82, 0x06, 0, 1, 0, 24});
  for (int k = 0; k < 24; ++k) reading += static_cast<char>(k * 11);
  reading += Bytes({0, 0});
  std::string scale = Bytes({1, 1, 4, 0x41, 0x20, 0, 0, 0, 1, 1, 3, 5, 0});
  return {reading, Bytes({0, 0x81, 0x81, 0x02, 0x06, 2, 1, 0, 1, 1}), scale};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  TInput in{data + 1, size - 1};
  if (data[0] & 1) Scale(in);
  else Counter(in);
  return 0;
}
