// The guest screen protocol as the runtime serves it, on a headless PC: each
// request's effect on the machine, what it costs, when it lands, what it is
// refused for, and the text mode the PC is left in when the guest goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/machine/video_mode.h"
#include "platform/runtime/guest_protocol.h"
#include "platform/runtime/guest_screen.h"
#include "support/case_names.h"
#include "support/frame_recorder.h"
#include "support/test_pc.h"

namespace amber {
namespace {

using guest::HoldEnd;
using guest::MessageFramer;
using guest::MessageReader;
using guest::MessageWriter;
using guest::Request;
using guest::Status;
using machine::kNanosPerMilli;
using machine::Nanos;

// A request as the framer hands it to the screen: type byte and payload.
std::vector<std::uint8_t> Unframed(MessageWriter& w) {
  const auto& framed = w.framed();
  return std::vector<std::uint8_t>(framed.begin() + guest::kLengthBytes, framed.end());
}

struct Reply {
  std::uint8_t type = 0;
  Status status = Status::Ok;
  std::vector<std::uint8_t> payload;  // after the status
};

// Serves one request and reads its reply back through a framer, as a guest would.
Reply Serve(runtime::GuestScreen& screen, MessageWriter request) {
  const auto bytes = screen.serve(Unframed(request));
  MessageFramer framer;
  framer.add(bytes.data(), bytes.size());
  const auto message = framer.next();
  EXPECT_TRUE(message.has_value()) << "the reply is one whole message";
  EXPECT_FALSE(framer.next().has_value()) << "and only one";
  Reply r;
  if (!message || message->size() < 2) return r;
  r.type = (*message)[0];
  r.status = static_cast<Status>((*message)[1]);
  r.payload.assign(message->begin() + 2, message->end());
  return r;
}

MessageWriter SetMode(int mode) {
  MessageWriter m(static_cast<std::uint8_t>(Request::SetMode));
  m.u8(static_cast<std::uint8_t>(mode));
  return m;
}

MessageWriter Put(int x, int y, int w, int h, std::uint8_t colour) {
  MessageWriter m(static_cast<std::uint8_t>(Request::PutPicture));
  m.u16(static_cast<std::uint16_t>(x)).u16(static_cast<std::uint16_t>(y));
  m.u16(static_cast<std::uint16_t>(w)).u16(static_cast<std::uint16_t>(h));
  m.bytes(std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), colour));
  return m;
}

MessageWriter Dac(int first, std::vector<std::uint8_t> levels) {
  MessageWriter m(static_cast<std::uint8_t>(Request::SetDac));
  m.u8(static_cast<std::uint8_t>(first)).u16(static_cast<std::uint16_t>(levels.size() / 3)).bytes(levels);
  return m;
}

MessageWriter Hold(std::uint32_t ms) {
  MessageWriter m(static_cast<std::uint8_t>(Request::Hold));
  m.u32(ms);
  return m;
}
MessageWriter ReadKey() { return MessageWriter(static_cast<std::uint8_t>(Request::ReadKey)); }

TEST(GuestScreen, APictureLandsWholeInTheRefreshAfterTheRetrace) {
  testing::TestPc pc;
  testing::FrameRecorder frames;
  pc.machine().setFrontEnd(&frames);
  runtime::GuestScreen screen(pc.machine());
  ASSERT_EQ(Serve(screen, SetMode(machine::kMode320x200x256)).status, Status::Ok);
  EXPECT_EQ(pc.video().biosMode(), machine::kMode320x200x256);

  // Halfway into a refresh, a whole screen of colour 9.
  pc.machine().advance(7 * kNanosPerMilli);
  const Nanos asked = pc.machine().now();
  const std::size_t before = frames.frames.size();
  const Reply r = Serve(screen, Put(0, 0, 320, 200, 9));
  EXPECT_EQ(r.type, static_cast<std::uint8_t>(Request::PutPicture) | guest::kReplyBit);
  EXPECT_EQ(r.status, Status::Ok);
  // The call cost a BIOS call, then waited for the retrace and wrote the
  // picture there.
  ASSERT_EQ(frames.frames.size(), before + 1);
  const Nanos retrace = frames.frames.back().time;
  EXPECT_GT(retrace, asked + pc.machine().costs().biosCall);
  EXPECT_EQ(pc.machine().now(), retrace);
  // The refresh at the retrace still shows the empty screen; the next one the
  // whole picture, never a part of it.
  EXPECT_EQ(pc.countPixels(9), 320u * 200u);
  for (const std::uint8_t p : frames.frames.back().pixels) ASSERT_EQ(p, 0);
  pc.machine().advance(pc.machine().nextRefreshTime() - pc.machine().now());
  for (const std::uint8_t p : frames.frames.back().pixels) ASSERT_EQ(p, 9);
  pc.machine().setFrontEnd(nullptr);
}

TEST(GuestScreen, ADacUploadWaitsForTheRetraceAndTakesEffectBetweenRefreshes) {
  testing::TestPc pc;
  runtime::GuestScreen screen(pc.machine());
  Serve(screen, SetMode(machine::kMode320x200x256));
  pc.machine().advance(3 * kNanosPerMilli);
  const Nanos retrace = pc.machine().nextRefreshTime();
  ASSERT_EQ(Serve(screen, Dac(10, {63, 0, 0, 0, 63, 0})).status, Status::Ok);
  EXPECT_EQ(pc.video().dac()[10], (machine::Rgb6{63, 0, 0}));
  EXPECT_EQ(pc.video().dac()[11], (machine::Rgb6{0, 63, 0}));
  const auto dac = pc.trace().eventsOf("dac");
  ASSERT_FALSE(dac.empty());
  EXPECT_EQ(dac.back().integer("first"), 10);
  EXPECT_EQ(dac.back().integer("count"), 2);
  EXPECT_GE(pc.machine().now(), retrace);
}

TEST(GuestScreen, AHoldLetsTimePassRefreshByRefreshUntilItsEndOrAKey) {
  testing::TestPc pc;
  testing::FrameRecorder frames;
  pc.machine().setFrontEnd(&frames);
  runtime::GuestScreen screen(pc.machine());
  Serve(screen, SetMode(machine::kMode320x200x256));

  // Headless no key comes: the whole hold passes, the machine refreshing.
  const Nanos start = pc.machine().now();
  const std::size_t before = frames.frames.size();
  Reply r = Serve(screen, Hold(3000));
  ASSERT_EQ(r.status, Status::Ok);
  ASSERT_EQ(r.payload.size(), 1u);
  EXPECT_EQ(static_cast<HoldEnd>(r.payload[0]), HoldEnd::TimeUp);
  EXPECT_EQ(pc.machine().now() - start, 3000 * kNanosPerMilli + pc.machine().costs().biosCall);
  EXPECT_NEAR(static_cast<double>(frames.frames.size() - before), 3.0 * 70.086, 1.5);

  // A key already waiting ends a hold at once, and stays for ReadKey.
  pc.machine().keyboard().push({0x39, ' '});
  const Nanos keyed = pc.machine().now();
  r = Serve(screen, Hold(3000));
  EXPECT_EQ(static_cast<HoldEnd>(r.payload.at(0)), HoldEnd::KeyWaiting);
  EXPECT_EQ(pc.machine().now() - keyed, pc.machine().costs().biosCall);
  r = Serve(screen, ReadKey());
  ASSERT_EQ(r.payload.size(), 3u);
  EXPECT_EQ(r.payload[0], 1);
  EXPECT_EQ(r.payload[1], 0x39);
  EXPECT_EQ(r.payload[2], ' ');
  EXPECT_FALSE(pc.machine().keyboard().waiting());
  r = Serve(screen, ReadKey());
  EXPECT_EQ(r.payload.at(0), 0) << "no key is made up";

  // A key typed during a hold ends it at the next refresh.
  pc.machine().setFrontEnd(nullptr);
  struct KeyAt : machine::FrontEnd {
    Nanos at = 0;
    void reached(machine::Machine& m, Nanos t) override {
      if (at != 0 && t >= at) {
        m.keyboard().push({0x1C, '\r'});
        at = 0;
      }
    }
  } typist;
  typist.at = pc.machine().now() + 1000 * kNanosPerMilli;
  pc.machine().setFrontEnd(&typist);
  const Nanos typed = typist.at;
  r = Serve(screen, Hold(3000));
  EXPECT_EQ(static_cast<HoldEnd>(r.payload.at(0)), HoldEnd::KeyWaiting);
  EXPECT_GE(pc.machine().now(), typed);
  EXPECT_LT(pc.machine().now(), typed + 15 * kNanosPerMilli);

  // The break key ends a hold too; it stays pending for the program.
  pc.machine().keyboard().clear();
  pc.machine().requestBreak();
  r = Serve(screen, Hold(3000));
  EXPECT_EQ(static_cast<HoldEnd>(r.payload.at(0)), HoldEnd::Break);
  EXPECT_TRUE(pc.machine().breakPending());
  pc.machine().setFrontEnd(nullptr);
}

struct RefusalCase {
  const char* name;
  MessageWriter (*request)();
  Status status;
};

const RefusalCase kRefusals[] = {
    {"UnknownType", [] { return MessageWriter(0x42); }, Status::BadMessage},
    {"ModeNotOfThisPc", [] { return SetMode(0x0D); }, Status::BadMessage},
    {"ModeWithTrailingBytes",
     [] {
       MessageWriter m = SetMode(0x13);
       m.u8(0);
       return m;
     },
     Status::BadMessage},
    {"PictureShorterThanItsSize",
     [] {
       MessageWriter m(static_cast<std::uint8_t>(Request::PutPicture));
       m.u16(0).u16(0).u16(10).u16(10).bytes(std::vector<std::uint8_t>(99, 1));
       return m;
     },
     Status::BadMessage},
    {"PictureOffTheRightEdge", [] { return Put(300, 0, 21, 1, 1); }, Status::OutsideScreen},
    {"PictureBelowTheBottom", [] { return Put(0, 199, 1, 2, 1); }, Status::OutsideScreen},
    {"EmptyPicture", [] { return Put(0, 0, 0, 0, 1); }, Status::OutsideScreen},
    {"DacPastTheLastRegister", [] { return Dac(255, {1, 2, 3, 4, 5, 6}); }, Status::OutsideScreen},
    {"DacOfNoRegisters", [] { return Dac(0, {}); }, Status::OutsideScreen},
    {"HoldWithoutItsTime", [] { return MessageWriter(static_cast<std::uint8_t>(Request::Hold)); }, Status::BadMessage},
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class GuestScreenRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(GuestScreenRefusal, LeavesTheScreenAsItWasAndSaysWhy) {
  testing::TestPc pc;
  runtime::GuestScreen screen(pc.machine());
  Serve(screen, SetMode(machine::kMode320x200x256));
  const auto pixels = pc.video().pixels();
  const auto dac = pc.video().dac();
  const Reply r = Serve(screen, GetParam().request());
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_EQ(pc.video().biosMode(), machine::kMode320x200x256);
  EXPECT_EQ(pc.video().pixels(), pixels);
  EXPECT_EQ(pc.video().dac(), dac);
  const auto guest = pc.trace().eventsOf("guest");
  ASSERT_FALSE(guest.empty());
  EXPECT_EQ(guest.back().text("op"), "refused");
}

INSTANTIATE_TEST_SUITE_P(Cases, GuestScreenRefusal, ::testing::ValuesIn(kRefusals), testing::ByName());

TEST(GuestScreen, APictureInTextModeIsRefused) {
  testing::TestPc pc;
  runtime::GuestScreen screen(pc.machine());
  EXPECT_EQ(Serve(screen, Put(0, 0, 1, 1, 1)).status, Status::WrongMode);
}

TEST(GuestScreen, EachRequestCostsABiosCall) {
  testing::TestPc pc;
  runtime::GuestScreen screen(pc.machine());
  const Nanos t0 = pc.machine().now();
  Serve(screen, ReadKey());
  EXPECT_EQ(pc.machine().now() - t0, pc.machine().costs().biosCall);
  const Nanos t1 = pc.machine().now();
  Serve(screen, MessageWriter(0x42));
  EXPECT_EQ(pc.machine().now() - t1, pc.machine().costs().biosCall);
}

struct LeaveCase {
  const char* name;
  std::vector<int> modes;  // the guest's mode sets, in order (none: it only waited)
  bool drew;               // it put a picture in the mode the program left
  bool restored;           // the runtime sets text mode 3 when the channel closes
};

const LeaveCase kLeaves[] = {
    {"LeftInMode13h", {0x13}, false, true},
    {"Left640x480", {0x12}, false, true},
    {"SetTextModeItself", {0x13, 0x03}, false, false},
    {"OnlyWaited", {}, false, false},
    {"DrewOnTheProgramsScreen", {}, true, true},
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class GuestLeaving : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(GuestLeaving, TheProgramGoesOnInTextMode) {
  const LeaveCase& c = GetParam();
  testing::TestPc pc;
  // The program's own screen when the guest starts: mode 13h, say.
  pc.machine().setVideoMode(machine::kMode320x200x256);
  runtime::GuestScreen screen(pc.machine());
  for (const int mode : c.modes) Serve(screen, SetMode(mode));
  if (c.drew) Serve(screen, Put(0, 0, 10, 10, 4));
  Serve(screen, Hold(10));
  const std::size_t modeSets = pc.trace().eventsOf("mode").size();
  screen.closed();
  screen.closed();  // closing twice changes nothing
  EXPECT_EQ(pc.trace().eventsOf("mode").size(), modeSets + (c.restored ? 1 : 0));
  const bool inText = c.restored || !c.modes.empty();
  EXPECT_EQ(pc.video().biosMode(), inText ? machine::kModeText80x25 : machine::kMode320x200x256);
}

INSTANTIATE_TEST_SUITE_P(Cases, GuestLeaving, ::testing::ValuesIn(kLeaves), testing::ByName());

TEST(GuestProtocol, MessagesComeWholeFromAStreamInAnyPieces) {
  MessageWriter a(static_cast<std::uint8_t>(Request::Hold));
  a.u32(0x01020304);
  MessageWriter b(static_cast<std::uint8_t>(Request::ReadKey));
  std::vector<std::uint8_t> stream = a.framed();
  stream.insert(stream.end(), b.framed().begin(), b.framed().end());
  // Byte by byte: nothing until a message is whole.
  MessageFramer framer;
  std::vector<std::vector<std::uint8_t>> got;
  for (const std::uint8_t byte : stream) {
    framer.add(&byte, 1);
    while (auto m = framer.next()) got.push_back(*m);
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (std::vector<std::uint8_t>{4, 4, 3, 2, 1}));
  EXPECT_EQ(got[1], (std::vector<std::uint8_t>{5}));
  const std::span<const std::uint8_t> payload{got[0]};
  MessageReader in(payload.subspan(1));
  EXPECT_EQ(in.u32(), 0x01020304u);
  EXPECT_TRUE(in.exact());
  EXPECT_EQ(in.u8(), 0);
  EXPECT_FALSE(in.exact()) << "reading past the end is noticed";

  // A length of nothing, or of more than the largest message, ends the stream.
  for (const std::uint32_t length : {0u, guest::kMaxMessage + 1}) {
    MessageFramer broken;
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                  static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24), 1};
    broken.add(bytes, sizeof bytes);
    EXPECT_FALSE(broken.next().has_value());
    EXPECT_TRUE(broken.broken()) << length;
  }
}

}  // namespace
}  // namespace amber
