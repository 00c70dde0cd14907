/*
 * Holds the debris materials as constant tables and turns a Material option value into a row
 * number. DebrisRow makes that choice, and the two row functions then return references into the
 * tables, which stay valid for the whole run.
 */
#include "framework/debris_materials.h"

#include <algorithm>

#include "framework/pipeline_math.h"

namespace fx {
namespace {

// Fragment, Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks,
// Sand Dust, Digital.
constexpr DebrisMotion kMotion[kDebrisMaterials] = {
    // mG   mTau  mInh  mPop  mSpin mLife mSzMin mSzMax mSpawn mDrip mTurb mSzBy mRest mFric mColl
    {0.03f, 0.3f, 2.0f, 0.13f, 3.5f, 1.8f, 0.012f, 0.034f, 1.0f, 0.f, 0.f, 0.3f, 0.25f, 0.4f, 1.f},
    {4.9f, 2.5f, 1.2f, 0.35f, 6.0f, 2.2f, 0.012f, 0.03f, 1.0f, 0.f, 0.f, 1.0f, 0.45f, 0.3f, 1.f},
    {4.9f, 0.09f, 1.4f, 0.2f, 1.5f, 3.0f, 0.016f, 0.032f, 1.0f, 0.f, 0.f, 0.5f, 0.1f, 0.6f, 1.f},
    {4.9f, 1.5f, 1.3f, 0.45f, 0.f, 1.4f, 0.004f, 0.012f, 2.2f, 1.f, 0.f, -1.0f, 0.05f, 0.25f, 1.f},
    {4.9f, 0.9f, 0.9f, 0.15f, 0.f, 1.6f, 0.008f, 0.022f, 1.0f, 1.f, 0.f, -0.5f, 0.f, 0.9f, 1.f},
    {-0.9f, 0.45f, 0.8f, 0.1f, 0.8f, 2.0f, 0.02f, 0.045f, 1.2f, 0.f, 0.25f, 1.0f, 0.f, 0.05f, 1.f},
    {0.f, 0.35f, 0.7f, 0.08f, 0.f, 1.0f, 0.006f, 0.016f, 1.6f, 0.f, 0.05f, 0.f, 0.f, 0.f, 0.f},
    {2.2f, 0.7f, 1.6f, 0.3f, 0.f, 0.9f, 0.004f, 0.01f, 2.0f, 0.f, 0.f, -0.3f, 0.5f, 0.2f, 1.f},
    {4.9f, 0.22f, 1.1f, 0.15f, 0.f, 1.6f, 0.003f, 0.007f, 3.0f, 0.f, 0.02f, 0.f, 0.2f, 0.5f, 1.f},
    {3.0f, 0.6f, 1.0f, 0.12f, 0.f, 1.2f, 0.008f, 0.02f, 1.2f, 0.f, 0.f, 0.5f, 0.3f, 0.3f, 1.f},
};

// Rows must keep the order of kMotion and of the Material option list, because one row number
// indexes both tables.
constexpr DebrisLook kLook[kDebrisMaterials] = {
    // mFlutA mFlutW mStretch mExpand mTwinkle mAdditive mQuant mShape
    {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0},
    {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1},
    {0.28f, 5.0f, 0.f, 0.f, 0.f, 0.f, 0.f, 2},
    {0.f, 0.f, 0.12f, 0.f, 0.f, 0.f, 0.f, 3},
    {0.f, 0.f, 0.25f, 0.f, 0.f, 0.f, 0.f, 3},
    {0.f, 0.f, 0.f, 2.2f, 0.f, 0.5f, 0.f, 4},
    {0.f, 0.f, 0.f, 0.f, 1.0f, 1.0f, 0.f, 5},
    {0.f, 0.f, 0.35f, 0.f, 0.3f, 1.0f, 0.f, 6},
    {0.f, 0.f, 0.05f, 0.f, 0.f, 0.f, 0.f, 7},
    {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.0f, 8},
};

// Turns -1 into row 0, so a caller must test DebrisRow's "None" result before looking up a row.
int ClampRow(int row) { return std::clamp(row, 0, kDebrisMaterials - 1); }

}  // namespace

const DebrisMotion& DebrisMotionRow(int row) { return kMotion[ClampRow(row)]; }
const DebrisLook& DebrisLookRow(int row) { return kLook[ClampRow(row)]; }

int DebrisRow(float materialOption, int autoRow) {
  // Valid options run from 0 to 11: two special entries, then the ten materials. Option 5,
  // "Water", becomes row 3, and a value of 14 is clamped to 11 and gives row 9.
  const int option = std::clamp(Nearest(materialOption), 0, kDebrisMaterials + 1);
  if (option == 0) return -1;
  return ClampRow(option == 1 ? autoRow : option - 2);
}

}  // namespace fx
