/*
 * Turns SDL events and sensor readings into the engine's InputFrame for keyboard and mouse, touch,
 * gamepads and the device's own gyroscope. The first three collect state in handleEvent as events
 * arrive, and poll then adds it to the frame and clears whatever counts for one frame only. Short
 * presses are remembered apart from held state, so one that starts and ends between two polls is
 * still seen. Gamepad controls go through the game's binding table, while both kinds of gyroscope
 * add degrees to "Gyro X" and "Gyro Y". The gyroscope class has two builds, one fed by the browser
 * page and one by SDL's sensors.
 */
#include "engine/input/sdl_input.hpp"

#include <SDL.h>

#include <cmath>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include "engine/platform/log.hpp"

namespace zen {

// ---- keyboard and mouse ----

Key SdlKeyboardMouse::keyForScancode(int sc) {
    // Scancodes name a key's physical place, so W, A, S and D stay together on any keyboard
    // layout. The sums need both enums to run without gaps: SDL_SCANCODE_C is A + 2 and becomes
    // Key::A + 2.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    // SDL places 0 after 9, so the run covers 1 to 9 and the switch below handles 0 by itself.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        case SDL_SCANCODE_0: return Key::Alpha0;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Return;
        case SDL_SCANCODE_ESCAPE: case SDL_SCANCODE_AC_BACK: return Key::Escape;  // Android's back button
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftControl;
        case SDL_SCANCODE_RCTRL: return Key::RightControl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        case SDL_SCANCODE_UP: return Key::UpArrow;
        case SDL_SCANCODE_DOWN: return Key::DownArrow;
        case SDL_SCANCODE_LEFT: return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT: return Key::RightArrow;
        default: return Key::None;
    }
}

namespace {
// SDL numbers the middle button before the right one, while the engine counts left 0, right 1,
// middle 2. Other buttons give -1 and are ignored by the caller.
int mouseIndex(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}
}  // namespace

vec2 SdlKeyboardMouse::windowToScreen(vec2 point, ivec2 windowSize, ivec2 screen) {
    // Sizes of zero or less return the point unchanged, which also keeps the division below from
    // meeting zero. In a 1280x720 window on a 2560x1440 screen, point (100, 50) becomes (200,
    // 100).
    if (windowSize.x <= 0 || windowSize.y <= 0 || screen.x <= 0 || screen.y <= 0 || windowSize == screen) return point;
    return point * (vec2{screen} / vec2{windowSize});
}

vec2 SdlKeyboardMouse::toScreen(int x, int y, uint32_t windowId) const {
    const vec2 point{static_cast<float>(x), static_cast<float>(y)};
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    // An event can outlive its window, and SDL then finds none for the id. The point is passed on
    // unscaled.
    if (!window) return point;
    ivec2 size{0};
    SDL_GetWindowSize(window, &size.x, &size.y);
    return windowToScreen(point, size, app_.screenSize());
}

void SdlKeyboardMouse::releaseAll() {
    keys_.reset();
    for (int b = 0; b < 3; ++b) {
        // Whoever follows the pointer events needs an Up for each held button, or a drag would
        // never end. pressed_ is left alone, so a key hit just before the focus went is still
        // reported once.
        if (mouse_[b] && hasPosition_) pointers_.push_back({b, PointerEvent::Phase::Up, position_});
        mouse_[b] = false;
    }
}

void SdlKeyboardMouse::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const Key k = keyForScancode(e.key.keysym.scancode);
            if (k == Key::None) break;
            const auto i = static_cast<size_t>(k);
            const bool down = e.type == SDL_KEYDOWN;
            keys_[i] = down;
            // keys_ alone would lose a key pressed and released between two polls. pressed_ keeps
            // it for one frame, and the next frame then shows the release.
            if (down) pressed_[i] = true;
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // the touch device reports fingers itself
            // SDL's y grows downwards and the frame's mouseDelta upwards, hence the minus. This
            // comes before the lock check because a locked cursor still turns the view, though its
            // position means nothing.
            delta_ += vec2{static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)};
            if (app_.cursorLocked()) break;
            position_ = toScreen(e.motion.x, e.motion.y, e.motion.windowID);
            hasPosition_ = true;
            pointers_.push_back({0, PointerEvent::Phase::Move, position_});
            // Pointer 0 moves even with no button down, so hovering works. The other two report
            // moves only while held.
            for (int b = 1; b < 3; ++b)
                if (mouse_[b]) pointers_.push_back({b, PointerEvent::Phase::Move, position_});
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const int b = mouseIndex(e.button.button);
            if (b < 0) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            mouse_[b] = down;
            if (down) mousePressed_[b] = true;
            // A locked cursor still records the button but sends no pointer event. Input asks its
            // UI claim only on a pointer Down, so such a press goes to the game.
            if (app_.cursorLocked()) break;
            position_ = toScreen(e.button.x, e.button.y, e.button.windowID);
            hasPosition_ = true;
            pointers_.push_back({b, down ? PointerEvent::Phase::Down : PointerEvent::Phase::Up, position_});
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            float y = static_cast<float>(e.wheel.y);
            // SDL marks wheels set to the reversed direction, and negating brings them back to the
            // usual sign.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            scroll_ += y;
            break;
        }
        case SDL_TEXTINPUT: text_ += e.text.text; break;
        case SDL_WINDOWEVENT:
            // Keys released while another window had focus never reach us: let go of everything.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_HIDDEN) releaseAll();
#ifdef __EMSCRIPTEN__
            // poll needs the page's focus to tell a lock ended by Esc from one lost along with the
            // focus.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_HIDDEN)
                pageFocused_ = false;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                pageFocused_ = true;
#endif
            break;
        default: break;
    }
}

void SdlKeyboardMouse::poll(InputFrame& frame, float) {
#ifdef __EMSCRIPTEN__
    // A browser lets go of the pointer lock on Esc by itself, and the page never sees that key. While the
    // game holds the cursor, that is the player asking for the pause, as Esc does on the desktop. A lock
    // lost with the page's focus is the focus-loss pause's business.
    EmscriptenPointerlockChangeEvent lock{};
    const bool pageHasLock =
        emscripten_get_pointerlock_status(&lock) == EMSCRIPTEN_RESULT_SUCCESS && lock.isActive;
    // Fires only on the change from locked to unlocked. It must run before pressed_ is merged
    // below, and as pressed_ is cleared afterwards, the made-up Escape lasts one frame.
    if (pageHadLock_ && !pageHasLock && pageFocused_ && app_.cursorLocked())
        pressed_[static_cast<size_t>(Key::Escape)] = true;
    pageHadLock_ = pageHasLock;
#endif
    // Merged with OR, so a key that another device holds stays held.
    frame.keys |= keys_ | pressed_;
    for (int b = 0; b < 3; ++b) frame.mouseButtons[b] = frame.mouseButtons[b] || mouse_[b] || mousePressed_[b];
    if (hasPosition_) {
        frame.mousePosition = position_;
        frame.hasMousePosition = true;
    }
    frame.mouseDelta += delta_;
    frame.scroll += scroll_;
    frame.text += text_;
    frame.pointers.insert(frame.pointers.end(), pointers_.begin(), pointers_.end());
    // Only what belongs to one frame is cleared. keys_, mouse_ and position_ last until an event
    // changes them.
    pressed_.reset();
    for (bool& p : mousePressed_) p = false;
    delta_ = vec2{0};
    scroll_ = 0;
    text_.clear();
    pointers_.clear();
}

// ---- touch ----

int SdlTouch::pointerFor(int64_t finger, bool create) {
    // SDL's finger ids can be any 64-bit number, so each finger gets a small pointer id for as
    // long as it stays down. Without create, an unknown finger gives -1.
    const auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    // The lowest free id from 100, so ids stay small and a lifted finger's id is reused.
    int id = 100;
    // With 100 and 102 in use, the first pass finds 100 taken and the step goes to 101, which no
    // finger has, so the loop breaks with 101. The break skips the ++id.
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (const auto& [f, p] : fingers_) taken = taken || p == id;
        if (!taken) break;
    }
    fingers_[finger] = id;
    return id;
}

void SdlTouch::liftAll() {
    // No event tells where these fingers left, so each Up is sent at the finger's last known
    // position.
    for (const auto& [finger, id] : fingers_) pointers_.push_back({id, PointerEvent::Phase::Up, lastAt_[id]});
    fingers_.clear();
    lastAt_.clear();
}

void SdlTouch::handleEvent(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_HIDDEN)) {
        liftAll();
        return;
    }
    // tfinger is valid for finger events only, so everything else must leave before it is read.
    if (e.type != SDL_FINGERDOWN && e.type != SDL_FINGERMOTION && e.type != SDL_FINGERUP) return;
    const ivec2 screen = app_.screenSize();
    // SDL gives finger positions as fractions of the window, so x = 0.5 on a screen 1280 wide is
    // pixel 640. Clamping keeps a finger at the edge within the screen.
    const vec2 position{math::clamp01(e.tfinger.x) * static_cast<float>(screen.x),
                        math::clamp01(e.tfinger.y) * static_cast<float>(screen.y)};
    const int64_t finger = static_cast<int64_t>(e.tfinger.fingerId);
    switch (e.type) {
        case SDL_FINGERDOWN: {
            // A Down for a finger still in the map means its Up never arrived. The old pointer is
            // closed first, and erasing the finger frees its id before a new one is chosen.
            if (fingers_.count(finger)) pointers_.push_back({fingers_[finger], PointerEvent::Phase::Up, position});
            fingers_.erase(finger);
            const int id = pointerFor(finger, true);
            pointers_.push_back({id, PointerEvent::Phase::Down, position});
            lastAt_[id] = position;
            break;
        }
        case SDL_FINGERMOTION: {
            // After liftAll a finger may still be sliding on the glass. Its moves are dropped
            // until it touches down again, so no Move comes without a Down.
            const int id = pointerFor(finger, false);
            if (id < 0) break;
            pointers_.push_back({id, PointerEvent::Phase::Move, position});
            lastAt_[id] = position;
            break;
        }
        case SDL_FINGERUP: {
            const int id = pointerFor(finger, false);
            if (id < 0) break;
            pointers_.push_back({id, PointerEvent::Phase::Up, position});
            // The id is free from here on, and the next finger may get it.
            fingers_.erase(finger);
            lastAt_.erase(id);
            break;
        }
        default: break;
    }
}

void SdlTouch::poll(InputFrame& frame, float) {
    // Fingers produce pointer events alone, with no keys or mouse buttons. Input recognises them
    // by ids of 100 and up.
    frame.pointers.insert(frame.pointers.end(), pointers_.begin(), pointers_.end());
    pointers_.clear();
}

// ---- gamepad ----

SdlGamepad::SdlGamepad() = default;

// Controllers opened through SDL are owned by pads_ and must be closed by hand.
SdlGamepad::~SdlGamepad() { closeAll(); }

namespace {
// SDL reports angular velocity in radians a second about the device's own axes, counter-clockwise
// positive (x to the right, y up, z towards the player). Turning to the right is a negative turn about
// up; looking up is a positive turn about right.
vec2 lookFromRate(vec3 rate, vec3 rightAxis, vec3 upAxis, float seconds) {
    // With upAxis (0, 1, 0), a rate of (0, -1, 0) held for 0.1 s gives x = 0.1 radians, about 5.7
    // degrees to the right.
    const vec2 turn{-glm::dot(rate, upAxis), glm::dot(rate, rightAxis)};
    const vec2 degrees = turn * (seconds * math::rad2deg);
    // A driver that reports garbage must not fling the view into NaN.
    return std::isfinite(degrees.x) && std::isfinite(degrees.y) ? degrees : vec2{0};
}
}  // namespace

vec2 SdlGamepad::gyroLook(vec3 angularVelocity, float seconds) {
    // A pad has no screen that can turn, so its axes are taken as the view's own right and up.
    return lookFromRate(angularVelocity, math::right, math::up, seconds);
}

void SdlGamepad::enableGyro(Pad& pad) {
    // Axis and button events create an entry through pads_[...] too, so a pad may be listed with
    // no controller open.
    if (!pad.controller) return;
    auto* c = static_cast<SDL_GameController*>(pad.controller);
    pad.hasGyro = SDL_GameControllerHasSensor(c, SDL_SENSOR_GYRO) == SDL_TRUE;
    if (!pad.hasGyro) return;
    // Serves for both on and off, following gyroEnabled_. If SDL refuses, hasGyro goes false and
    // gyroscope() no longer counts this pad.
    if (SDL_GameControllerSetSensorEnabled(c, SDL_SENSOR_GYRO, gyroEnabled_ ? SDL_TRUE : SDL_FALSE) != 0) {
        log::warn("The game controller's gyroscope could not be switched {}: {}", gyroEnabled_ ? "on" : "off",
                  SDL_GetError());
        pad.hasGyro = false;
    }
    // Readings summed before the switch must not show up as a turn later.
    pad.gyroSum = vec3{0};
    pad.gyroSamples = 0;
}

void SdlGamepad::setGyroEnabled(bool on) {
    // tune calls this whenever settings are handed over, so an unchanged value must not reach the
    // hardware or throw away collected readings.
    if (on == gyroEnabled_) return;
    gyroEnabled_ = on;
    for (auto& [id, pad] : pads_) enableGyro(pad);
}

void SdlGamepad::closeAll() {
    for (auto& [id, pad] : pads_)
        if (pad.controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.controller));
    pads_.clear();
}

vec2 SdlGamepad::applyDeadZone(vec2 stick, float deadZone) {
    const float len = glm::length(stick);
    // A centred stick has length 0 and leaves here even with a dead zone of 0, so the division by
    // len below is never by zero. A dead zone of 1 would make the other divisor zero.
    if (!std::isfinite(len) || len <= deadZone || deadZone >= 1) return vec2{0};
    // Rescaling makes the output start from 0 at the edge of the zone instead of jumping. With a
    // zone of 0.2, a stick at (0.6, 0) gives 0.4 / 0.8 = 0.5. A corner at (1, 1) has length 1.41
    // and is clamped to 1, keeping its direction.
    const float scaled = math::clamp01((len - deadZone) / (1 - deadZone));
    return stick / len * scaled;
}

void SdlGamepad::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) break;
            SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
            if (!c) {
                log::warn("Game controller {} could not be opened: {}", e.cdevice.which, SDL_GetError());
                break;
            }
            // In the added event, which is a device index that can change. The other controller
            // events carry the instance id, so pads_ is keyed by that.
            const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            if (pads_.count(id) && pads_[id].controller) {
                // SDL counts how often a controller is opened, so this close only gives back the
                // extra open and the first one stays valid.
                SDL_GameControllerClose(c);  // already open (SDL reports pads present at start-up twice)
                break;
            }
            pads_[id].controller = c;
            // A pad plugged in while gyro aim is already on would otherwise stay without it, since
            // setGyroEnabled acts only on a change.
            if (gyroEnabled_) enableGyro(pads_[id]);
            const char* name = SDL_GameControllerName(c);
            log::info("Game controller connected: {}", name ? name : "unnamed");
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const auto it = pads_.find(e.cdevice.which);
            if (it == pads_.end()) break;
            if (it->second.controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second.controller));
            pads_.erase(it);
            log::info("Game controller disconnected");
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            // SDL has six controller axes, two for each stick and one for each trigger.
            if (e.caxis.axis >= 6) break;
            // SDL's values run from -32768 to 32767, so the lowest comes out just below -1 and
            // needs the clamp.
            const float v = static_cast<float>(e.caxis.value) / 32767.0f;
            pads_[e.caxis.which].axes[e.caxis.axis] = math::clamp(v, -1.0f, 1.0f);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            // The button number indexes a 32-bit set, so larger ones are ignored.
            if (e.cbutton.button >= 32) break;
            Pad& pad = pads_[e.cbutton.which];
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            pad.buttons[e.cbutton.button] = down;
            if (down) pad.pressed[e.cbutton.button] = true;
            // Scroll is added per event and not in poll. Two quick presses in one frame scroll two
            // notches, while pressed can only note that there was a press.
            if (down)
                if (const ActionBinding* action = InputBindings::current().forPad(static_cast<PadControl>(e.cbutton.button)))
                    scroll_ += action->output.scroll;
            break;
        }
        case SDL_CONTROLLERSENSORUPDATE: {
            if (!gyroEnabled_ || e.csensor.sensor != SDL_SENSOR_GYRO) break;
            const auto it = pads_.find(e.csensor.which);
            if (it == pads_.end()) break;
            // Several readings arrive per frame; their mean times the frame time is the turn.
            it->second.gyroSum += vec3{e.csensor.data[0], e.csensor.data[1], e.csensor.data[2]};
            // The count is needed for the mean, because the number of readings per frame varies.
            ++it->second.gyroSamples;
            break;
        }
        default: break;
    }
}

GyroPresence SdlGamepad::gyroscope() const {
    if (!gyroEnabled_) return GyroPresence::Unknown;
    for (const auto& [id, pad] : pads_)
        if (pad.hasGyro) return GyroPresence::Present;
    // Never answers Absent, even with pads connected that lack a gyroscope. Input::gyroscope then
    // goes by what the other devices say.
    return GyroPresence::Unknown;
}

void SdlGamepad::tune(const DeviceTuning& tuning) {
    deadZone = tuning.stickDeadZone;
    lookSpeedScale = tuning.lookSpeedScale;
    setGyroEnabled(tuning.gyro);
}

void SdlGamepad::poll(InputFrame& frame, float unscaledDt) {
    const InputBindings& table = InputBindings::current();
    for (auto& entry : pads_) {
        auto& pad = entry.second;  // a plain reference: the lambda below captures it
        // A button tapped between two polls is held for this one frame.
        const std::bitset<32> held = pad.buttons | pad.pressed;
        const auto stick = [&](PadControl control) {
            return control == PadControl::LeftStickAxes
                       ? applyDeadZone({pad.axes[SDL_CONTROLLER_AXIS_LEFTX], pad.axes[SDL_CONTROLLER_AXIS_LEFTY]}, deadZone)
                       : applyDeadZone({pad.axes[SDL_CONTROLLER_AXIS_RIGHTX], pad.axes[SDL_CONTROLLER_AXIS_RIGHTY]}, deadZone);
        };
        for (const ActionBinding& action : table.actions) {
            // Buttons are numbered below 32, triggers and sticks from 32 up, and None is 255. The
            // size check in the last branch therefore also skips actions without a pad control.
            const PadControl control = action.pad;
            if (control == PadControl::LeftStickAxes || control == PadControl::RightStickAxes) {
                const vec2 v = stick(control);
                if (action.output.lookAxes) {
                    // Squared response: fine aim near the centre, full speed at the rim.
                    const vec2 curved = v * glm::length(v);
                    // Deflection is a turning speed here, so it is multiplied by the frame time to
                    // give this frame's turn. A stick at 0.5 gives 0.5 * 0.5 = 0.25, a quarter of
                    // full speed.
                    ActionPresser::axes(action.output,
                                        {curved.x * lookSpeed * lookSpeedScale * unscaledDt,
                                         -(curved.y * lookSpeed * lookSpeedScale * unscaledDt)},
                                        frame);
                } else {
                    ActionPresser::axes(action.output, {v.x, -v.y}, frame);  // SDL's stick y grows downwards
                }
            } else if (control == PadControl::LeftTrigger || control == PadControl::RightTrigger) {
                const int axis = control == PadControl::LeftTrigger ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
                // A trigger is an axis from 0 to 1 and counts as held from the threshold on.
                if (pad.axes[axis] >= triggerThreshold) ActionPresser::hold(action.output, frame);
            } else if (static_cast<size_t>(control) < held.size()) {
                // hold runs in every frame the button is down, press only in the frame it went
                // down, so a key cycle moves one step per press.
                if (held[static_cast<size_t>(control)]) ActionPresser::hold(action.output, frame);
                if (pad.pressed[static_cast<size_t>(control)]) presser_.press(action, frame);
            }
        }
        // A frame without readings adds no turn, and the check keeps the mean from dividing by
        // zero.
        if (gyroEnabled_ && pad.gyroSamples > 0) {
            const vec2 turn = gyroLook(pad.gyroSum / static_cast<float>(pad.gyroSamples), unscaledDt);
            frame.deltaAxes["Gyro X"] += turn.x;
            frame.deltaAxes["Gyro Y"] += turn.y;
            pad.gyroSum = vec3{0};
            pad.gyroSamples = 0;
        }
        // Cleared after the loop over the actions, so several actions on one button all see the
        // press.
        pad.pressed.reset();
    }
    frame.scroll += scroll_;
    scroll_ = 0;
}

// ---- the device's own gyroscope ----

namespace {
// The device's attitude for a browser's orientation reading: about z by alpha, then x' by beta, then
// y'' by gamma.
quat attitude(vec3 alphaBetaGamma) {
    const vec3 r = alphaBetaGamma * math::deg2rad;
    // Multiplied left to right, each turn is about axes already moved by the ones before it.
    // Another order would give another attitude.
    return glm::angleAxis(r.x, vec3{0, 0, 1}) * glm::angleAxis(r.y, vec3{1, 0, 0}) * glm::angleAxis(r.z, vec3{0, 1, 0});
}
}  // namespace

vec3 SdlGyroscope::turnBetween(vec3 from, vec3 to) {
    // Gives the turn as a vector along its axis, with the angle in radians as its length. One NaN
    // or infinite angle spoils the whole sum, so this single test covers all six.
    if (!std::isfinite(from.x + from.y + from.z + to.x + to.y + to.z)) return vec3{0};
    // The rotation from the old attitude to the new, in the device's own axes.
    quat d = glm::inverse(attitude(from)) * attitude(to);
    // d and -d are the same rotation, and a negative w means more than half a turn. Alpha going
    // from 359 to 1 is thus a turn of 2 degrees, about 0.035 radians, and not 358 back.
    if (d.w < 0) d = -d;  // the short way round
    const vec3 v{d.x, d.y, d.z};
    const float s = glm::length(v);
    // For a tiny angle the vector part is about half the angle times the axis, so doubling it is
    // enough and avoids dividing by nearly zero.
    if (s < 1e-7f) return v * 2.0f;
    return v / s * (2.0f * std::atan2(s, d.w));
}

// The double modulo also brings negative angles into range: -90 becomes 270. Angles other than 90,
// 180 and 270 are treated as upright.
void SdlGyroscope::screenAxes(int screenDegrees, vec3& right, vec3& up) {
    // The sensor's axes belong to the device held upright (x right, y to the top edge); the view's right
    // and up follow the way the screen is turned.
    switch (((screenDegrees % 360) + 360) % 360) {
        case 90: right = {0, -1, 0}; up = {1, 0, 0}; break;   // turned left: the right edge is up
        case 270: right = {0, 1, 0}; up = {-1, 0, 0}; break;  // turned right: the left edge is up
        case 180: right = {-1, 0, 0}; up = {0, -1, 0}; break;
        default: right = math::right; up = math::up; break;
    }
}

// Switching off tells the page to stop in a browser build, and closes the sensor and any subsystem
// started here in the others.
SdlGyroscope::~SdlGyroscope() { setEnabled(false); }

#ifdef __EMSCRIPTEN__

bool SdlGyroscope::enabled() const { return pageOn_; }

void SdlGyroscope::setEnabled(bool on) {
    if (on == pageOn_) return;
    pageOn_ = on;
    // Zero marks that no reading has come yet, so poll takes the next one as a starting point.
    // Without it, all movement made while switched off would arrive as one jump.
    lastCount_ = 0;
    if (on) {
        for (double& v : page_) v = 0;
        log::info("Gyro aim on: listening to the device's orientation");
    }
    // The page gets the place of page_ counted in doubles, not bytes: byte address 4096 becomes
    // 512. Since the page is given this address, page_ must not move while the gyroscope is on.
    const int index = on ? static_cast<int>(reinterpret_cast<uintptr_t>(page_) / sizeof(double)) : 0;
    // clang-format off
    EM_ASM({ if (Module.zentraMotion) Module.zentraMotion.enable($0); }, index);
    // clang-format on
}

GyroPresence SdlGyroscope::gyroscope() const {
    if (!pageOn_) return GyroPresence::Unknown;
    if (page_[0] == 1) return GyroPresence::Present;
    // Any value but 1 and 2 means the answer is not known yet.
    return page_[0] == 2 ? GyroPresence::Absent : GyroPresence::Unknown;
}

void SdlGyroscope::poll(InputFrame& frame, float) {
    // page_[1] changes with new readings. When it is the same as at the last poll, the device's
    // turn has already been added.
    if (!pageOn_ || page_[1] == lastCount_) return;
    const vec3 reading{static_cast<float>(page_[2]), static_cast<float>(page_[3]), static_cast<float>(page_[4])};
    const bool first = lastCount_ == 0;
    lastCount_ = page_[1];
    const vec3 from = lastReading_;
    lastReading_ = reading;
    if (first) return;  // the first reading is where the device is, not a turn
    vec3 right, up;
    screenAxes(static_cast<int>(page_[5]), right, up);
    // The turn between two readings is already a whole angle and not a rate, so the time factor is
    // 1.
    const vec2 turn = lookFromRate(turnBetween(from, reading), right, up, 1.0f);
    frame.deltaAxes["Gyro X"] += turn.x;
    frame.deltaAxes["Gyro Y"] += turn.y;
}

#else

bool SdlGyroscope::enabled() const { return sensor_ != nullptr; }

GyroPresence SdlGyroscope::gyroscope() const {
    if (sensor_) return GyroPresence::Present;
    // searched_ stays true only after a search that found nothing, because a successful one resets
    // it. Before any search the answer is Unknown.
    return searched_ ? GyroPresence::Absent : GyroPresence::Unknown;
}

void SdlGyroscope::setEnabled(bool on) {
    if (!on) {
        // The sensor is closed before its subsystem goes down. The subsystem is shut only if this
        // object started it, as other code may be using it.
        if (sensor_) SDL_SensorClose(static_cast<SDL_Sensor*>(sensor_));
        sensor_ = nullptr;
        if (initedSubsystem_) SDL_QuitSubSystem(SDL_INIT_SENSOR);
        initedSubsystem_ = false;
        return;
    }
    // A failed search is not repeated, even after switching off and on, because the off branch
    // leaves searched_ set.
    if (sensor_ || searched_) return;
    searched_ = true;
    if (!SDL_WasInit(SDL_INIT_SENSOR)) {
        if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) {
            log::info("No sensors on this device ({}); gyro aim stays off", SDL_GetError());
            return;
        }
        initedSubsystem_ = true;
    }
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_GYRO) continue;
        sensor_ = SDL_SensorOpen(i);
        // The first gyroscope that opens is used. One that fails to open leaves sensor_ null and
        // the loop tries the next.
        if (sensor_) break;
    }
    if (!sensor_) {
        // Most desktops: the setting only works through a pad's gyroscope then.
        log::info("This device has no gyroscope of its own");
        // With nothing to read, the subsystem started above is given back at once.
        if (initedSubsystem_) SDL_QuitSubSystem(SDL_INIT_SENSOR);
        initedSubsystem_ = false;
        return;
    }
    searched_ = false;  // switched off and on again, it opens the gyroscope again
    log::info("Gyroscope on: {}", SDL_SensorGetName(static_cast<SDL_Sensor*>(sensor_)));
}

void SdlGyroscope::poll(InputFrame& frame, float unscaledDt) {
    if (!sensor_) return;
    // Brings the sensor's data up to date before it is read below.
    SDL_SensorUpdate();
    float rate[3] = {0, 0, 0};
    // A failed read adds no turn for this frame.
    if (SDL_SensorGetData(static_cast<SDL_Sensor*>(sensor_), rate, 3) != 0) return;
    int degrees = 0;
    // Display 0's orientation gives the angle for screenAxes. Upright portrait and an unknown
    // orientation both stay at 0.
    switch (SDL_GetDisplayOrientation(0)) {
        case SDL_ORIENTATION_LANDSCAPE: degrees = 90; break;          // right edge up
        case SDL_ORIENTATION_LANDSCAPE_FLIPPED: degrees = 270; break;  // left edge up
        case SDL_ORIENTATION_PORTRAIT_FLIPPED: degrees = 180; break;
        default: break;
    }
    vec3 right, up;
    screenAxes(degrees, right, up);
    // The sensor gives a rate in radians a second, so the frame time turns it into this frame's
    // angle, unlike the browser build, which compares two attitudes.
    const vec2 turn = lookFromRate({rate[0], rate[1], rate[2]}, right, up, unscaledDt);
    frame.deltaAxes["Gyro X"] += turn.x;
    frame.deltaAxes["Gyro Y"] += turn.y;
}

#endif

}  // namespace zen
