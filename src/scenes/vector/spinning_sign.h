#pragma once
// The spinning captioned box: a square in oblique projection with a red back
// face, turning about its front centre and drifting between the screen edges.
#include "platform/graph/graph.h"

namespace amber {

// What the box carries from one frame to the next. The scene keeps one of
// these as a local; the frame and drift steps are separate so that a single
// frame can be drawn and looked at on its own.
struct SignState {
  double phase = 0.0;    // radians, +0.05 a frame
  double centreX = 0.0;  // centre of the front square
  double centreY = 0.0;
  PointType firstCorner{};
  // Front corners read during the frames: f1 before the captions of a frame,
  // f2..f4 after them, so the captions use f2..f4 of the frame before.
  PointType f1{}, f2{}, f3{}, f4{};
  PointType b1{}, b2{}, b3{}, b4{};  // back corners
  bool movingLeft = false;
  bool movingRight = false;
};

// The state the scene starts from: phase 0, centred, drifting right.
SignState SignStartState();
// Clears the screen and draws one frame: edges, captions, back square and the
// red back face last; advances the phase.
void DrawSignFrame(SignState& sign);
// The sideways drift after a frame, reversing when back corner 4 meets an edge.
void DriftSign(SignState& sign);

// The whole scene: frames until the phase reaches 25, then a 500 ms hold.
void SpinningSign();

}  // namespace amber
