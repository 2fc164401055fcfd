#pragma once
// A key script whose keys may each do something first, as the dealer does while asked for a key:
// take a diskette out, delete or copy a file on it, put it back.
#include <deque>
#include <functional>
#include <utility>

#include "platform/console/keyboard.h"

class DealerKeys : public KeySource {
 public:
  // The key, and what happens before the program gets it.
  void Add(Key key, std::function<void()> meanwhile = {}) {
    keys_.push_back({key, std::move(meanwhile)});
  }
  Key WaitForKey() override {
    if (keys_.empty()) throw ScriptEnded();
    auto [key, meanwhile] = keys_.front();
    keys_.pop_front();
    if (meanwhile) meanwhile();
    return key;
  }
  bool PollKey(Key&) override { return false; }

 private:
  std::deque<std::pair<Key, std::function<void()>>> keys_;
};
