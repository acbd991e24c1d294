/*
 * Carries out a guest's screen and keyboard requests on the emulated PC, one message per call of
 * serve, which picks a handler by the type byte and returns the framed reply. A handler reads its
 * whole payload and checks it before it acts, so a refused request leaves the display as it was.
 * The handlers that change the display record this, and setMode also notes whether the latest mode
 * is text. When the guest is done, closed uses the two flags to decide whether the text screen has
 * to be put back.
 */
#include "platform/runtime/guest_screen.h"

#include <algorithm>

#include "platform/machine/video_mode.h"
#include "platform/runtime/guest_protocol.h"
#include "platform/runtime/passing_time.h"
#include "platform/runtime/video_bios.h"

namespace amber::runtime {
namespace {

using guest::HoldEnd;
using guest::MessageReader;
using guest::MessageWriter;
using guest::Request;
using guest::Status;

constexpr std::uint8_t ReplyType(Request r) { return static_cast<std::uint8_t>(r) | guest::kReplyBit; }

std::vector<std::uint8_t> StatusReply(Request r, Status status) {
  return MessageWriter(ReplyType(r)).u8(static_cast<std::uint8_t>(status)).framed();
}

// setMode refuses other mode numbers with this check before the machine sees them.
bool SupportedMode(int mode) {
  return mode == machine::kModeText80x25 || mode == machine::kMode640x480x16 || mode == machine::kMode320x200x256;
}

// Names for the trace only; the guest gets the number. TimeUp shares the last return, which also
// gives the function a result for a value outside the enumeration.
const char* HoldEndName(HoldEnd end) {
  switch (end) {
    case HoldEnd::KeyWaiting: return "key";
    case HoldEnd::Break: return "break";
    case HoldEnd::TimeUp: break;
  }
  return "time";
}

}  // namespace

// Takes a message without its length prefix. An empty one is treated as type 0, which no request
// has, so it ends in the default branch and still gets a reply.
std::vector<std::uint8_t> GuestScreen::serve(std::span<const std::uint8_t> request) {
  // Refused requests count and cost time too, since both happen before the type is looked at.
  ++requests_;
  machine_.advance(machine_.costs().biosCall);
  const std::uint8_t type = request.empty() ? 0 : request[0];
  const std::span<const std::uint8_t> payload = request.empty() ? request : request.subspan(1);
  Reply reply;
  switch (static_cast<Request>(type)) {
    case Request::SetMode: reply = setMode(payload); break;
    case Request::SetDac: reply = setDac(payload); break;
    case Request::PutPicture: reply = putPicture(payload); break;
    case Request::Hold: reply = hold(payload); break;
    case Request::ReadKey: reply = readKey(payload); break;
    default: reply = refuse(type, static_cast<std::uint8_t>(Status::BadMessage)); break;
  }
  // Someone may be watching the trace as the guest goes (a test, a tail -f).
  machine_.trace().flush();
  return reply;
}

// Takes the raw type byte because it may belong to no Request: type 9 is answered as 0x89.
GuestScreen::Reply GuestScreen::refuse(std::uint8_t type, std::uint8_t status) {
  machine_.traceEvent("guest", {{"op", "refused"}, {"type", static_cast<int>(type)}, {"status", static_cast<int>(status)}});
  return MessageWriter(static_cast<std::uint8_t>(type | guest::kReplyBit)).u8(status).framed();
}

GuestScreen::Reply GuestScreen::setMode(std::span<const std::uint8_t> payload) {
  MessageReader in(payload);
  const int mode = in.u8();
  // A short payload reads as zeros and a long one leaves bytes over, so the mode means something
  // only if exact() holds.
  if (!in.exact() || !SupportedMode(mode))
    return refuse(static_cast<std::uint8_t>(Request::SetMode), static_cast<std::uint8_t>(Status::BadMessage));
  machine_.traceEvent("guest", {{"op", "mode"}, {"mode", mode}});
  machine_.setVideoMode(mode);
  changedDisplay_ = true;
  lastModeText_ = mode == machine::kModeText80x25;
  return StatusReply(Request::SetMode, Status::Ok);
}

GuestScreen::Reply GuestScreen::setDac(std::span<const std::uint8_t> payload) {
  MessageReader in(payload);
  const int first = in.u8();
  const int count = in.u16();
  // Three bytes per register: a count of 2 needs a payload of 1 + 2 + 6 = 9 bytes. On a mismatch
  // the table may be empty, so exact() must be checked before its data is used.
  const auto table = in.bytes(static_cast<std::size_t>(count) * 3);
  const auto type = static_cast<std::uint8_t>(Request::SetDac);
  if (!in.exact()) return refuse(type, static_cast<std::uint8_t>(Status::BadMessage));
  // The range may end at register 255 but not pass it: first 250 with count 6 fits, with count 7
  // it is refused.
  if (count == 0 || first + count > 256) return refuse(type, static_cast<std::uint8_t>(Status::OutsideScreen));
  machine_.traceEvent("guest", {{"op", "dac"}, {"first", first}, {"count", count}});
  UploadDacBlock(machine_, first, count, table.data());
  changedDisplay_ = true;
  return StatusReply(Request::SetDac, Status::Ok);
}

GuestScreen::Reply GuestScreen::putPicture(std::span<const std::uint8_t> payload) {
  MessageReader in(payload);
  const int x = in.u16();
  const int y = in.u16();
  const int width = in.u16();
  const int height = in.u16();
  // Widened before multiplying, as 65535 x 65535 does not fit an int. A size larger than what was
  // sent gives an empty span and fails exact().
  const auto pixels = in.bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const auto type = static_cast<std::uint8_t>(Request::PutPicture);
  if (!in.exact()) return refuse(type, static_cast<std::uint8_t>(Status::BadMessage));
  machine::VideoAdapter& video = machine_.video();
  if (!video.inGraphicsMode()) return refuse(type, static_cast<std::uint8_t>(Status::WrongMode));
  // The sums are ints, so 16-bit fields cannot wrap round to a small value. On a surface 640 wide,
  // x 600 with width 40 fits and x 601 does not.
  if (width == 0 || height == 0 || x + width > video.surfaceWidth() || y + height > video.surfaceHeight())
    return refuse(type, static_cast<std::uint8_t>(Status::OutsideScreen));
  // Written in the blanking after the retrace, the picture is whole in the
  // next refresh: it never tears.
  machine_.waitForRetrace();
  machine_.traceEvent("guest", {{"op", "put"}, {"x", x}, {"y", y}, {"width", width}, {"height", height}});
  // The rows follow each other without gaps: with width 100, column 5 of row 2 is index 205. The
  // checks above keep each index inside pixels.
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      video.writePixel(x + col, y + row, pixels[static_cast<std::size_t>(row * width + col)]);
  changedDisplay_ = true;
  return StatusReply(Request::PutPicture, Status::Ok);
}

GuestScreen::Reply GuestScreen::hold(std::span<const std::uint8_t> payload) {
  MessageReader in(payload);
  const std::uint32_t ms = in.u32();
  if (!in.exact()) return refuse(static_cast<std::uint8_t>(Request::Hold), static_cast<std::uint8_t>(Status::BadMessage));
  // Taken after serve has charged its call, so the "held" time in the trace covers the hold alone.
  const machine::Nanos start = machine_.now();
  const machine::Nanos end = start + static_cast<machine::Nanos>(ms) * machine::kNanosPerMilli;
  // While the run is unseen (before the part the host shows) no key is
  // taken, as in a headless run: what it does then is a straight run's. The
  // host may begin to show it in the middle of the hold.
  HoldEnd how = HoldEnd::TimeUp;
  // The condition only looks and does not pop the key, which a later ReadKey can then take. A
  // waiting key wins over a pending break, and the break counts even while the run is unseen. If
  // neither comes, the result stays TimeUp.
  PassVirtualTime(machine_, {.end = end, .condition = [this, &how] {
                               if (machine_.presenting() && machine_.keyboard().waiting())
                                 how = HoldEnd::KeyWaiting;
                               else if (machine_.breakPending())
                                 how = HoldEnd::Break;
                               return how != HoldEnd::TimeUp;
                             }});
  machine_.traceEvent("guest", {{"op", "hold"},
                                {"ms", static_cast<std::int64_t>(ms)},
                                {"held", machine::ToMillis(machine_.now() - start)},
                                {"end", HoldEndName(how)}});
  return MessageWriter(ReplyType(Request::Hold))
      .u8(static_cast<std::uint8_t>(Status::Ok))
      .u8(static_cast<std::uint8_t>(how))
      .framed();
}

// Does not wait: with no key to take, the reply is still Ok, followed by three zeros. A guest has
// to test the taken byte, since keys such as the function keys have character 0. Enter, scan code
// 28 and character 13, gives 0, 1, 28, 13 after the type byte.
GuestScreen::Reply GuestScreen::readKey(std::span<const std::uint8_t> payload) {
  if (!payload.empty())
    return refuse(static_cast<std::uint8_t>(Request::ReadKey), static_cast<std::uint8_t>(Status::BadMessage));
  // The same presenting() test as in hold, so keys stay in the buffer while the run is unseen.
  const auto key = machine_.presenting() ? machine_.keyboard().pop() : std::nullopt;
  if (key)
    machine_.traceEvent("guest", {{"op", "key"}, {"scan", static_cast<int>(key->scanCode)},
                                  {"char", static_cast<int>(key->character)}});
  else
    machine_.traceEvent("guest", {{"op", "key"}, {"none", true}});
  return MessageWriter(ReplyType(Request::ReadKey))
      .u8(static_cast<std::uint8_t>(Status::Ok))
      .u8(key ? 1 : 0)
      .u8(key ? key->scanCode : 0)
      .u8(key ? key->character : 0)
      .framed();
}

// Works once; a repeated call returns at once, so it cannot reset the mode or log the end again.
void GuestScreen::closed() {
  if (closed_) return;
  closed_ = true;
  const bool restore = changedDisplay_ && !lastModeText_;
  machine_.traceEvent("guest", {{"op", "closed"}, {"requests", static_cast<std::int64_t>(requests_)}, {"restored", restore}});
  if (restore) machine_.setVideoMode(machine::kModeText80x25);
  machine_.trace().flush();
}

}  // namespace amber::runtime
