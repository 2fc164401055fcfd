#include "platform/console/keyboard.h"

#include <deque>

#include "platform/console/machine.h"

namespace {

std::deque<Key> typeAhead;
constexpr std::size_t kTypeAheadKeys = 15;
void (*keyWaitHook)() = nullptr;
std::optional<std::string> expectedKeys;
std::deque<MouseEvent> mouseEvents;
MouseEvent lastMouse;
constexpr std::size_t kMostMouseEvents = 64;

std::deque<std::string> standIns;
std::string lastStandIn;

// The event of a mouse key being handed on; none for one that came without (a script). The
// same for the stand-in of a stand-in key.
Key Handed(Key key) {
  if (key == keys::kStandInKey) {
    lastStandIn.clear();
    if (!standIns.empty()) {
      lastStandIn = std::move(standIns.front());
      standIns.pop_front();
    }
    return key;
  }
  if (key != keys::kMouseKey) return key;
  lastMouse = MouseEvent{};
  if (!mouseEvents.empty()) {
    lastMouse = mouseEvents.front();
    mouseEvents.pop_front();
  }
  return key;
}

// Moves keys that the user has already typed into the buffer, as the BIOS would have.
void CollectTyped() {
  KeySource* source = CurrentKeySource();
  if (!source) return;
  // The size is tested before PollKey, which takes the key: once 15 are held, further ones stay
  // with the source.
  Key key;
  while (typeAhead.size() < kTypeAheadKeys && source->PollKey(key)) typeAhead.push_back(key);
}

}  // namespace

void ScriptedKeys::Type(std::string_view text) {
  for (char c : text) script_.push_back(Key{static_cast<std::uint8_t>(c), 0});
}

Key ScriptedKeys::WaitForKey() {
  if (script_.empty()) throw ScriptEnded();
  Key key = script_.front();
  script_.pop_front();
  return key;
}

void SetKeyWaitHook(void (*hook)()) {
  keyWaitHook = hook;
}

Key ReadKey() {
  if (keyWaitHook) keyWaitHook();
  PresentNow();
  KeySource* source = CurrentKeySource();
  if (source) source->WaitUntilScreenSeen();
  CollectTyped();
  if (!typeAhead.empty()) {
    Key key = typeAhead.front();
    typeAhead.pop_front();
    return Handed(key);
  }
  // Stuffed keys are served even without a source; only an empty buffer ends the session here.
  if (!source) throw ScriptEnded();
  return Handed(source->WaitForKey());
}

const MouseEvent& LastMouseEvent() {
  return lastMouse;
}

void QueueMouseEvent(const MouseEvent& event) {
  if (mouseEvents.size() < kMostMouseEvents) mouseEvents.push_back(event);
}

const std::string& LastStandIn() {
  return lastStandIn;
}

void QueueStandIn(std::string standIn) {
  if (standIns.size() < kMostMouseEvents) standIns.push_back(std::move(standIn));
}

void ScriptedKeys::TypeStandIn(std::string standIn) {
  Add(keys::kStandInKey);
  QueueStandIn(std::move(standIn));
}

bool KeyWaiting() {
  CollectTyped();
  return !typeAhead.empty();
}

void StuffKeyboard(std::string_view pairs) {
  // Pulls typed keys in so that the clear below drops them too, as far as the buffer has room.
  CollectTyped();
  typeAhead.clear();
  mouseEvents.clear();
  // An odd last byte is ignored: 5 bytes give pairs at 0 and 2, then 4 + 1 < 5 fails.
  for (std::size_t i = 0; i + 1 < pairs.size() && typeAhead.size() < kTypeAheadKeys; i += 2) {
    typeAhead.push_back(
        Key{static_cast<std::uint8_t>(pairs[i]), static_cast<std::uint8_t>(pairs[i + 1])});
  }
}

std::vector<Key> TakeTypeAhead() {
  std::vector<Key> keys(typeAhead.begin(), typeAhead.end());
  typeAhead.clear();
  mouseEvents.clear();
  return keys;
}

bool TakeTypedEscape() {
  CollectTyped();
  for (auto key = typeAhead.begin(); key != typeAhead.end(); ++key) {
    // Only the character is compared, whatever the scan code. The erase invalidates the iterator,
    // hence the return straight after it.
    if (key->character != keys::kEscape.character) continue;
    typeAhead.erase(key);
    return true;
  }
  return false;
}

void ClearTypeAhead() {
  typeAhead.clear();
  mouseEvents.clear();
}

void ExpectKeys(std::optional<std::string_view> allowed) {
  if (allowed) {
    expectedKeys = std::string(*allowed);
  } else {
    expectedKeys.reset();
  }
}

const std::optional<std::string>& ExpectedKeys() {
  return expectedKeys;
}
