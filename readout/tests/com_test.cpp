// The serial transport against a pseudo-terminal peer.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "geometry/base/session.h"
#include "platform/diag/diagnostics.h"
#include "platform/ini/inifile.h"
#include "platform/ui/dialogs.h"
#include "readout/com.h"
#include "readout/tests/ptypeer.h"

namespace {

namespace fs = std::filesystem;

// Each test runs a real TCOM against a pseudo-terminal mapped to port index 0, which SetParams
// addresses as port 1. The members are destroyed in reverse order of declaration, so com goes
// before the peer it may still be connected to.
class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    peer.MapTo(0);
    // The process id keeps test processes that run side by side out of each other's files; within
    // one process the tests reuse the same path, because TearDown removes it.
    dir = fs::temp_directory_path() / ("meskora_com_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    ResetSession();
    fs::remove_all(dir);
  }
  // Opens COM1 with the given line and waits until the peer's bytes are in the ring.
  void OpenWith(int baud, int parity, int stop, int handshake, int data) {
    // A failing ASSERT_TRUE returns from this helper only; the test that called it runs on, with
    // the port possibly closed.
    ASSERT_TRUE(com.SetParams(1, baud, parity, stop, handshake, data));
    ASSERT_TRUE(com.Open());
    ASSERT_TRUE(com.IsOpen());
  }
  // expectWaiting is the total that must be waiting in the ring, not the length of bytes: with 4
  // characters left unread, feeding 7 more needs 11 here.
  void Feed(const std::string& bytes, int expectWaiting) {
    peer.Send(bytes);
    ASSERT_TRUE(PumpUntil([&] { return com.GetCount() >= expectWaiting; })) << com.GetCount();
  }
  // Returns the reply with its terminator, or an empty string when ReadReply gives 0. The buffer
  // starts full of 'Z', so the zero found at buf[got] must have been written by ReadReply. The 8
  // extra bytes are not part of the size it is told.
  std::string Reply(const char* terms, int n, int timeout = 0, int size = 256) {
    std::vector<char> buf(static_cast<std::size_t>(size) + 8, 'Z');
    const int got = com.ReadReply(buf.data(), size, terms, n, timeout);
    EXPECT_EQ(buf[static_cast<std::size_t>(got)], 0);
    return std::string(buf.data(), static_cast<std::size_t>(got));
  }

  TPtyPeer peer;
  TCOM com;
  fs::path dir;
};

TEST_F(ComTest, LineParametersReachTheDeviceAndReadBack) {
  // Each row pairs the arguments of SetParams with what the device's termios and the getters must
  // then show. The last two rows cover codes the port replaces: 5 data bits with parity become 7,
  // and 6 without parity become 8.
  struct TCase {
    int baud, parity, stop, handshake, data;
    speed_t speed;
    bool twoStop, rtscts, xon;
    int wantData, wantStop;
  } cases[] = {
      {9600, 0, 1, 0, 8, B9600, false, false, false, 8, 1},
      {1200, 1, 2, 0, 7, B1200, true, false, false, 7, 2},
      {4800, 0, 2, 3, 8, B4800, true, true, false, 8, 2},
      {2400, 0, 1, 4, 8, B2400, false, false, true, 8, 1},
      {19200, 0, 1, 2, 8, B19200, false, false, false, 8, 1},
      {600, 1, 1, 1, 5, B600, false, false, false, 7, 1},   // odd data bits: 7 with parity
      {115200, 0, 9, 0, 6, B115200, true, false, false, 8, 0},  // other stop code: one and a half
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.baud);
    // A fresh port for each row, hiding the fixture's. Handshake codes 1 to 3 keep flow settings
    // already made, so with a shared port the XON/XOFF of the 2400 row (code 4) would still be on
    // in the 19200 row (code 2), which expects it off.
    TCOM com;
    ASSERT_TRUE(com.SetParams(1, c.baud, c.parity, c.stop, c.handshake, c.data));
    ASSERT_TRUE(com.Open());
    const struct termios t = peer.Line();
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    // termios has one flag for more than one stop bit, so one and a half looks like two on the
    // device; the two differ only in GetStopBits, which gives 0 for the former.
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts);
    EXPECT_EQ((t.c_iflag & IXON) != 0 && (t.c_iflag & IXOFF) != 0, c.xon);
    EXPECT_EQ(com.GetPort(), 1);
    EXPECT_EQ(com.GetBaudRate(), c.baud);
    EXPECT_EQ(com.GetParityCode(), c.parity);
    EXPECT_EQ(com.GetHandshake(), c.handshake);
    EXPECT_EQ(com.GetDataBits(), c.wantData);
    EXPECT_EQ(com.GetStopBits(), c.wantStop);
    com.Close();
  }
  // Codes 1 to 3 leave the other flow settings as they were.
  ASSERT_TRUE(com.SetParams(1, 9600, 0, 1, 4, 8));
  // Code 4 switched XON/XOFF on and code 3 adds its own flow control beside it, so both are set;
  // only code 0 below clears them together.
  ASSERT_TRUE(com.SetParams(1, 9600, 0, 1, 3, 8));
  EXPECT_TRUE(com.Port()->FlowControl.XonXoffIn && com.Port()->FlowControl.OutDSRFlow);
  ASSERT_TRUE(com.SetParams(1, 9600, 0, 1, 0, 8));
  EXPECT_FALSE(com.Port()->FlowControl.XonXoffIn || com.Port()->FlowControl.OutDSRFlow);
}

TEST_F(ComTest, RefusedParametersLeaveThePortClosed) {
  OpenWith(9600, 0, 1, 0, 8);
  // One refused value, here a speed that is not in the list, is enough to close a port that was
  // open. The port numbers below fail just outside the accepted ends, 1 and 8.
  EXPECT_FALSE(com.SetParams(1, 9601, 0, 1, 0, 8));
  EXPECT_FALSE(com.IsOpen());
  EXPECT_FALSE(com.SetParams(0, 9600, 0, 1, 0, 8));
  EXPECT_FALSE(com.SetParams(9, 9600, 0, 1, 0, 8));
  // A connected port stays connected through a change.
  ASSERT_TRUE(com.Open());
  EXPECT_TRUE(com.SetParams(1, 4800, 0, 2, 0, 8));
  EXPECT_TRUE(com.IsOpen());
  // The cast to a const reference allows the address to be taken even of a temporary, which lives
  // until the whole expression is done.
  EXPECT_EQ(cfgetospeed(&static_cast<const termios&>(peer.Line())), static_cast<speed_t>(B4800));
}

TEST_F(ComTest, RepliesEndAtTheFirstTerminatorFoundInOrder) {
  OpenWith(9600, 0, 1, 0, 8);
  Feed("12.5", 4);
  EXPECT_EQ(Reply("\r", 1), "");  // not complete yet: stays waiting
  EXPECT_EQ(com.GetCount(), 4);
  Feed(",7\r\nX1\r", 11);
  // The 11 waiting characters split here: 7 go out up to and including the carriage return, and 4
  // stay, starting with the line feed.
  EXPECT_EQ(Reply("\r\n", 2), "12.5,7\r");
  // The line feed left over begins the next reply; a carriage return wins
  // over an earlier line feed.
  EXPECT_EQ(Reply("\r\n", 2), "\nX1\r");
  EXPECT_EQ(Reply("\r\n", 2), "");
  EXPECT_EQ(com.GetCount(), 0);
}

TEST_F(ComTest, ReplyWithTimeOutWaitsForItsEnd) {
  OpenWith(9600, 0, 1, 0, 8);
  Feed("X12", 3);
  // The first part is already in the ring when the wait begins, so the reply has to be joined from
  // what was waiting and what arrives 100 ms later.
  std::thread device([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peer.Send(".5\r");
  });
  EXPECT_EQ(Reply("\r", 1, 3000), "X12.5\r");
  // Joined before the peer is used again from this thread, and because destroying a thread that is
  // still joinable ends the program.
  device.join();
  // A peer that never ends its line: the wait ends at its time-out.
  Feed("Y7", 2);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Reply("\r", 1, 200), "");
  // The limit is far above the 200 ms time-out, so a slow machine passes while a wait without end
  // does not. The unfinished "Y7" must stay in the ring, as the count of 2 shows.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(com.GetCount(), 2);
}

TEST_F(ComTest, OverLongLinesNeverOverrunTheReadersBuffer) {
  TDiagCapture diag;
  OpenWith(9600, 0, 1, 0, 8);
  // An endless line: more than the ring holds, then its end and a good reply.
  const std::string endless(5000, '7');
  peer.Send(endless);
  PumpUntil([&] { return com.GetCount() >= TCOM::kRingSize; });
  // No terminator has arrived and the line is far longer than the 64-byte buffer, so a full ring
  // must still yield no reply.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Reply("\r", 1, 0, 64), "");
  // The five sevens are the tail of the endless line, so they must go with it. The pump below
  // stops at the first reply that is not empty, so a tail handed out as "77777\r" would end up in
  // got and fail the comparison.
  peer.Send("77777\rX1.5\r");
  std::string got;
  PumpUntil([&] {
    got = Reply("\r", 1, 0, 64);
    return !got.empty();
  });
  EXPECT_EQ(got, "X1.5\r");
  EXPECT_GE(com.DroppedReplies(), 1);
  // A complete reply longer than the buffer is dropped whole.
  Feed("0123456789\rOK\r", 14);
  // The first reply has 11 characters and cannot fit in 8 bytes with its closing zero. The same
  // call drops it and goes on to the next one, so the caller sees no empty result in between.
  EXPECT_EQ(Reply("\r", 1, 0, 8), "OK\r");
}

TEST_F(ComTest, RandomTrafficKeepsEveryReplyInsideItsBuffer) {
  TDiagCapture diag;
  OpenWith(115200, 0, 1, 0, 8);
  // A fixed seed gives the same traffic on every run, so a failing round can be repeated.
  std::mt19937 rng(18);
  const char* terms[] = {"\r", "\r\n", "\n", "\x02"};
  for (int round = 0; round < 200; ++round) {
    std::string bytes(rng() % 700, '\0');
    // About a quarter of the bytes are picked from the three terminators, which makes many short
    // replies; the rest can be any byte value, zero included.
    for (char& c : bytes) c = static_cast<char>(rng() % 4 == 0 ? "\r\n\x02"[rng() % 3] : rng() % 256);
    if (!bytes.empty()) peer.Send(bytes);
    // The result is ignored because the checks below must hold for however much has arrived.
    // Characters left from earlier rounds count too, so the wait can end before all of this
    // round's bytes are in.
    PumpUntil([&] { return com.GetCount() >= std::min<int>(TCOM::kRingSize, static_cast<int>(bytes.size())); },
              500);
    // The size runs from 1 to 300. With 1 there is room for the closing zero only, so ReadReply
    // can return nothing but 0.
    const int size = 1 + static_cast<int>(rng() % 300);
    const char* t = terms[rng() % 4];
    const int n = static_cast<int>(std::strlen(t));
    // The 16 bytes past the size given to ReadReply act as a guard: if one of them is no longer
    // '#', it wrote beyond its buffer.
    std::vector<char> buf(static_cast<std::size_t>(size) + 16, '#');
    for (int k = 0; k < 50; ++k) {
      const int got = com.ReadReply(buf.data(), size, t, n, 0);
      ASSERT_GE(got, 0);
      ASSERT_LT(got, size);
      ASSERT_EQ(buf[static_cast<std::size_t>(got)], 0);
      for (std::size_t g = static_cast<std::size_t>(size); g < buf.size(); ++g) ASSERT_EQ(buf[g], '#');
      if (got == 0) break;
      // A reply that is not empty must end in one of the terminators asked for; text cut off to
      // fit the buffer would fail here.
      ASSERT_NE(std::memchr(t, buf[static_cast<std::size_t>(got) - 1], static_cast<std::size_t>(n)), nullptr);
    }
    ASSERT_LE(com.GetCount(), TCOM::kRingSize);
  }
}

TEST_F(ComTest, AFullRingDropsAndCountsWhatDoesNotFit) {
  TDiagCapture diag;
  OpenWith(115200, 0, 1, 0, 8);
  peer.Send(std::string(3000, 'a'));
  // Waits on the dropped count, not on GetCount: the ring is full before the excess has arrived,
  // and the exact comparison below would then come too early.
  PumpUntil([&] { return com.DroppedCount() >= 3000 - TCOM::kRingSize; });
  EXPECT_EQ(com.GetCount(), TCOM::kRingSize);
  EXPECT_EQ(com.DroppedCount(), 3000 - TCOM::kRingSize);
  // One message for the whole overflow, not one for each lost character.
  EXPECT_EQ(diag.Count("COM1: receive buffer full"), 1);
  // What was kept is the oldest, in order.
  char buf[TCOM::kRingSize + 1];
  EXPECT_EQ(com.ReadChars(buf, TCOM::kRingSize), TCOM::kRingSize);
  EXPECT_EQ(std::string(buf), std::string(TCOM::kRingSize, 'a'));
}

TEST_F(ComTest, CharactersWithWrongParityLoseTheirReply) {
  OpenWith(4800, 1, 1, 0, 7);  // 7E1
  peer.Send(TPtyPeer::Framed7E("X12.5\r"));
  peer.Send(TPtyPeer::Framed7E("X99.9\r", 2));  // the 9 after X arrives damaged
  peer.Send(TPtyPeer::Framed7E("Y3\r"));
  // 6 + 6 + 3 characters: the damaged one still takes its place in the ring, and its reply is
  // thrown out only when it is read. The second Reply therefore skips "X99.9" and returns "Y3".
  ASSERT_TRUE(PumpUntil([&] { return com.GetCount() >= 15; }));
  EXPECT_EQ(Reply("\r", 1), "X12.5\r");
  EXPECT_EQ(Reply("\r", 1), "Y3\r");
  EXPECT_EQ(com.Port()->ParityErrors(), 1);
  EXPECT_EQ(com.DroppedReplies(), 1);
}

TEST_F(ComTest, FramesStartAtTheirMarkerAndBlocksComeWhole) {
  OpenWith(9600, 0, 1, 0, 8);
  // The marker is a literal of its own because a hex escape takes in every hex digit after it;
  // written as one literal, the letters A to F would become part of the escape.
  std::string frame = "\x02" + std::string("ABCDEFGHIJKLMNOP");
  Feed("garbage" + frame, 24);
  char buf[32];
  // The 7 characters before the marker are discarded and the 17 of the frame are returned, marker
  // included, which leaves the ring empty.
  EXPECT_EQ(com.WaitReply(buf, 17, '\x02', 0), 17);
  EXPECT_EQ(std::string(buf, 17), frame);
  EXPECT_EQ(com.GetCount(), 0);

  Feed("abc", 3);
  // With waiting on, a block that stays short gives 0 and leaves its characters in the ring, so
  // the read of 3 below still finds them.
  EXPECT_EQ(com.ReadBlock(buf, 5, true), 0);  // after its 2000 ms
  EXPECT_EQ(com.GetCount(), 3);
  EXPECT_EQ(com.ReadBlock(buf, 3, false), 3);
  EXPECT_STREQ(buf, "abc");
  // Peek and find count round the read position.
  Feed("x\r\ny", 4);
  char c = 0;
  // PeekChar counts from 0, so 3 is the last of the four characters and 4 is past the end.
  // FindAnyOf counts from 1 and uses 0 for not found; it takes its characters in the order given,
  // so the line feed at 3 wins over the carriage return at 2.
  EXPECT_TRUE(com.PeekChar(3, &c));
  EXPECT_EQ(c, 'y');
  EXPECT_FALSE(com.PeekChar(4, &c));
  EXPECT_EQ(com.FindAnyOf("\n\r", 2), 3);
  EXPECT_EQ(com.FindAnyOf("q", 1), 0);
}

TEST_F(ComTest, SendsReachTheDeviceAndTheClosures) {
  OpenWith(9600, 0, 1, 0, 8);
  int tx = 0, rx = 0, nested = -1;
  // OnTx runs while the send is still in progress, so the nested send must return 0. Starting
  // nested at -1 tells a refusal from a closure that was not called, and limits the attempt to the
  // first send.
  com.OnTx = [&] {
    ++tx;
    if (nested < 0) nested = com.SendString("again", false, 100);  // refused while sending
  };
  com.OnRx = [&](int n) { rx += n; };
  EXPECT_EQ(com.SendString("PRINT\r", false, 60000), 6);
  // SendChar returns the character it sent, where SendString returns a count.
  EXPECT_EQ(com.SendChar('q', false, 60000), 'q');
  EXPECT_EQ(com.SendString("", false, 60000), 0);
  EXPECT_EQ(peer.Receive(7), "PRINT\rq");
  // Two calls for two sends: neither the empty string nor the refused nested one reaches OnTx, and
  // "again" is missing from the transmit ring as well.
  EXPECT_EQ(tx, 2);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(std::string(com.TransmitRing()), "PRINT\rq");
  // A waiting send returns once the device has answered.
  std::thread device([&] {
    peer.Receive(3);
    peer.Send("ok\r");
  });
  EXPECT_EQ(com.SendString("0Z\r", true, 5000), 3);
  device.join();
  ASSERT_TRUE(PumpUntil([&] { return com.GetCount() >= 3; }));
  EXPECT_EQ(Reply("\r", 1), "ok\r");
  EXPECT_EQ(rx, 3);
}

TEST_F(ComTest, PortSettingsAreKeysOfTheSettingsFile) {
  const std::string file = (dir / "setup.cfg").string();
  {
    std::ofstream out(file);
    out << "[Desktop]\nLeft=10\n";
  }
  ASSERT_TRUE(com.SetParams(3, 4800, 1, 2, 2, 7));
  ASSERT_TRUE(com.SavePortSettings(file, "RS232"));
  TCOM other;
  ASSERT_TRUE(other.SetParams(2, 9600, 0, 1, 0, 8));
  ASSERT_TRUE(other.SavePortSettings(file, "FootSwitchRS232"));
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("Desktop", "Left", 0), 10);  // the rest of the file stays
  // The file stores the port counted from 0, so port 3 becomes 2, and the speed as its br code
  // instead of the baud rate. LoadPortSettings turns both back.
  EXPECT_EQ(ini.ReadInteger("RS232", "Port", -1), 2);
  EXPECT_EQ(ini.ReadInteger("RS232", "Speed", -1), br4800);
  EXPECT_EQ(ini.ReadInteger("FootSwitchRS232", "Port", -1), 1);

  TCOM back;
  ASSERT_TRUE(back.LoadPortSettings(file, "RS232"));
  EXPECT_EQ(back.GetPort(), 3);
  EXPECT_EQ(back.GetBaudRate(), 4800);
  EXPECT_EQ(back.GetParityCode(), 1);
  EXPECT_EQ(back.GetStopBits(), 2);
  EXPECT_EQ(back.GetHandshake(), 2);
  EXPECT_EQ(back.GetDataBits(), 7);
  EXPECT_FALSE(back.LoadPortSettings((dir / "missing.ini").string(), "RS232"));

  // Lower-case ".ini"; values out of range keep the port's own.
  const std::string ini2 = (dir / "b.ini").string();
  {
    std::ofstream out(ini2);
    // Port=1 is read as port 2 and ControlRts=2 as handshake 3. Speed=99 is no valid code, so the
    // 4800 loaded from the first file stays.
    out << "[RS232]\nPort=1\nSpeed=99\nControlRts=2\n";
  }
  ASSERT_TRUE(back.LoadPortSettings(ini2, "RS232"));
  EXPECT_EQ(back.GetPort(), 2);
  EXPECT_EQ(back.GetBaudRate(), 4800);
  EXPECT_EQ(back.GetHandshake(), 3);
}

TEST_F(ComTest, TheOlderSixNumberRecordIsStillRead) {
  const std::string file = (dir / "ports.dat").string();
  // In order: port, baud rate, parity, stop, handshake and data bits. Unlike the keys of the
  // settings file, the record holds the port counted from 1 and the plain baud rate.
  const int32_t v[6] = {2, 19200, 1, 2, 2, 7};
  {
    std::ofstream out(file, std::ios::binary);
    // Writes each number low byte first whatever the host's byte order: 19200 is 0x4B00 and goes
    // out as 00 4B 00 00.
    for (int32_t x : v)
      for (int b = 0; b < 4; ++b) out.put(static_cast<char>((x >> (8 * b)) & 0xFF));
  }
  ASSERT_TRUE(com.LoadPortSettings(file, "RS232"));
  EXPECT_EQ(com.GetPort(), 2);
  EXPECT_EQ(com.GetBaudRate(), 19200);
  EXPECT_EQ(com.GetParityCode(), 1);
  EXPECT_EQ(com.GetStopBits(), 2);
  EXPECT_EQ(com.GetHandshake(), 2);
  EXPECT_EQ(com.GetDataBits(), 7);
}

TEST_F(ComTest, OpenFailuresNameTheDeviceAndTheReason) {
  SetComPortDevice(0, (dir / "ttyUSB9").string());
  try {
    com.Open();
    FAIL() << "opened a missing device";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Reason, EComPort::rMissing);
    EXPECT_NE(std::string(e.what()).find((dir / "ttyUSB9").string()), std::string::npos);
  }
  EXPECT_FALSE(com.IsOpen());

  // Another program holds the device.
  peer.MapTo(0);
  // The holder is a second TCOM in this same process, so the busy check must also work between two
  // ports of one program.
  TCOM holder;
  ASSERT_TRUE(holder.Open());
  try {
    com.Open();
    FAIL() << "opened a busy device";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Reason, EComPort::rBusy);
    EXPECT_NE(std::string(e.what()).find(peer.Path()), std::string::npos);
  }
  EXPECT_FALSE(com.IsOpen());

  struct {
    int err;
    EComPort::TReason reason;
    const char* says;
  } texts[] = {{ENOENT, EComPort::rMissing, "does not exist"},
               {EACCES, EComPort::rPermission, "dialout group"},
               {EPERM, EComPort::rPermission, "dialout group"},
               {EBUSY, EComPort::rBusy, "busy"},
               {EIO, EComPort::rOther, "cannot be opened"}};
  for (const auto& t : texts) {
    EComPort::TReason r;
    const std::string text = DescribeOpenFailure("COM3", "/dev/ttyUSB0", t.err, r);
    EXPECT_EQ(r, t.reason) << t.err;
    EXPECT_NE(text.find(t.says), std::string::npos) << text;
    EXPECT_NE(text.find("/dev/ttyUSB0"), std::string::npos) << text;
  }
}

TEST_F(ComTest, PortMapDefaultsAndSettings) {
  // SetUp has mapped the peer to index 0, so the defaults show only after a reset.
  ResetComPortMap();
  EXPECT_EQ(ComPortDevice(0), "/dev/ttyS0");
  EXPECT_EQ(ComPortDevice(7), "/dev/ttyS7");
  EXPECT_EQ(ComPortDevice(8), "");
  const std::string file = (dir / "map.ini").string();
  {
    std::ofstream out(file);
    out << "[SerialPorts]\nCOM1=/dev/ttyUSB0\ncom3=/dev/serial/by-id/usb-X-if00-port0\nCOM2=\n";
  }
  // Two of the three lines count: the key in lower case is accepted, and the empty COM2 leaves
  // that port at its default.
  EXPECT_EQ(LoadComPortMap(file), 2);
  EXPECT_EQ(ComPortDevice(0), "/dev/ttyUSB0");
  EXPECT_EQ(ComPortDevice(1), "/dev/ttyS1");
  EXPECT_EQ(ComPortDevice(2), "/dev/serial/by-id/usb-X-if00-port0");

  // A value with a NUL would be checked and opened as the path before it.
  {
    std::ofstream out(file, std::ios::binary);
    const char text[] = "[SerialPorts]\nCOM1=/dev/ttyS0\0x\nCOM3=\0/dev/ttyS5\nCOM4=/dev/ttyACM0\n";
    // Written with an explicit length, since streaming the text would stop at its first NUL; the 1
    // taken off is the literal's own closing zero.
    out.write(text, sizeof text - 1);
  }
  TDiagCapture diag;
  // Only COM4 is taken. The two refused ports keep their devices from the first load, so loading
  // changes the map in place and does not start again from the defaults.
  EXPECT_EQ(LoadComPortMap(file), 1);
  EXPECT_EQ(ComPortDevice(0), "/dev/ttyUSB0");
  EXPECT_EQ(ComPortDevice(2), "/dev/serial/by-id/usb-X-if00-port0");
  EXPECT_EQ(ComPortDevice(3), "/dev/ttyACM0");
  EXPECT_EQ(diag.Count("SerialPorts/COM1:"), 1);
  EXPECT_EQ(diag.Count("SerialPorts/COM3:"), 1);
}

TEST_F(ComTest, AnUnpluggedDeviceIsReportedAndClosed) {
  TDiagCapture diag;
  OpenWith(9600, 0, 1, 0, 8);
  std::string lost;
  com.OnLost = [&](const std::string& text) { lost = text; };
  peer.CloseMaster();
  // The loss is noticed while pumping, and the port is already closed by the time the text is
  // seen. Later reads and sends then return 0 instead of throwing.
  ASSERT_TRUE(PumpUntil([&] { return !lost.empty(); }));
  EXPECT_FALSE(com.IsOpen());
  EXPECT_NE(lost.find(peer.Path()), std::string::npos);
  char buf[16];
  EXPECT_EQ(com.ReadReply(buf, sizeof buf, "\r", 1, 100), 0);
  EXPECT_EQ(com.SendString("x", false, 100), 0);
}

TEST_F(ComTest, LineReadsAndTheFormattedSend) {
  TScriptedDialogsScope script;
  OpenWith(9600, 0, 1, 0, 8);
  Feed("abc\nrest", 8);
  EXPECT_TRUE(com.ReadUntilChar('\n', 1000));
  EXPECT_EQ(com.GetCount(), 4);
  com.ClearInput();

  // No answer: the operator is asked; Ignore cancels this port's reads
  // from then on, and only this port's, until it is opened again.
  script->ExpectMessageBox(IDIGNORE);
  EXPECT_FALSE(com.ReadUntilChar('\n', 50));
  EXPECT_EQ(script->LastCall().Caption, "錯誤");
  EXPECT_TRUE(com.IsReadCancelled());
  EXPECT_FALSE(com.ReadUntilChar('\n', 50));  // at once, no box
  TCOM other;
  EXPECT_FALSE(other.IsReadCancelled());
  ASSERT_TRUE(com.Open());
  EXPECT_FALSE(com.IsReadCancelled());
  // Abort clears the state word.
  com.SetState(5);
  // Unlike Ignore, Abort does not cancel later reads: the next one below brings up its box again.
  script->ExpectMessageBox(IDABORT);
  EXPECT_FALSE(com.ReadUntilChar('\n', 50));
  EXPECT_EQ(com.SetState(0), 0);
  // Retry asks again at once, not after another time-out.
  script->ExpectMessageBox(IDRETRY);
  script->ExpectMessageBox(IDIGNORE);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(com.ReadUntilChar('\n', 300));
  // One time-out takes 300 ms; a second full wait after Retry would bring it to at least 600 and
  // break the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_TRUE(script->AllAnswersUsed());
  // Opening again lifts the cancellation left by Ignore; without it the read below would fail at
  // once.
  ASSERT_TRUE(com.Open());
  // A character before the time-out: no box at all.
  std::thread device([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer.Send("x\n");
  });
  EXPECT_TRUE(com.ReadUntilChar('\n', 1000));
  device.join();
  EXPECT_TRUE(script->AllAnswersUsed());

  Feed("12 3.5\r", 7);
  int i = 0;
  float f = 0;
  EXPECT_TRUE(com.ScanfFromDevice("%d %f", &i, &f));
  EXPECT_EQ(i, 12);
  EXPECT_EQ(f, 3.5f);
  EXPECT_TRUE(com.PrintfToDevice("X%d\r", 5));
  EXPECT_EQ(peer.Receive(3), "X5\r");
  com.Close();
  EXPECT_FALSE(com.PrintfToDevice("X"));
  EXPECT_FALSE(com.ReadUntilChar('\n', 10));
}

}  // namespace
