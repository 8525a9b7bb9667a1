#include "MST/MST_RepeatableRandom.h"

#include <cstdint>

namespace {

constexpr int kWords = 31;
constexpr int kLag = 3;
constexpr int kDiscarded = 310;

/// One thread's generator: the words and the places of the two taps.
struct CAdditiveFeedback {
  std::uint32_t mWords[kWords];
  int mFront;  // the word that receives the sum
  int mRear;   // the word added to it

  CAdditiveFeedback() { Reset(); }

  void Reset() {
    std::int64_t word = 1;
    mWords[0] = 1;
    for (int i = 1; i < kWords; ++i) {
      word = (16807 * word) % 2147483647;
      mWords[i] = static_cast<std::uint32_t>(word);
    }
    mFront = kLag;
    mRear = 0;
    for (int i = 0; i < kDiscarded; ++i) Next();
  }

  int Next() {
    mWords[mFront] += mWords[mRear];
    const int result = static_cast<int>(mWords[mFront] >> 1);
    mFront = mFront + 1 == kWords ? 0 : mFront + 1;
    mRear = mRear + 1 == kWords ? 0 : mRear + 1;
    return result;
  }
};

thread_local CAdditiveFeedback generator;

}  // namespace

void ResetRepeatableRandom() { generator.Reset(); }

int RepeatableRandom() { return generator.Next(); }
