// The ten debris materials as two tables: how a piece moves (simulation
// program) and how it looks (drawing program). Each column reaches its
// program as a uniform of the same name.
#pragma once

namespace fx {

constexpr int kDebrisMaterials = 10;

struct DebrisMotion {
  float mG, mTau, mInherit, mPop, mSpin, mLife, mSizeMin, mSizeMax, mSpawn, mDrip, mTurb, mSizeBy, mRest, mFric,
      mCollide;
};

struct DebrisLook {
  float mFlutA, mFlutW, mStretch, mExpand, mTwinkle, mAdditive, mQuant;
  int mShape;
};

// Row 0..9 (clamped).
const DebrisMotion& DebrisMotionRow(int row);
const DebrisLook& DebrisLookRow(int row);

// The row a Material option value selects: -1 for "None", autoRow for
// "Auto", the listed material otherwise; always within 0..9 when not -1.
int DebrisRow(float materialOption, int autoRow);

}  // namespace fx
