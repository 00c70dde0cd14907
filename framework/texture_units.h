// The main pass's texture units, by name: the framework binds its fields
// there, and the brand layer and the effect bind theirs in their hooks.
// Pass programs need no table: PassInputs (gl_pass.h) binds their inputs on
// units 0, 1, 2, ... in the order they are listed.
#pragma once
#include "ffgl/quickstart.h"
#include "gl/gl.h"

namespace fx {

struct MainUnits {
  enum : int {
    kInput = ffglqs::kInputUnit,
    kMaskField = 1,
    kMotionField = 3,
    kPre = 4,
    kPhysicsField = 5,
    kRevealField = 6,
    kEffect = 7,  // the effect's own texture (the face labels)
    kEffect2 = 8,  // and two more (Eye Clone's clone tiles)
    kEffect3 = 9,
    kBrandLogo = 13,
    kBrandText = 14,
    kInertiaField = 15,
  };
};

// Code that binds on another unit makes this one active again afterwards.
constexpr int kRestingUnit = 1;

constexpr GLenum Unit(int n) { return static_cast<GLenum>(GL_TEXTURE0 + n); }

}  // namespace fx
